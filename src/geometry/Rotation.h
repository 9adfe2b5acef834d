#pragma once
// A rotation given by an angle in degrees and an axis, with its matrix
// generated on demand: the right-handed rotation about the axis as
// glRotatef builds it, column-major.

#include "geometry/MatrixBlock.h"
#include "geometry/Vector.h"

class MatrixOpenGL {
public:
  // Angle 0, axis (0, 0, 0), a zero matrix, not generated.
  MatrixOpenGL() = default;
  // The angle in degrees and the axis normalised (a zero axis stays zero);
  // the matrix is generated on the first GenerateMatrix.
  MatrixOpenGL(double angle, float x, float y, float z);
  // Takes the block's matrix with its translation set to 0; generated.
  // Angle and axis are 0 and do not describe this matrix.
  explicit MatrixOpenGL(const MatrixBlock& matrix);

  // True when angle, axis, generated flag and all sixteen entries are equal.
  bool Compare(const MatrixOpenGL& other) const;
  // Angle and axis from source; the entries too when the source is generated.
  void Copy(const MatrixOpenGL& source);
  // Fills m_mbMatrix while m_isGenerated is False; returns the object's own block.
  MatrixBlock& GenerateMatrix();
  // 3x3 part := other's 3x3 part x this 3x3 part, sums kept in float.
  // Both are generated first when they are not.  other may be *this.
  void MultiplyBy(MatrixOpenGL& other);
  // The same product with each entry summed in double and rounded once.
  void MultiplyBy_Old(MatrixOpenGL& other);
  void PrintDebug() const {}
  // A new block: the full 4x4 transpose of the (generated) matrix.
  MatrixBlock Transpose();
  // A new identity block; this object is neither read nor changed.
  MatrixBlock UnitMatrix() const;

  // Degrees; positive turns counter-clockwise seen from the tip of the axis.
  double m_dAngle = 0.0;
  // True when m_mbMatrix holds the matrix to use.  Nothing clears it when
  // angle or axis change: whoever changes them clears it.
  bool m_isGenerated = false;
  MatrixBlock m_mbMatrix;
  Vector m_vecAxis;

private:
  void Multiply3x3(MatrixOpenGL& other, bool floatSums);
};
