#pragma once
// The parsed symmetry operations of a structure, as the model holds them and
// the expansion applies them.
#include <cstddef>
#include <cstdint>
#include <vector>

// The parsed symmetry operations: Sym(k, f, g) is the coefficient of input
// coordinate k (0 x, 1 y, 2 z) in output coordinate f (0 to 2) of operation g
// (0 to Count() - 1, in the order of the text), and Sym(3, f, g) the
// translation of output f.  Stored contiguously, four values per output
// coordinate, three outputs per operation.
class SymArray {
public:
  // Operations 0 to n - 1, every value 0; what was held before is dropped.
  void Resize(std::size_t n) { m_values.assign(n * 12, 0.0f); }
  std::size_t Count() const { return m_values.size() / 12; }
  // The last operation index (Count() - 1; -1 when there is none).
  std::int64_t LastIndex() const { return static_cast<std::int64_t>(Count()) - 1; }
  bool Empty() const { return m_values.empty(); }

  float& operator()(int k, int f, std::size_t g) { return m_values[Index(k, f, g)]; }
  float operator()(int k, int f, std::size_t g) const { return m_values[Index(k, f, g)]; }
  // The four values (x, y, z coefficients, translation) of output f of
  // operation g.
  const float* Row(int f, std::size_t g) const { return &m_values[Index(0, f, g)]; }

  friend bool operator==(const SymArray&, const SymArray&) = default;

private:
  static std::size_t Index(int k, int f, std::size_t g) {
    return (g * 3 + static_cast<std::size_t>(f)) * 4 + static_cast<std::size_t>(k);
  }
  std::vector<float> m_values;
};
