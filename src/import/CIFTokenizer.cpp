#include "import/CIFTokenizer.h"

#include "import/CIFImporterException.h"
#include "platform/FileTypes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Byte classes: 0 token byte, 1 blank, 2 quote, 3 comment sign.
constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> c{};
  for (int b = 0; b <= 32; ++b) c[b] = 1;
  c['"'] = 2;
  c['\''] = 2;
  c['#'] = 3;
  return c;
}
constexpr std::array<unsigned char, 256> kClass = MakeClasses();

inline unsigned char ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCif2Magic = "#\\#CIF_2.0";

// The opening of a CIF 2.0 list or table at the first non-blank byte of
// `line`: its index, or npos.
std::size_t BracketAt(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i < line.size() && (line[i] == '[' || line[i] == '{') ? i : std::string_view::npos;
}

// The opening of a CIF 2.0 triple-quoted string at the first non-blank
// byte of `line`: its index, or npos.
std::size_t TripleQuoteAt(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i + 3 <= line.size() && (line[i] == '\'' || line[i] == '"') && line[i + 1] == line[i] && line[i + 2] == line[i])
    return i;
  return std::string_view::npos;
}

// The closing quote of a quoted value that opens at s[open]: the next byte
// equal to it that is followed by a blank or by the end of the line; null
// when there is none.
const char* ClosingQuote(const char* s, std::size_t open, std::size_t n) {
  const char quote = s[open];
  const char* end = s + n;
  const char* p = s + open + 1;
  while (p < end) {
    const char* q = static_cast<const char*>(std::memchr(p, quote, static_cast<std::size_t>(end - p)));
    if (!q) return nullptr;
    if (q + 1 == end || IsBlank(q[1])) return q;
    p = q + 1;
  }
  return nullptr;
}

// The error of a file whose reading fails part way, named as messages name
// it (FileNamed).
std::string ReadErrorMessage(const std::string& fileNamed) {
  return "The " + fileNamed + " could not be read to its end.";
}

} // namespace

void CIFTokenizer::Reset(std::string text) {
  Clear();
  name_.clear();
  buf_ = std::move(text);
  end_ = buf_.size();
  eof_ = true;
  nextLF_ = FindLF(0);
}

bool CIFTokenizer::Open(const std::filesystem::path& file, std::size_t window) {
  Clear();
  name_ = file.filename().string();
  file_ = std::fopen(file.c_str(), "rb");
  if (!file_) return false;
  // The window is read in large pieces straight into it.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  window_ = std::max<std::size_t>(window, 1);
  buf_.resize(window_);
  eof_ = false;
  return true;
}

void CIFTokenizer::Clear() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  buf_.clear();
  buf_.shrink_to_fit();
  scratch_.clear();
  scratch_.shrink_to_fit();
  offset_ = 0;
  end_ = 0;
  next_ = 0;
  nextLF_ = 0;
  eof_ = true;
  rowsCounted_ = 0;
  lineNo_ = 0;
  afterField_ = false;
  cif2_ = false;
  pending_ = {};
}

bool CIFTokenizer::AtEnd() {
  if (next_ >= end_ && !eof_) Refill();
  return next_ >= end_;
}

std::size_t CIFTokenizer::FindLF(std::size_t from) const {
  const void* lf = std::memchr(buf_.data() + from, '\n', end_ - from);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data()) : end_;
}

void CIFTokenizer::Refill() {
  // nextLF_ before next_ is left from a line already taken: unknown.
  const bool known = nextLF_ >= next_;
  // The line being read moves to the front of the window.
  nextLF_ = known ? nextLF_ - next_ : 0;
  if (next_ > 0) {
    std::memmove(buf_.data(), buf_.data() + next_, end_ - next_);
    offset_ += next_;
    end_ -= next_;
    next_ = 0;
  }
  // A line longer than the window widens it.
  if (end_ == buf_.size()) buf_.resize(2 * buf_.size());
  const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, file_);
  if (std::ferror(file_)) throw CIFImporterException(ReadErrorMessage(FileNamed()));
  if (std::feof(file_)) eof_ = true;
  const std::size_t searched = end_;
  end_ += got;
  // The search goes on where it ended: no LF before the old end.
  if (!known || nextLF_ >= searched) nextLF_ = FindLF(known ? searched : 0);
}

std::string_view CIFTokenizer::ReadLine() {
  afterField_ = false;
  for (;;) {
    // Lines end at CR or LF.  The next LF is looked up once for every line
    // it ends, then the line's own part before it is searched for a CR.
    if (nextLF_ < next_) nextLF_ = FindLF(next_);
    const char* base = buf_.data();
    const void* cr = std::memchr(base + next_, '\r', nextLF_ - next_);
    const std::size_t i = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - base) : nextLF_;
    // A CR at the end of the window may be the first half of a CR LF.
    const bool ended = i < end_ && !(base[i] == '\r' && i + 1 == end_ && !eof_);
    if (ended || eof_) {
      if (next_ >= end_) return {};
      std::string_view line(base + next_, i - next_);
      next_ = (i + 1 < end_ && base[i] == '\r' && base[i + 1] == '\n') ? i + 2 : std::min(i + 1, end_);
      if (++lineNo_ == 1) {
        // A UTF-8 byte-order mark before the first line is no part of it;
        // the CIF 2.0 magic comment opens the first line of a CIF 2.0 file.
        if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
        cif2_ = line.starts_with(kCif2Magic);
      }
      return line;
    }
    Refill();
  }
}

