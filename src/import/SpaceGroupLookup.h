#pragma once
// The symmetry operations of a space group that a CIF file names without
// listing them, from the space-group tables of gemmi (every setting of the
// 230 groups, with their Hall symbols).
#include <string>
#include <string_view>
#include <vector>

namespace import {

// What a data block says about its space group; empty texts when it says
// nothing.  The cell angles alpha and gamma tell the rhombohedral from the
// hexagonal setting of a group named without ":R" or ":H".
struct SpaceGroupNames {
  std::string hall;    // _space_group_name_Hall, _symmetry_space_group_name_Hall
  std::string hm;      // _space_group_name_H-M_alt, _symmetry_space_group_name_H-M
  std::string number;  // _space_group_IT_number, _symmetry_Int_Tables_number
  double alpha = 90.0;
  double gamma = 90.0;

  bool Empty() const { return hall.empty() && hm.empty() && number.empty(); }
  // The name to show the user: the H-M name, else the Hall symbol, else the
  // number.
  std::string Shown() const;
};

// True when a value names something: not empty and not one of the CIF
// place-holders '?' and '.'.
bool IsGiven(std::string_view value);

// The operations of the group, tried in this order: the Hall symbol, the
// H-M name in any setting (blanks or underscores between its symbols, an
// underscore before a screw axis's subscript as in "P2_1/c", with
// or without an origin choice ":1"/":2" or a setting ":H"/":R", which may
// also follow after a blank as "H", "R", "S" (origin 1) or "Z" (origin 2)),
// then the International Tables number (standard setting).  Each operation
// is written as "x,y,z" with fractions ("-x+1/2,y,-z"), the identity first.
// Empty when no table knows the group.
std::vector<std::string> SpaceGroupOperations(const SpaceGroupNames& names);

}  // namespace import
