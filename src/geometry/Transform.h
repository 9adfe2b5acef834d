#pragma once
// The cell-to-Cartesian transform of a crystal cell (a, b, c, alpha, beta,
// gamma).  With setting 2 the columns of Change are the Cartesian edge
// vectors a, b, c, with c along z and b in the y-z plane.  Settings 0 and 1
// give the cell seen along a or b: the projected edge lengths aa and bb,
// the cosine cos_e of the angle between them, an index triple and the
// length of the edge looked along.

#include "geometry/Vector.h"

#include <concepts>

// What the atom form of EnXYZ needs of an atom: a Copy that makes a new
// atom, and double coordinates X, Y, Z.
template <class A>
concept TransformableAtom = requires(const A& a, A& out) {
  { a.Copy() } -> std::same_as<A>;
  out.X = a.X;
  out.Y = a.Y;
  out.Z = a.Z;
};

class Transform {
public:
  // Sets up Change (cleared first) and, for settings 0 and 1, the projected
  // cell.  An angle value below 1 is taken as the cosine itself, any other
  // as degrees.  Members a setting does not write keep their values.
  void Init(float a, float b, float c, float alpha, float beta, float gamma, int setting);

  // A copy of the atom (by its Copy) with the transformed coordinates as
  // doubles; the given atom is unchanged.
  template <TransformableAtom A>
  A EnXYZ(const A& atom) const {
    A out = atom.Copy();
    double r[3];
    Apply(atom.X, atom.Y, atom.Z, r);
    out.X = r[0];
    out.Y = r[1];
    out.Z = r[2];
    return out;
  }
  // The transformed point as a new vector.
  Vector EnXYZ(double x, double y, double z) const;
  // The transformed point of the block's three floats, as a new block.
  CoordBlock EnXYZ(const CoordBlock& b) const;
  // The transformed point as a new vector; v is unchanged.
  Vector EnXYZ(const Vector& v) const;

  float aa = 0.0f;
  float bb = 0.0f;
  float cc = 0.0f;  // written by no operation
  // Change[i][j]: component i (0 x, 1 y, 2 z) of the Cartesian vector of
  // cell edge j (0 a, 1 b, 2 c) after setting 2.
  float Change[3][3] = {};
  float cos_e = 0.0f;
  int i1 = 0;
  int i2 = 0;
  int i3 = 0;
  int m = 0;

protected:
  int fEpsilon = 0;

private:
  // out(i) = (x Change(i,0) + y Change(i,1)) + z Change(i,2), all in double.
  void Apply(double x, double y, double z, double out[3]) const;
};