bool CIFTokenizer::PartToken(std::string_view line, std::string_view& token, std::size_t& pos) {
  bool delimited = false;
  return PartToken(line, token, pos, delimited);
}

bool CIFTokenizer::PartToken(std::string_view line, std::string_view& token, std::size_t& pos, bool& delimited) {
  const std::size_t n = line.size();
  const char* s = line.data();
  std::size_t i = 0;
  while (i < n && IsBlank(s[i])) ++i;
  const std::size_t start = i;
  if (i < n && ClassOf(s[i]) == 2) {
    // A quoted value; without a closing partner it takes the rest of the line.
    const char* close = ClosingQuote(s, start, n);
    const std::size_t end = close ? static_cast<std::size_t>(close - s) : n;
    token = line.substr(start + 1, end - start - 1);
    pos = close ? end + 1 : n;
    delimited = true;
    return true;
  }
  // A bare word: quotes in it are ordinary bytes; '#' ends it and the line.
  delimited = false;
  unsigned char cls = 0;
  while (i < n && (cls = ClassOf(s[i])) != 1 && cls != 3) ++i;
  token = line.substr(start, i - start);
  pos = (i < n && cls == 3) ? n : i;
  return i > start;
}

bool CIFTokenizer::GetToken(std::string_view& line, std::string_view& token) {
  bool delimited = false;
  return GetToken(line, token, delimited);
}

bool CIFTokenizer::GetToken(std::string_view& line, std::string_view& token, bool& delimited) {
  std::size_t pos = 0;
  delimited = false;
  if (!pending_.empty()) {
    const bool found = PartToken(pending_, token, pos, delimited);
    pending_ = pending_.substr(pos);
    if (found) return true;
  }
  std::string_view rest = line;
  for (;;) {
    if (cif2_) {
      if (const std::size_t open = TripleQuoteAt(rest); open != std::string_view::npos) {
        ReadTripleQuoted(rest.substr(open), line, token);
        delimited = true;
        return true;
      }
      if (const std::size_t open = BracketAt(rest); open != std::string_view::npos) {
        ReadBracketed(rest.substr(open), line, token);
        delimited = true;
        return true;
      }
    }
    const bool found = PartToken(rest, token, pos, delimited);
    rest = rest.substr(pos);
    if (found) {
      line = rest;
      return true;
    }
    if (AtEnd()) {
      line = {};
      token = {};
      delimited = false;
      afterField_ = false;
      return false;
    }
    rest = ReadLine();
    if (!rest.empty() && rest[0] == ';') {
      ReadTextField(line, token);
      delimited = true;
      return true;
    }
  }
}

void CIFTokenizer::ReadTextField(std::string_view& line, std::string_view& token) {
  const std::int64_t opening = lineNo_;
  std::string& value = field_;
  value.clear();
  bool closed = false;
  while (!AtEnd()) {
    std::string_view t = ReadLine();
    if (!t.empty() && t[0] == ';') {
      closed = true;
      break;
    }
    if (value.empty()) {
      value.assign(t);
    } else {
      value.push_back('\n');
      value.append(t);
    }
  }
  if (!closed)
    throw CIFImporterException("Unterminated text field: the field that begins in line " +
                               std::to_string(opening) +
                               " of the " + FileNamed() + " has no closing line beginning with ';'.");
  token = value;
  line = {};
  afterField_ = true;
}

void CIFTokenizer::ReadTripleQuoted(std::string_view rest, std::string_view& line, std::string_view& token) {
  const std::int64_t opening = lineNo_;
  const std::string delimiter(rest.substr(0, 3));
  rest.remove_prefix(3);
  std::size_t close = rest.find(delimiter);
  if (close != std::string_view::npos) {
    // Within one line: the value is a view into it, like any other token.
    token = rest.substr(0, close);
    line = rest.substr(close + 3);
    return;
  }
  // The string runs over lines: its lines are gathered, joined by LF.
  std::string& value = field_;
  value.assign(rest);
  for (;;) {
    if (AtEnd())
      throw CIFImporterException("Unterminated string: the string that begins with " + delimiter + " in line " +
                                 std::to_string(opening) + " of the " + FileNamed() + " has no closing " + delimiter +
                                 ".");
    const std::string_view t = ReadLine();
    value.push_back('\n');
    close = t.find(delimiter);
    if (close != std::string_view::npos) {
      value.append(t.substr(0, close));
      line = t.substr(close + 3);
      break;
    }
    value.append(t);
  }
  token = value;
}

