#pragma once
// An atom of a test's asymmetric unit, in one line.
#include "crystal/Atom.h"

#include <string>
#include <string_view>

namespace testsupport {

inline Atom At(std::string_view name, int type, double x, double y, double z) {
  Atom a;
  a.Name = std::string(name);
  a.Type = type;
  a.X = x;
  a.Y = y;
  a.Z = z;
  return a;
}

}  // namespace testsupport
