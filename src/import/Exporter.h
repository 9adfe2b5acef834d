#pragma once
// The axis-aligned bounding box of a set of element positions: for each
// axis the smallest and the largest coordinate taken, and the edge lengths.
//
// Two ways to fill it:
//   CheckAtom(e)             grows the box by one element's position (the
//                            first element after construction sets all six
//                            bounds);
//   CalculateBox(g, scale)   recomputes the box over a whole group and
//                            returns it as a BoxBlock scaled by `scale`; the
//                            bounds keep the unscaled values.
//
// An element is anything with Position() giving a vector with X(), Y() and
// Z() (the scene's Elem3D); a group is anything with GetSize() and
// GetElem(i) (the scene's GroupElem3D), whose elements may be given by
// reference or by pointer.  Positions are single-precision, so every bound
// the box sets itself is a float widened to double.  Comparisons are strict:
// a coordinate equal to a bound changes nothing.
//
// The six bounds are public: the scene centres the model on the box and
// shifts the bounds with it.
#include "worksheet/BoxBlock.h"

#include <cstdint>
#include <filesystem>
#include <utility>

class Exporter {
public:
  Exporter() { Constructor(); }
  virtual ~Exporter() = default;

  // CalculateBox(group, 1.0).
  template <class Group>
  BoxBlock CalculateBox(const Group& group) {
    return CalculateBox(group, 1.0);
  }
  // Drops the bounds held, takes every element of the group (the group is
  // only read) and returns the bounds times `scale`, each product rounded to
  // float.  m_hasReadOneValue is neither read nor changed.  An empty group
  // gives all six bounds 0 and a zero block.
  template <class Group>
  BoxBlock CalculateBox(const Group& group, double scale);

  // Takes one element's position into the box.
  template <class Elem>
  void CheckAtom(const Elem& e) {
    const auto p = Deref(e).Position();
    CheckPosition(p.X(), p.Y(), p.Z());
  }
  // The same for a position given by its coordinates.
  void CheckPosition(double x, double y, double z);

  // Six bounds 0, m_hasReadOneValue false.
  void Constructor();

  // |max - min| along each axis.
  double GetLengthX() const;
  double GetLengthY() const;
  double GetLengthZ() const;

  // The box writes no file: always false.
  virtual bool SaveToWS(const std::filesystem::path& f);

  // The bounds times `scale`, in block order, each rounded to float.
  BoxBlock ScaledBlock(double scale) const;

  double m_dXmax = 0.0;
  double m_dXmin = 0.0;
  double m_dYmax = 0.0;
  double m_dYmin = 0.0;
  double m_dZmax = 0.0;
  double m_dZmin = 0.0;
  // True once CheckAtom has taken its first element.
  bool m_hasReadOneValue = false;

private:
  template <class E>
  static const auto& Deref(const E& e) {
    if constexpr (requires { *e; })
      return *e;
    else
      return e;
  }
  // All six bounds on one position.
  void pSetTo(double x, double y, double z);
  // The six strict comparisons.
  void pGrow(double x, double y, double z);
};

template <class Group>
BoxBlock Exporter::CalculateBox(const Group& group, double scale) {
  if (group.GetSize() <= 0) {
    pSetTo(0.0, 0.0, 0.0);
    return ScaledBlock(scale);
  }
  {
    const auto p = Deref(group.GetElem(0)).Position();
    pSetTo(p.X(), p.Y(), p.Z());
  }
  for (std::int64_t i = 1; i <= static_cast<std::int64_t>(group.GetSize()) - 1; ++i) {
    const auto p = Deref(group.GetElem(i)).Position();
    pGrow(p.X(), p.Y(), p.Z());
  }
  return ScaledBlock(scale);
}
