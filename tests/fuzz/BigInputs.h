#pragma once
// Large inputs for the replay, made in memory rather than kept as files: the
// inputs whose reading once took time growing with the square of their size.
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct Input {
  std::string name;
  std::string bytes;
};

// The large inputs of the target named ("cif", "symmetry", "worksheet");
// none for another name.
std::vector<Input> BigInputs(std::string_view target);

}  // namespace fuzz
