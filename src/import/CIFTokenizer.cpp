#include "import/CIFTokenizer.h"

#include "import/CIFImporterException.h"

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

} // namespace

void CIFTokenizer::Reset(std::string text) {
  Clear();
  text_ = std::move(text);
}

void CIFTokenizer::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  next_ = 0;
  lineNo_ = 0;
  afterField_ = false;
  pushedBegin_ = pushedEnd_ = nullptr;
}

std::string& CIFTokenizer::NextBuffer(std::string (&pair)[2], int& index) {
  index ^= 1;
  return pair[index];
}

std::string_view CIFTokenizer::ReadLine() {
  afterField_ = false;
  const std::size_t n = text_.size();
  if (next_ >= n) return {};
  const char* base = text_.data();
  std::size_t i = next_;
  while (i < n && base[i] != '\n' && base[i] != '\r') ++i;
  std::string_view line(base + next_, i - next_);
  if (i < n && base[i] == '\r' && i + 1 < n && base[i + 1] == '\n')
    next_ = i + 2;
  else
    next_ = i < n ? i + 1 : n;
  ++lineNo_;
  return line;
}

bool CIFTokenizer::PartToken(std::string_view line, std::string_view& token, std::size_t& pos,
                             std::size_t& unterminated) {
  unterminated = std::string_view::npos;
  const std::size_t n = line.size();
  const char* s = line.data();
  std::size_t i = 0;
  while (i < n && ClassOf(s[i]) == 1) ++i;
  const std::size_t start = i;
  while (i < n) {
    const unsigned char cls = ClassOf(s[i]);
    if (cls == 0) {
      ++i;
      continue;
    }
    if (cls == 1) break;
    if (cls == 3) {
      token = line.substr(start, i - start);
      pos = n;
      return i > start;
    }
    // A quoted part: runs to the next byte equal to the opening quote.
    const char* close = static_cast<const char*>(std::memchr(s + i + 1, s[i], n - i - 1));
    std::string_view body;
    if (close) {
      body = std::string_view(s + i + 1, static_cast<std::size_t>(close - (s + i + 1)));
      pos = static_cast<std::size_t>(close - s) + 1;
    } else {
      body = line.substr(i + 1);
      pos = n;
      unterminated = i;
    }
    if (i == start) {
      token = body;
    } else {
      std::string& joined = NextBuffer(joined_, joinedIndex_);
      joined.assign(s + start, i - start);
      joined.append(body);
      token = joined;
    }
    return true;
  }
  token = line.substr(start, i - start);
  pos = i;
  return i > start;
}

bool CIFTokenizer::GetToken(std::string_view& line, std::string_view& token) {
  std::string_view rest = line;
  for (;;) {
    std::string_view tok;
    std::size_t pos = 0;
    std::size_t open = std::string_view::npos;
    const bool found = PartToken(rest, tok, pos, open);
    if (open != std::string_view::npos) {
      // A quote inside a token that was given back had its partner removed
      // already; rescanning it takes the rest of the line, as any unpaired
      // quote did.  An unpaired quote in the file's own text is an error.
      const char* at = rest.data() + open;
      if (!(at >= pushedBegin_ && at < pushedEnd_))
        throw CIFImporterException("Unterminated quoted value in line " +
                                   std::to_string(lineNo_) + " of the CIF file.");
    }
    rest = rest.substr(pos);
    if (found) {
      line = rest;
      token = tok;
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
  std::string& value = NextBuffer(fields_, fieldIndex_);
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
  std::string_view rest = line;
  // Right after a text field the line that follows its closing line is the
  // current line, though it has not been taken from the stream yet.
  if (rest.empty() && afterField_ && !AtEnd()) rest = ReadLine();
  afterField_ = false;
  std::string& buf = NextBuffer(pushed_, pushedIndex_);
  buf.clear();
  buf.reserve(token.size() + 1 + rest.size());
  buf.append(token);
  buf.push_back(' ');
  buf.append(rest);
  pushedBegin_ = buf.data();
  pushedEnd_ = buf.data() + token.size();
  line = buf;
}
