#pragma once
// Three-component vectors of single-precision numbers, and the raw blocks
// that OpenGL's three- and four-float calls read.
//
// Precision rule: components are stored as floats; every operation widens
// them to double, computes in double and rounds to float only where it
// stores a result into a vector or block.

#include <cstddef>
#include <type_traits>

// Twelve bytes: x, y, z as floats in native byte order (what glVertex3fv reads).
struct CoordBlock {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  float* data() { return &x; }
  const float* data() const { return &x; }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
static_assert(sizeof(CoordBlock) == 12);
static_assert(std::is_standard_layout_v<CoordBlock>);
static_assert(offsetof(CoordBlock, y) == 4 && offsetof(CoordBlock, z) == 8);

// Sixteen bytes: x, y, z, w as floats.  A point has w = 1 (a matrix's
// translation applies to it), a direction w = 0.
struct Vec4Block {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  float* data() { return &x; }
  const float* data() const { return &x; }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
};
static_assert(sizeof(Vec4Block) == 16);
static_assert(std::is_standard_layout_v<Vec4Block>);
static_assert(offsetof(Vec4Block, w) == 12);

// A position, direction, translation, axis or RGB colour.  A value type:
// copying a Vector copies its block, so no holder sees another's changes.
class Vector {
public:
  // (0, 0, 0).
  Vector() = default;
  // The three values rounded to float.
  Vector(double x, double y, double z);
  // A copy of the block's three floats.
  explicit Vector(const CoordBlock& b);
  Vector(const Vector& v) = default;
  Vector& operator=(const Vector& v) = default;

  // True when x, y and z are each exactly equal (the stored floats).
  bool Compare(const Vector& v) const;
  // x, y, z := v's.
  void Copy(const Vector& v);
  // A copy of the block; writing into it does not change the vector.
  CoordBlock GetAsBlock() const { return m_mbCoord; }
  // x := x + d (the increment is a float).
  void IncX(float d);
  void IncY(double d);
  void IncZ(double d);
  // The Euclidean length, sqrt((x*x + y*y) + z*z), in double (not rounded).
  double Length() const;
  // x, y, z := the block's three floats.
  void SetAsBlock(const CoordBlock& b);
  // A new vector (x + v.x, y + v.y, z + v.z).
  Vector Sum(const Vector& v) const;

  double X() const { return m_mbCoord.x; }
  void X(double value) { m_mbCoord.x = static_cast<float>(value); }
  double Y() const { return m_mbCoord.y; }
  void Y(double value) { m_mbCoord.y = static_cast<float>(value); }
  double Z() const { return m_mbCoord.z; }
  void Z(double value) { m_mbCoord.z = static_cast<float>(value); }
  // All three components, each rounded to float.
  void XYZ(double x, double y, double z);

protected:
  CoordBlock m_mbCoord;
};

namespace OpenGLModule {

// a x b.
Vector Crossproduct(const Vector& a, const Vector& b);
// A new vector: v divided by its length, the length first rounded to float.
// A zero vector gives components 0/0 (NaN); nothing is reported.
Vector NormalizeVector(const Vector& v);
// In place: the block divided by its double-precision length.  A zero
// block shows "Vector normalization error" and is left unchanged.
void Normalize(CoordBlock& b);

}  // namespace OpenGLModule
