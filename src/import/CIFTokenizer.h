#pragma once
// The lowest layer of the CIF reader: cuts the text of a CIF file into tokens
// (data-block headers, loop_, tags and values).
//
// The file is held whole in one contiguous buffer and read line by line from
// it; a line ends at CR, LF or CR LF.  Tokens are cut by bytes, never by
// characters of an encoding, by the quoting rules of CIF 1.1:
//   - bytes 0 to 32 are blanks and separate tokens;
//   - a double or single quote as the first byte of a token opens a quoted
//     value, which closes at the next quote of the same kind that is followed
//     by a blank or by the end of the line (the quote bytes are not part of
//     the token).  A quote with no such partner on its line takes the rest of
//     the line as the value, so "'O'Brien, P.'" is O'Brien, P.;
//   - a quote anywhere else in a token is an ordinary byte (Mohr's, C11');
//   - '#' outside a quoted value ends the token and drops the rest of the
//     line;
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
  // True while GetToken may still find a token: lines are left in the file,
  // `line` holds bytes, or a token has been pushed back.
  bool HasMore(std::string_view line) const { return !AtEnd() || !line.empty() || !pending_.empty(); }
  // Byte position of the stream: the offset of the next line to be taken.
  std::size_t Position() const { return next_; }
  // Number of lines taken from the file so far (the current line's number).
  std::int64_t LineNumber() const { return lineNo_; }

  // The first token of `line`, without reading the file; false when the
  // line holds none.  `pos` is the index (from 0) at which scanning goes on:
  // the byte after the token, or the length of the line.  A quoted value
  // comes without its quotes; an empty quoted value ('' or "") is a token of
  // its own, the empty value.
  static bool PartToken(std::string_view line, std::string_view& token, std::size_t& pos);

  // The next token of the file, starting with what is left of `line` and
  // taking further lines as needed; `line` is left holding the rest of the
  // current line.  False at the end of the file, where both come back empty.
  // A token may be empty: an empty quoted value or an empty text field.
  // Raises CIFImporterException for a text field that the file ends inside.
  bool GetToken(std::string_view& line, std::string_view& token);

  // Gives a token back, so that the next GetToken scans it again, as if the
  // current line were the token, one blank and the rest of the line (a token
  // that holds a blank comes back split).  Only the token is copied, so
  // giving tokens back costs nothing that grows with the line.
  void PushBack(std::string_view& line, std::string_view token);

  // About the rows of a loop whose values begin on the current line, when
  // each row has a line of its own: 1 for the current line and 1 for each
  // following line up to the first that begins (after blanks) with a tag,
  // loop_ or a data-block header.  Lines that are blank or hold only a
  // comment do not count, and only LF ends a line here.  Lines that an
  // earlier count went over are not counted again (the count is then 0), so
  // all counts of one file together look at each line once.
  std::int64_t CountRowLines();

private:
  std::string_view ReadLine();
  std::size_t FindLF(std::size_t from) const;
  void ReadTextField(std::string_view& line, std::string_view& token);

  std::string text_;
  std::size_t next_ = 0;
  // Offset of the next LF at or after next_ (the text's size when none).
  std::size_t nextLF_ = 0;
  // End of the lines that CountRowLines went over.
  std::size_t rowsCounted_ = 0;
  std::int64_t lineNo_ = 0;
  // Set when a text field has just closed: the line after its closing line
  // is still in the stream, and the current line is empty.
  bool afterField_ = false;
  // Storage of text fields: two, used in turn, so a token survives one
  // further call.
  std::string fields_[2];
  int fieldIndex_ = 0;
  // Tokens given back, used in turn; pending_ is what is left to scan of
  // them.
  std::string pushed_[2];
  int pushedIndex_ = 0;
  std::string_view pending_;
};
