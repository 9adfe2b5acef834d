#pragma once
// 4x4 matrices of floats laid out as OpenGL loads them (glLoadMatrixf) and
// returns them (glGetFloatv): column-major, the entry in row r and column c
// at byte 16c + 4r, the translation at bytes 48, 52 and 56.  Vectors are
// columns: p' = M p.
//
// The helpers read entries as floats, compute in double and round to float
// at every store.  Each one computes its result completely before writing
// it, so the result block may also be one of the inputs.

#include "geometry/Vector.h"

#include <cstddef>

struct MatrixBlock {
  // Storage index i is the entry at byte 4i.  A new block holds zeros.
  float m[16] = {};

  float& operator()(int row, int col) { return m[4 * col + row]; }
  float operator()(int row, int col) const { return m[4 * col + row]; }
  float& operator[](std::size_t i) { return m[i]; }
  float operator[](std::size_t i) const { return m[i]; }
  float* data() { return m; }
  const float* data() const { return m; }
};
static_assert(sizeof(MatrixBlock) == 64);

namespace OpenGLModule {

// matrix := identity (all sixteen entries written).
void IdentityMatrix(MatrixBlock& matrix);
// All sixteen entries copied exactly.
void CopyMatrix(const MatrixBlock& source, MatrixBlock& destination);
// The nine entries of the 3x3 part copied; the other seven keep their values.
void CopyMatrix3x3(const MatrixBlock& source, MatrixBlock& destination);
// result := a x b; each entry's running sum is rounded to float after every term.
void MultMatrix(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& result);
// 3x3 part of result := 3x3 part of a x 3x3 part of b; result's row 3 and
// column 3 keep their values.
void MultMatrix3x3(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& result);
// result := matrix x vector, each row summed in double and rounded once.
void MultMatrixVect(const MatrixBlock& matrix, const Vec4Block& vector, Vec4Block& result);
// destination := the affine matrix whose 3x3 part is the transpose of the
// source's, without translation (row 3 = 0 0 0 1).
void TransposeMatrix3x3(const MatrixBlock& source, MatrixBlock& destination);
// True when every entry of a and b gives the same default number text.
bool CompareMatrixByStr(const MatrixBlock& a, const MatrixBlock& b);

}  // namespace OpenGLModule