void CIFTokenizer::ReadBracketed(std::string_view rest, std::string_view& line, std::string_view& token) {
  const std::int64_t opening = lineNo_;
  const char open = rest[0];
  std::string& value = field_;
  bool gathered = false;
  int depth = 0;
  std::string quote;  // the delimiter of the string being passed over
  std::string_view t = rest;
  for (;;) {
    std::size_t i = 0;
    std::size_t keep = t.size();  // the bytes of the line that belong to the value
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (!quote.empty()) {
        if (t.compare(i, quote.size(), quote) == 0) {
          i += quote.size() - 1;
          quote.clear();
        }
      } else if (c == '\'' || c == '"') {
        quote.assign(t.compare(i, 3, std::string(3, c)) == 0 ? 3 : 1, c);
        i += quote.size() - 1;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) break;
      } else if (c == '#' && (i == 0 || IsBlank(t[i - 1]))) {
        keep = i;  // a comment runs to the end of the line
        break;
      }
    }
    if (depth == 0 && i < t.size()) {
      // Closed at byte i of this line.
      if (gathered) {
        value.append(t.substr(0, i + 1));
        token = value;
      } else {
        token = t.substr(0, i + 1);
      }
      line = t.substr(i + 1);
      return;
    }
    // The line ends inside the value; only a triple-quoted string goes on.
    if (quote.size() == 1) quote.clear();
    if (gathered)
      value.append(t.substr(0, keep));
    else
      value.assign(t.substr(0, keep));
    gathered = true;
    if (AtEnd())
      throw CIFImporterException(std::string("Unterminated ") + (open == '[' ? "list" : "table") +
                                 ": the value that begins with " + open + " in line " + std::to_string(opening) +
                                 " of the " + FileNamed() + " has no closing " + (open == '[' ? "]" : "}") + ".");
    t = ReadLine();
    value.push_back('\n');
  }
}

void CIFTokenizer::PushBack(std::string_view& line, std::string_view token) {
  // The token goes in front of what is left of an earlier one; the end of
  // the pushed text ends a token as the blank behind it would.
  std::string& buf = pushed_[pushedIndex_ ^= 1];
  buf.assign(token);
  if (!pending_.empty()) {
    buf.push_back(' ');
    buf.append(pending_);
  }
  pending_ = buf;
  // Right after a text field the line that follows its closing line is the
  // current line, though it has not been taken from the stream yet; behind
  // the token its leading ';' no longer opens a text field.
  if (line.empty() && afterField_ && !AtEnd()) line = ReadLine();
  afterField_ = false;
}

std::int64_t CIFTokenizer::CountRowLines() {
  // Each line is looked at once in all: a loop that begins on lines an
  // earlier count went over adds nothing, since that count took them in.
  const std::uint64_t from = offset_ + next_;
  if (from <= rowsCounted_) return 0;
  RowScan scan;
  scan.rows = 1;  // the current line
  std::size_t used = scan.Lines(buf_.data() + next_, end_ - next_, eof_);
  std::uint64_t pos = from + used;
  if (!scan.stopped && !eof_) {
    // The rest of the file beyond the window, read ahead piece by piece;
    // the stream is put back where it was.
    const long resume = std::ftell(file_);
    scratch_.resize(std::max<std::size_t>(window_, 64));
    bool last = false;
    while (!scan.stopped && !last) {
      if (std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0) break;
      const std::size_t got = std::fread(scratch_.data(), 1, scratch_.size(), file_);
      if (std::ferror(file_)) break;
      last = got < scratch_.size();
      used = scan.Lines(scratch_.data(), got, last);
      pos += used;
    }
    if (resume < 0 || std::fseek(file_, resume, SEEK_SET) != 0 || std::ferror(file_))
      throw CIFImporterException(ReadErrorMessage(FileNamed()));
  }
  rowsCounted_ = pos;
  return scan.rows;
}

std::size_t CIFTokenizer::RowScan::Lines(const char* b, std::size_t n, bool last) {
  std::size_t i = 0;
  while (i < n) {
    if (inLine) {
      const void* lf = std::memchr(b + i, '\n', n - i);
      if (!lf) return n;
      i = static_cast<std::size_t>(static_cast<const char*>(lf) - b) + 1;
      inLine = false;
      continue;
    }
    std::size_t q = i;
    while (q < n && (b[q] == ' ' || b[q] == '\t')) ++q;
    const std::string_view head(b + q, std::min<std::size_t>(n - q, 5));
    // A head cut off by the end of the piece is read again with the next
    // piece (the blanks before it do not matter).
    if (!last && head.size() < 5 && !std::memchr(head.data(), '\n', head.size())) return q;
    if (head.starts_with('_') || head == "data_" || platform::EqualsIgnoringCase(head, "loop_")) {
      stopped = true;
      return i;
    }
    if (q < n && !IsBlank(b[q]) && b[q] != '#') ++rows;
    inLine = true;
    i = q;
  }
  return i;
}
