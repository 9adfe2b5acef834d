#pragma once
// The lowest layer of the CIF reader: cuts the text of a CIF file into tokens
// (data-block headers, loop_, tags and values).
//
// The file is read line by line through a window of a fixed size that moves
// along it (a line longer than the window widens it), so its text is never
// held whole; a line ends at CR, LF or CR LF.  Tokens are cut by bytes, never
// by characters of an encoding, by the quoting rules of CIF 1.1:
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
// A UTF-8 byte-order mark at the very start of the file is skipped.  In a
// CIF 2.0 file (its first line begins with the magic comment "#\#CIF_2.0")
// a value may also be a string between three single or three double quotes
// that runs to the next three equal quotes, over several lines if need be:
// it is one value, whatever it holds.  A list [...] or a table {...} of a
// CIF 2.0 file is one token too, with its brackets.
//
// Tokens and the rest of the current line are views into the window, which
// moves on only once the current line is used up.  A token stays valid until
// the next call of GetToken, PushBack, AtEnd or HasMore; callers that keep
// one longer copy it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

class CIFTokenizer {
public:
  CIFTokenizer() = default;
  CIFTokenizer(const CIFTokenizer&) = delete;
  CIFTokenizer& operator=(const CIFTokenizer&) = delete;

  // The size of the window the file is read through, unless told.
  static constexpr std::size_t kWindow = std::size_t{256} << 10;

  // Reads the text of a file through a window of `window` bytes (at least
  // 1); false when it cannot be opened.  Reading starts at its first line.
  // A failure to read further on raises CIFImporterException.
  bool Open(const std::filesystem::path& file, std::size_t window = kWindow);
  // Takes a text in place of a file.
  void Reset(std::string text);
  // Closes the file and drops everything derived from it.
  void Clear();
  ~CIFTokenizer() { Clear(); }

  // True when every line of the file has been taken (the stream's end).
  bool AtEnd();
  // True while GetToken may still find a token: `line` holds bytes, a token
  // has been pushed back, or lines are left in the file.
  bool HasMore(std::string_view line) { return !line.empty() || !pending_.empty() || !AtEnd(); }
  // Byte position of the stream: the offset of the next line to be taken.
  std::uint64_t Position() const { return offset_ + next_; }
  // Number of lines taken from the file so far (the current line's number).
  std::int64_t LineNumber() const { return lineNo_; }
  // The file as messages name it: CIF file "name.cif" (CIF file for a text
  // read in place of a file).
  std::string FileNamed() const { return name_.empty() ? "CIF file" : "CIF file \"" + name_ + "\""; }

  // The first token of `line`, without reading the file; false when the
  // line holds none.  `pos` is the index (from 0) at which scanning goes on:
  // the byte after the token, or the length of the line.  A quoted value
  // comes without its quotes; an empty quoted value ('' or "") is a token of
  // its own, the empty value.
  static bool PartToken(std::string_view line, std::string_view& token, std::size_t& pos);
  // The same, telling in `delimited` whether the token was a quoted value.
  static bool PartToken(std::string_view line, std::string_view& token, std::size_t& pos, bool& delimited);

  // The next token of the file, starting with what is left of `line` and
  // taking further lines as needed; `line` is left holding the rest of the
  // current line.  False at the end of the file, where both come back empty.
  // A token may be empty: an empty quoted value or an empty text field.
  // Raises CIFImporterException for a text field that the file ends inside.
  bool GetToken(std::string_view& line, std::string_view& token);
  // The same, telling in `delimited` whether the token was written between
  // delimiters: quotes, CIF 2.0 triple quotes, a ';' text field, or the
  // brackets of a CIF 2.0 list or table.  A delimited token is a value
  // whatever its text, so only an undelimited one can be a tag.  A token
  // given back is scanned again as bare text: it comes back undelimited
  // (unless its own text opens with a quote).
  bool GetToken(std::string_view& line, std::string_view& token, bool& delimited);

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
  // Counts the rows of CountRowLines over pieces of the text that follow
  // each other; a piece begins where the last one was used up to.
  struct RowScan {
    std::int64_t rows = 0;
    bool stopped = false;  // met a line that ends the loop
    bool inLine = false;   // the line going on has been looked at
    // Looks at the lines of b[0, n) (`last`: the text ends there) and
    // returns how far it used them: the first bytes of a line, when the
    // piece's end cuts them off, are left for the next piece (which must
    // then hold at least 5 bytes), and a line that ends the loop is left
    // unused.
    std::size_t Lines(const char* b, std::size_t n, bool last);
  };

  std::string_view ReadLine();
  // Moves the window on: the line being read goes to its front and the
  // file fills the rest.
  void Refill();
  std::size_t FindLF(std::size_t from) const;
  void ReadTextField(std::string_view& line, std::string_view& token);
  // A triple-quoted string whose opening quotes begin `rest`, a part of the
  // current line; `line` is left holding what follows its closing quotes.
  void ReadTripleQuoted(std::string_view rest, std::string_view& line, std::string_view& token);
  // A CIF 2.0 list or table whose opening bracket begins `rest`: the whole
  // of it, brackets, strings and nested lists included, is one token.
  void ReadBracketed(std::string_view rest, std::string_view& line, std::string_view& token);

  std::FILE* file_ = nullptr;
  std::string name_;  // the name of the file opened last
  std::size_t window_ = kWindow;
  // The window: bytes [0, end_) of buf_ are the file's bytes from offset_
  // on; eof_ once the file has no more.
  std::string buf_;
  std::uint64_t offset_ = 0;
  std::size_t end_ = 0;
  bool eof_ = true;
  // Start of the next line to be taken, in the window.
  std::size_t next_ = 0;
  // Offset of the next LF at or after next_ in the window (end_ when none).
  std::size_t nextLF_ = 0;
  // File offset up to which CountRowLines went over the lines, and its
  // room for reading ahead.
  std::uint64_t rowsCounted_ = 0;
  std::string scratch_;
  std::int64_t lineNo_ = 0;
  // Set when a text field has just closed: the line after its closing line
  // is still in the stream, and the current line is empty.
  bool afterField_ = false;
  // The value of the last text field (or multi-line string).
  std::string field_;
  // The file begins with the CIF 2.0 magic comment.
  bool cif2_ = false;
  // Tokens given back, used in turn; pending_ is what is left to scan of
  // them.
  std::string pushed_[2];
  int pushedIndex_ = 0;
  std::string_view pending_;
};
