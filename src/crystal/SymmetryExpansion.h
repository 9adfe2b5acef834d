#pragma once
// The symmetry expansion behind Model::CreateAtomsFromSymmetry and its
// threaded form, and the rule that decides when two images are one atom.
//
// Images of one source atom that lie closer than kSameSiteTolerance of the
// cell along every axis (minimum image: each difference taken across the
// nearer cell face) are one atom.  Coordinates are wrapped into [0, 1), and
// a coordinate closer to a cell face than the tolerance is put on the face
// (0), so that files that write 1/3 as 0.3333 give one atom per site and
// atoms near a face are drawn on it.  Which coordinates are that close is
// decided in double precision, so that one exactly the tolerance away from
// either face (0.001 or 0.999) stays where it is.
#include "crystal/Atom.h"
#include "crystal/SymArray.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace symexpansion {

inline constexpr double kSameSiteTolerance = 1e-3;

// A value wrapped into the cell: the fractional part of `v` in single
// precision, put on the face (0) when the fractional part of `exact` (the
// same value in double precision, as computed before it was rounded to v)
// lies closer than the tolerance to 0 or to 1.  A value that is not a
// number, or infinite, gives a value that is not a number.
float WrapIntoCell(float v, double exact);
// The same for a value in double precision: v rounded to single precision.
float WrapIntoCell(double v);

// True when two positions are one atom: closer than the tolerance along
// every axis, each difference reduced to the nearer image.
bool SameSite(double ax, double ay, double az, double bx, double by, double bz);

// After each source atom i (ascending, each once) the expansion calls
// afterSource(i); false stops it.  `canceled` is asked, from any of the
// expansion's threads, while a source atom with many operations is worked
// on; true stops it.
struct Hooks {
  std::function<bool(std::int64_t)> afterSource;
  std::function<bool()> canceled;
};

// Expands `atoms` (fractional coordinates) by the operations of `sym`:
// every atom with Type >= 0 is moved by operation 0, and its images under
// the other operations (each followed by the inversion when `centro`) are
// appended behind all source atoms, source atom by source atom, unless an
// image is one atom with the moved source atom or an earlier image of it.
// Large expansions share the work among the machine's cores; the result is
// the same.  Returns false when a hook stopped it: source atoms up to the
// last one finished are then moved and followed by their images, and the
// others are as they were.  Throws OutOfBoundsException when `sym` holds no
// operation and there are atoms.
bool Expand(const SymArray& sym, std::vector<Atom>& atoms, bool centro, const Hooks& hooks);

}  // namespace symexpansion
