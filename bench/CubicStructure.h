#pragma once
// Generated cubic structures for the benchmarks: the operations of Pm-3m and
// atom sites in general positions.
#include "../tests/crystal/SpaceGroupOperations.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The 48 operations of Pm-3m, one text each ("x,-z,y").
inline std::vector<std::string> Pm3mOperations() {
  std::vector<std::string> ops;
  const std::string all = ::Pm3mOperations();
  for (std::size_t start = 0; start <= all.size();) {
    const std::size_t end = std::min(all.find(';', start), all.size());
    ops.push_back(all.substr(start, end - start));
    start = end + 1;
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
