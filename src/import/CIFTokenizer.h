#pragma once
// The lowest layer of the CIF reader: cuts the text of a CIF file into tokens
// (data-block headers, loop_, tags and values).
//
// The file is held whole in one contiguous buffer and read line by line from
// it; a line ends at CR, LF or CR LF.  Tokens are cut by bytes, never by
// characters of an encoding:
//   - bytes 0 to 32 are blanks and separate tokens;
//   - a double or single quote opens a quoted part that runs to the next byte
//     equal to it (the quote bytes are not part of the token);
//   - '#' outside a quoted part ends the token and drops the rest of the line;
//   - a ';' as the first byte of a line taken from the file opens a text field
//     that runs to the next line beginning with ';'.
//
// Tokens are handed out as views.  A view stays valid until the second call
// of GetToken (or PushBack) after the one that produced it; callers that keep
// a token longer copy it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CIFTokenizer {
public:
  // Takes the whole text of a file; reading starts at its first line.
  void Reset(std::string text);
  // Drops the text and everything derived from it.
  void Clear();

  // True when every line of the file has been taken (the stream's end).
  bool AtEnd() const { return next_ >= text_.size(); }
  // Byte position of the stream: the offset of the next line to be taken.
  std::size_t Position() const { return next_; }
  // Number of lines taken from the file so far (the current line's number).
  std::int64_t LineNumber() const { return lineNo_; }

  // The first token of `line`, without reading the file; false when the
  // line holds none.  `pos` is the index (from 0) at which scanning goes on:
  // the byte after the token, or the length of the line.  A quoted part's
  // quote bytes are removed; an empty quoted value ('' or "") is a token of
  // its own, the empty value.  A quote without its closing partner takes the
  // rest of the line and sets `unterminated` to the index of the opening
  // quote (npos otherwise).
  bool PartToken(std::string_view line, std::string_view& token, std::size_t& pos,
                 std::size_t& unterminated);

  // The next token of the file, starting with what is left of `line` and
  // taking further lines as needed; `line` is left holding the rest of the
  // current line.  False at the end of the file, where both come back empty.
  // A token may be empty: an empty quoted value or an empty text field.
  // Raises CIFImporterException for a quote without its closing partner and
  // for a text field that the file ends inside.
  bool GetToken(std::string_view& line, std::string_view& token);

  // Gives a token back: the current line becomes the token, one blank and
  // the rest of the line, so that the next GetToken scans the token again.
  void PushBack(std::string_view& line, std::string_view token);

private:
  std::string_view ReadLine();
  void ReadTextField(std::string_view& line, std::string_view& token);
  std::string& NextBuffer(std::string (&pair)[2], int& index);

  std::string text_;
  std::size_t next_ = 0;
  std::int64_t lineNo_ = 0;
  // Set when a text field has just closed: the line after its closing line
  // is still in the stream, and the current line is empty.
  bool afterField_ = false;
  // Storage of tokens that are not a plain slice of a line: text fields and
  // quoted parts with bytes in front of the quote.  Two of each, used in
  // turn, so a token survives one further call.
  std::string fields_[2];
  int fieldIndex_ = 0;
  std::string joined_[2];
  int joinedIndex_ = 0;
  // Lines made by PushBack, used in turn; pushedEnd_ marks the end of the
  // pushed-back token inside the current one.
  std::string pushed_[2];
  int pushedIndex_ = 0;
  const char* pushedBegin_ = nullptr;
  const char* pushedEnd_ = nullptr;
};
