/*
 * Element name tables built once and published through an atomic pointer, with name and number
 * lookups, the element list and its colours, and the parsing, checking and change of setting of
 * symmetry operations. InitAtom must run before AtomNameToNo, which throws without the tables;
 * kAtomNameList is then empty instead. SymElement reads one component of an operation into a row
 * of ±1 or 0 coefficients plus a translation, and IsSymmetryOperation uses it on three components.
 * QSQ and QV carry rows and vectors over to a setting, and AddAtom appends an atom unless the
 * tolerance of symexpansion::SameSite finds it already present.
 */
#include "crystal/mAtom.h"

#include "crystal/SymmetryExpansion.h"
#include "platform/RuntimeException.h"
#include "platform/Text.h"
#include "util/Formatting.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace mAtom {
namespace {

// Index n of names is the element numbered n; entry 0 is never entered in noByName, so no name
// looks it up.
struct Tables {
  std::vector<std::string> names;                  // kAtomNameList
  std::unordered_map<std::string, int> noByName;   // kAtomNoByName, keys in lower case
};

// gOnce makes BuildTables run once even under concurrent InitAtom calls; gTables stays null until
// then and is read with acquire, pairing with the release store.
std::once_flag gOnce;
std::atomic<const Tables*> gTables{nullptr};

const Tables* BuildTables() {
  static Tables tables;
  mStrings::ArrayStr(tables.names, kAtomNames, ",");
  // emplace keeps the first number for a name listed twice.
  for (int n = 1; n < static_cast<int>(tables.names.size()); ++n)
    tables.noByName.emplace(platform::AsciiLower(tables.names[static_cast<std::size_t>(n)]), n);
  return &tables;
}

constexpr std::array<Color, 16> kColors = {
    Color::FromRGB(0xF00000), Color::FromRGB(0x00F000), Color::FromRGB(0x0080F0), Color::FromRGB(0xF08000),
    Color::FromRGB(0xF00080), Color::FromRGB(0x00F080), Color::FromRGB(0x80F000), Color::FromRGB(0xF0F000),
    Color::FromRGB(0x00F0F0), Color::FromRGB(0xF000F0), Color::FromRGB(0x800080), Color::FromRGB(0x008080),
    Color::FromRGB(0x808000), Color::FromRGB(0x8080F0), Color::FromRGB(0xF08080), Color::FromRGB(0x80F080)};

// kQ[s - 1][i - 1][j - 1]: row i, column j of setting s.
constexpr int kQ[6][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // (x, y, z)
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   // (y, z, x)
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   // (z, x, y)
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  // (y, x, -z)
    {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},  // (z, y, -x)
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // (x, z, -y)
};

const int (&Setting(int s))[3][3] {
  if (s < 1 || s > 6) throw OutOfBoundsException("Setting " + std::to_string(s) + " is not 1 to 6.");
  return kQ[s - 1];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view s, std::size_t p) {
  while (p < s.size() && utility::IsWhiteSpace(s[p])) ++p;
  return p;
}

// Reads an unsigned decimal number (digits, optionally "." and digits, or
// "." and digits) at p; blanks inside it are ignored.  Returns false, with p
// unchanged, when there is none.  A number beyond the range of doubles (too
// large, or too small to be told from 0) gives infinity.
bool ReadNumber(std::string_view s, std::size_t& p, double& value) {
  // Blanks between digits are dropped, so "1 2.5" reads as 12.5; a lone "." with no digits on
  // either side is not a number and is left unread.
  std::size_t q = SkipBlanks(s, p);
  std::string digits;
  bool any = false;
  while (q < s.size() && (IsDigit(s[q]) || utility::IsWhiteSpace(s[q]))) {
    if (IsDigit(s[q])) {
      digits += s[q];
      any = true;
    }
    ++q;
  }
  if (q < s.size() && s[q] == '.') {
    std::size_t r = q + 1;
    std::string frac;
    while (r < s.size() && (IsDigit(s[r]) || utility::IsWhiteSpace(s[r]))) {
      if (IsDigit(s[r])) frac += s[r];
      ++r;
    }
    if (!frac.empty()) {
      digits += '.';
      digits += frac;
      any = true;
      q = r;
    } else if (any) {
      q = q + 1;  // "2." : the period closes the number
    }
  }
  if (!any) return false;
  const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), value);  // locale-free
  // An out-of-range value becomes infinity so that SymElement's finiteness check refuses it.
  if (read.ec == std::errc::result_out_of_range)
    value = std::numeric_limits<double>::infinity();
  p = q;
  return true;
}

// The text of a value or operation in a message, cut short when long.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kMax = 40;
  text = utility::TrimWhiteSpace(text);
  return text.size() <= kMax ? std::string(text) : std::string(text.substr(0, kMax)) + "...";
}

}  // namespace

void InitAtom() {
  std::call_once(gOnce, [] { gTables.store(BuildTables(), std::memory_order_release); });
  InitColor();
  InitmyColor();
}

