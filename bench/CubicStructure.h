#pragma once
// Generated cubic structures for the benchmarks: the operations of Pm-3m and
// atom sites in general positions.
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The 48 operations of Pm-3m (m-3m about the origin), one text each
// ("x,-z,y").
inline std::vector<std::string> Pm3mOperations() {
  const char* perms[6][3] = {{"x", "y", "z"}, {"y", "z", "x"}, {"z", "x", "y"},
                             {"y", "x", "z"}, {"x", "z", "y"}, {"z", "y", "x"}};
  std::vector<std::string> ops;
  for (const auto& p : perms)
    for (int signs = 0; signs < 8; ++signs) {
      std::string op;
      for (int f = 0; f < 3; ++f) {
        if (f) op += ',';
        if (signs & (1 << f)) op += '-';
        op += p[f];
      }
      ops.push_back(op);
    }
  return ops;
}

// A site with 1/2 > x > y > z > 0, kept well apart: no operation of m-3m
// maps it onto itself or two of its images onto each other.
inline std::array<double, 3> GeneralPosition(std::mt19937_64& random) {
  std::uniform_real_distribution<double> u(0.01, 0.49);
  double x = 0, y = 0, z = 0;
  do {
    x = u(random);
    y = u(random);
    z = u(random);
    if (x < y) std::swap(x, y);
    if (y < z) std::swap(y, z);
    if (x < y) std::swap(x, y);
  } while (x - y < 1e-3 || y - z < 1e-3);
  return {x, y, z};
}

}  // namespace bench
