#pragma once
// A rotation held as a quaternion (W; I, J, K), made from an angle in
// degrees and an axis, with its rotation matrix written on request.

#include "geometry/MatrixBlock.h"
#include "geometry/Vector.h"

class QuatOpenGL {
public:
  // Angle 0 and axis (0, 0, 0): the quaternion (1; 0, 0, 0).
  QuatOpenGL();
  // Angle in degrees; the axis stored as floats and used as given (not
  // normalised: only a unit axis gives a unit quaternion).
  QuatOpenGL(double angle, double x, double y, double z);
  QuatOpenGL(double angle, const Vector& axis);

  // The four components from m_dAngle and m_vecAxis; the matrix is not touched.
  void AAtoQuat();
  // Writes the rotation matrix of the four components into m_mbMatrix and
  // returns that block.
  MatrixBlock& CalculateMatrix();
  // True when the four components are exactly equal (angle, axis and
  // matrix are not compared).
  bool Compare(const QuatOpenGL& other) const;
  // The four components from source; angle, axis and matrix stay.
  void Copy(const QuatOpenGL& source);
  // The matrix as CalculateMatrix last left it.
  MatrixBlock& GetMatrix() { return m_mbMatrix; }
  const MatrixBlock& GetMatrix() const { return m_mbMatrix; }
  // this := this x other (Hamilton product).  other may be *this.
  void Multiply(const QuatOpenGL& other);

  double m_dAngle = 0.0;
  double m_dI = 0.0;
  double m_dJ = 0.0;
  double m_dK = 0.0;
  double m_dW = 0.0;
  MatrixBlock m_mbMatrix;
  Vector m_vecAxis;
};