const std::vector<std::string>& kAtomNameList() {
  // Before InitAtom this gives an empty list rather than throwing, unlike AtomNameToNo.
  static const std::vector<std::string> kEmpty;
  const Tables* t = gTables.load(std::memory_order_acquire);
  return t ? t->names : kEmpty;
}

int AtomNameToNo(std::string_view label) {
  const Tables* t = gTables.load(std::memory_order_acquire);
  if (!t) throw NilObjectException("The element table has not been built.");
  // Case-insensitive: the key is lowered like the stored names; an empty key or an unknown name
  // gives -1.
  const std::string key = platform::AsciiLower(mStrings::TrimAlpha(label));
  if (key.empty()) return -1;
  const auto it = t->noByName.find(key);
  return it == t->noByName.end() ? -1 : it->second;
}

std::string AtomNoToName(int n) {
  const auto& names = kAtomNameList();
  // Only numbers 1 to 92 that the list also holds give a name; any other gives an empty string.
  if (n < 1 || n > 92 || static_cast<std::size_t>(n) >= names.size()) return {};
  return names[static_cast<std::size_t>(n)];
}

const std::array<Color, 16>& myColor() { return kColors; }

void InitmyColor() {}
void InitColor() {}

Element* FindElement(std::vector<Element>& elements, int z) {
  for (Element& e : elements)
    if (e.Element == z) return &e;
  return nullptr;
}

const Element* FindElement(const std::vector<Element>& elements, int z) {
  for (const Element& e : elements)
    if (e.Element == z) return &e;
  return nullptr;
}

std::size_t FindElementIndex(const std::vector<Element>& elements, int z) {
  for (std::size_t k = 0; k < elements.size(); ++k)
    if (elements[k].Element == z) return k;
  // A missing element also gives 0, the same as a match at the front.
  return 0;
}

bool AddElement(std::vector<Element>& elements, const Element& e) {
  if (FindElement(elements, e.Element)) return false;
  elements.push_back(e);
  return true;
}

// One element per distinct Type (negative ones too), in order of first appearance, each with Size
// 0.5; colours repeat every 16, so the 17th element gets kColors[0].
void MakeElementList(std::vector<Element>& elements, const std::vector<Atom>& atoms) {
  elements.clear();
  for (const Atom& a : atoms) {
    Element e;
    e.Element = a.Type;
    e.Size = 0.5f;
    AddElement(elements, e);
  }
  for (std::size_t k = 0; k < elements.size(); ++k) elements[k].myColor = kColors[k % 16];
}

int gQ(int i, int j, int s) {
  // Indices are 1-based; Setting throws for a setting outside 1 to 6.
  if (i < 1 || i > 3 || j < 1 || j > 3)
    throw OutOfBoundsException("Setting matrix index out of range.");
  return Setting(s)[i - 1][j - 1];
}

// For "-y+1/2": the "-" flips the sign and marks y negative; "+" then 1, "/" and 2 add 0.5 to D,
// giving X = 0, Y = -1, Z = 0, D = 0.5. Numbers and letters are separate terms, so "2x" adds 2 to
// D and gives x the coefficient 1.
SymData SymElement(std::string_view component) {
  SymData r;
  bool has[3] = {false, false, false};
  bool minus[3] = {false, false, false};

  std::size_t p = 0;
  const std::size_t n = component.size();
  while (p < n) {
    // The sign of the next term: any run of "+", "-" and blanks.
    int sign = 1;
    while (p < n && (component[p] == '+' || component[p] == '-' || utility::IsWhiteSpace(component[p]))) {
      // Each "-" in the run flips the sign, so "--x" is +x.
      if (component[p] == '-') sign = -sign;
      ++p;
    }
    if (p >= n) break;

    const char c = component[p];
    const int letter = (c == 'x' || c == 'X') ? 0 : (c == 'y' || c == 'Y') ? 1 : (c == 'z' || c == 'Z') ? 2 : -1;
    if (letter >= 0) {
      has[letter] = true;
      if (sign < 0) minus[letter] = true;
      ++p;
      continue;
    }

    const std::size_t termStart = p;
    double numerator = 0.0;
    if (ReadNumber(component, p, numerator)) {
      double denominator = 1.0;
      std::size_t q = SkipBlanks(component, p);
      if (q < n && component[q] == '/') {
        // The denominator, with a sign of its own if it has one.
        ++q;
        int denominatorSign = 1;
        while (q < n && (component[q] == '+' || component[q] == '-' || utility::IsWhiteSpace(component[q]))) {
          if (component[q] == '-') denominatorSign = -denominatorSign;
          ++q;
        }
        double d = 0.0;
        // A signed denominator: "1/-2" adds -0.5.
        if (ReadNumber(component, q, d)) denominator = denominatorSign * d;
        p = q;  // a "/" without a number leaves the numerator alone
      }
      // A zero denominator is passed over; a number or sum beyond the range
      // of single precision is refused.
      const bool inRange = std::isfinite(numerator) && std::isfinite(denominator);
      if (inRange && denominator != 0.0)
        r.D = static_cast<float>(static_cast<double>(r.D) + sign * numerator / denominator);
      if (!inRange || !std::isfinite(r.D))
        throw UnsupportedFormatException("The symmetry operation \"" + Quoted(component) +
                                         "\" holds a number out of range: " +
                                         Quoted(component.substr(termStart, p - termStart)) + ".");
      continue;
    }
    ++p;  // any other byte is skipped
  }

  float* coeff[3] = {&r.X, &r.Y, &r.Z};
  // A letter once seen negative stays negative: "x-x" gives -1, not 0.
  for (int k = 0; k < 3; ++k) *coeff[k] = minus[k] ? -1.0f : has[k] ? 1.0f : 0.0f;
  return r;
}

