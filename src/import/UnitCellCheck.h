#pragma once
// The test both importers make before a crystal's cell is used: every edge
// greater than 0, every angle strictly between 0 and 180 degrees, and three
// angles that together form a cell (a non-zero volume).
#include <array>
#include <string>
#include <string_view>

namespace import {

// The message for a cell that cannot be used, naming `fileKind` ("CIF file",
// "WorkSheet file"); the empty text when the cell is valid.
std::string InvalidCellMessage(const std::array<double, 6>& cell, std::string_view fileKind);

} // namespace import
