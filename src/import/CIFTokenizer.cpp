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

} // namespace

void CIFTokenizer::Reset(std::string text) {
  Clear();
  text_ = std::move(text);
  nextLF_ = FindLF(0);
}

std::size_t CIFTokenizer::FindLF(std::size_t from) const {
  const void* lf = std::memchr(text_.data() + from, '\n', text_.size() - from);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) : text_.size();
}

void CIFTokenizer::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  next_ = 0;
  nextLF_ = 0;
  rowsCounted_ = 0;
  lineNo_ = 0;
  afterField_ = false;
  pending_ = {};
}

std::string_view CIFTokenizer::ReadLine() {
  afterField_ = false;
  const std::size_t n = text_.size();
  if (next_ >= n) return {};
  const char* base = text_.data();
  // Lines end at CR or LF.  The next LF is looked up once for every line it
  // ends (and once in all for a file without any), then the line's own part
  // before it is searched for a CR.
  if (nextLF_ < next_) nextLF_ = FindLF(next_);
  const void* cr = std::memchr(base + next_, '\r', nextLF_ - next_);
  const std::size_t i = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - base) : nextLF_;
  std::string_view line(base + next_, i - next_);
  if (i < n && base[i] == '\r' && i + 1 < n && base[i + 1] == '\n')
    next_ = i + 2;
  else
    next_ = i < n ? i + 1 : n;
  ++lineNo_;
  return line;
}

bool CIFTokenizer::PartToken(std::string_view line, std::string_view& token, std::size_t& pos) {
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
    return true;
  }
  // A bare word: quotes in it are ordinary bytes; '#' ends it and the line.
  unsigned char cls = 0;
  while (i < n && (cls = ClassOf(s[i])) != 1 && cls != 3) ++i;
  token = line.substr(start, i - start);
  pos = (i < n && cls == 3) ? n : i;
  return i > start;
}

bool CIFTokenizer::GetToken(std::string_view& line, std::string_view& token) {
  std::size_t pos = 0;
  if (!pending_.empty()) {
    const bool found = PartToken(pending_, token, pos);
    pending_ = pending_.substr(pos);
    if (found) return true;
  }
  std::string_view rest = line;
  for (;;) {
    const bool found = PartToken(rest, token, pos);
    rest = rest.substr(pos);
    if (found) {
      line = rest;
      return true;
    }
    if (AtEnd()) {
      line = {};
      token = {};
      afterField_ = false;
      return false;
    }
    rest = ReadLine();
    if (!rest.empty() && rest[0] == ';') {
      ReadTextField(line, token);
      return true;
    }
  }
}

void CIFTokenizer::ReadTextField(std::string_view& line, std::string_view& token) {
  const std::int64_t opening = lineNo_;
  std::string& value = fields_[fieldIndex_ ^= 1];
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
                               " of the CIF file has no closing line beginning with ';'.");
  token = value;
  line = {};
  afterField_ = true;
}

void CIFTokenizer::PushBack(std::string_view& line, std::string_view token) {
  // Right after a text field the line that follows its closing line is the
  // current line, though it has not been taken from the stream yet; behind
  // the token its leading ';' no longer opens a text field.
  if (line.empty() && afterField_ && !AtEnd()) line = ReadLine();
  afterField_ = false;
  // The token goes in front of what is left of an earlier one; the end of
  // the pushed text ends a token as the blank behind it would.
  std::string& buf = pushed_[pushedIndex_ ^= 1];
  buf.assign(token);
  if (!pending_.empty()) {
    buf.push_back(' ');
    buf.append(pending_);
  }
  pending_ = buf;
}

std::int64_t CIFTokenizer::CountRowLines() {
  // Each line is looked at once in all: a loop that begins on lines an
  // earlier count went over adds nothing, since that count took them in.
  if (next_ <= rowsCounted_) return 0;
  const char* base = text_.data();
  const char* p = base + next_;
  const char* end = base + text_.size();
  std::int64_t rows = 1;  // the current line
  while (p < end) {
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    const std::string_view head(q, static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - q, 5)));
    if (head.starts_with('_') || head == "data_" || platform::EqualsIgnoringCase(head, "loop_")) break;
    if (q < end && !IsBlank(*q) && *q != '#') ++rows;
    const void* lf = std::memchr(q, '\n', static_cast<std::size_t>(end - q));
    p = lf ? static_cast<const char*>(lf) + 1 : end;
  }
  rowsCounted_ = static_cast<std::size_t>(p - base);
  return rows;
}