bool IsSymmetryOperation(std::string_view operation) {
  std::array<SymData, 3> rows;
  std::size_t start = 0;
  for (SymData& row : rows) {
    // Past the last comma start is size + 1, so "x,y" fails on its third component; text after a
    // third comma is never examined, so "x,y,z,w" can pass.
    if (start > operation.size()) return false;  // fewer than three components
    const std::size_t comma = std::min(operation.find(',', start), operation.size());
    const std::string_view component = operation.substr(start, comma - start);
    start = comma + 1;
    bool letter = false;
    for (const char c : component) {
      const char lower = platform::AsciiLower(c);
      if (lower == 'x' || lower == 'y' || lower == 'z') {
        letter = true;
      } else if (!IsDigit(c) && c != '+' && c != '-' && c != '.' && c != '/' && !utility::IsWhiteSpace(c)) {
        return false;
      }
    }
    if (!letter) return false;
    row = SymElement(component);
  }
  const auto& [a, b, c] = rows;
  const double det = static_cast<double>(a.X) * (static_cast<double>(b.Y) * c.Z - static_cast<double>(b.Z) * c.Y) -
                     static_cast<double>(a.Y) * (static_cast<double>(b.X) * c.Z - static_cast<double>(b.Z) * c.X) +
                     static_cast<double>(a.Z) * (static_cast<double>(b.X) * c.Y - static_cast<double>(b.Y) * c.X);
  // The rotation part must be invertible: "x,x,z" has determinant 0 and is refused.
  return det != 0.0;
}

// Replaces the rotation part W by Q W Qᵀ, first T = Q W, then T times the transpose of Q, summing
// in single precision term by term; D is not touched. With setting 2, (-x, y, z) becomes (x, y,
// -z).
void QSQ(int setting, std::array<SymData, 3>& rows) {
  const auto& Q = Setting(setting);
  float W[3][3];
  for (int f = 0; f < 3; ++f) {
    W[f][0] = rows[f].X;
    W[f][1] = rows[f].Y;
    W[f][2] = rows[f].Z;
  }
  float T[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float acc = 0.0f;
      for (int k = 0; k < 3; ++k)
        acc = static_cast<float>(static_cast<double>(Q[i][k]) * static_cast<double>(W[k][j]) +
                                 static_cast<double>(acc));
      T[i][j] = acc;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float acc = 0.0f;
      for (int k = 0; k < 3; ++k)
        acc = static_cast<float>(static_cast<double>(T[i][k]) * static_cast<double>(Q[j][k]) +
                                 static_cast<double>(acc));
      W[i][j] = acc;
    }
  for (int f = 0; f < 3; ++f) {
    rows[f].X = W[f][0];
    rows[f].Y = W[f][1];
    rows[f].Z = W[f][2];
  }
}

void QV(int setting, float& a, float& b, float& c) {
  const auto& Q = Setting(setting);
  const double v[3] = {a, b, c};
  float out[3];
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>((Q[i][0] * v[0] + Q[i][1] * v[1]) + Q[i][2] * v[2]);
  a = out[0];
  b = out[1];
  c = out[2];
}

// Compares the candidate with atom i and with atoms w + 1 to the end only; atoms between i + 1 and
// w are not looked at. i must be a valid index.
void AddAtom(std::vector<Atom>& atoms, std::int64_t i, const Atom& candidate, std::int64_t w) {
  const auto same = [&candidate](const Atom& a) {
    return symexpansion::SameSite(a.X, a.Y, a.Z, candidate.X, candidate.Y, candidate.Z);
  };
  if (same(atoms[static_cast<std::size_t>(i)])) return;
  const std::int64_t last = static_cast<std::int64_t>(atoms.size()) - 1;
  for (std::int64_t k = w + 1; k <= last; ++k)
    if (same(atoms[static_cast<std::size_t>(k)])) return;
  atoms.push_back(candidate.Copy());
}

}  // namespace mAtom
