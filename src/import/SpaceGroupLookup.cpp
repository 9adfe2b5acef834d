#include "import/SpaceGroupLookup.h"

#include <gemmi/symmetry.hpp>

#include <cctype>
#include <exception>

namespace import {
namespace {

// Underscores read as blanks; runs of blanks become one, and blanks at both
// ends go.
std::string Normalised(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == '_' || static_cast<unsigned char>(c) <= 32;
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> Triplets(const gemmi::GroupOps& ops) {
  std::vector<std::string> out;
  for (const gemmi::Op& op : ops) out.push_back(op.triplet());
  return out;
}

std::vector<std::string> FromHall(const std::string& hall) {
  if (hall.empty()) return {};
  try {
    return Triplets(gemmi::symops_from_hall(hall.c_str()));
  } catch (const std::exception&) {
    return {};
  }
}

const gemmi::SpaceGroup* ByName(const std::string& name, double alpha, double gamma) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return nullptr;
  return gemmi::find_spacegroup_by_name(name, alpha, gamma);
}

// The forms of an H-M name that real files write, in the form the tables
// know.
const gemmi::SpaceGroup* FromHM(std::string name, double alpha, double gamma) {
  if (const gemmi::SpaceGroup* sg = ByName(name, alpha, gamma)) return sg;
  // A setting or origin choice written after a blank: "R -3 H", "F d -3 m Z".
  if (name.size() > 2 && name[name.size() - 2] == ' ') {
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(name.back())));
    const char* ext = last == 'H' ? "H" : last == 'R' ? "R" : last == 'S' ? "1" : last == 'Z' ? "2" : nullptr;
    if (ext) {
      name = name.substr(0, name.size() - 2) + ":" + ext;
      if (const gemmi::SpaceGroup* sg = ByName(name, alpha, gamma)) return sg;
    }
  }
  // ":S" and ":Z" for the origin choices.
  if (const std::size_t colon = name.rfind(':'); colon != std::string::npos && colon + 2 == name.size()) {
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(name.back())));
    if (last == 'S' || last == 'Z') {
      name = name.substr(0, colon + 1) + (last == 'S' ? "1" : "2");
      if (const gemmi::SpaceGroup* sg = ByName(name, alpha, gamma)) return sg;
    }
  }
  // The older cubic symbols without the bar: "F m 3 m", "Pn3", "I a 3 d".
  std::string compact;
  for (char c : name)
    if (c != ' ') compact.push_back(c);
  if (compact.size() >= 3 && compact[2] == '3' && std::string_view("mnad").find(compact[1]) != std::string_view::npos)
    return ByName(compact.substr(0, 2) + "-" + compact.substr(2), alpha, gamma);
  return nullptr;
}

}  // namespace

bool IsGiven(std::string_view value) { return !value.empty() && value != "?" && value != "."; }

std::string SpaceGroupNames::Shown() const {
  if (!hm.empty()) return hm;
  if (!hall.empty()) return hall;
  return number;
}

std::vector<std::string> SpaceGroupOperations(const SpaceGroupNames& names) {
  if (std::vector<std::string> ops = FromHall(Normalised(names.hall)); !ops.empty()) return ops;
  if (const gemmi::SpaceGroup* sg = FromHM(Normalised(names.hm), names.alpha, names.gamma))
    return Triplets(sg->operations());
  // An underscore may also mark a subscript: "P2_1/c", "P6_3/mmc".
  if (names.hm.find('_') != std::string::npos) {
    std::string joined;
    for (char c : names.hm)
      if (c != '_') joined.push_back(c);
    if (const gemmi::SpaceGroup* sg = FromHM(Normalised(joined), names.alpha, names.gamma))
      return Triplets(sg->operations());
  }
  const std::string number = Normalised(names.number);
  if (!number.empty() && number.size() <= 3 &&
      number.find_first_not_of("0123456789") == std::string::npos) {
    const int n = std::stoi(number);
    if (n >= 1 && n <= 230)
      if (const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_number(n)) return Triplets(sg->operations());
  }
  return {};
}

}  // namespace import
