#include "geometry/MatrixBlock.h"

#include "util/NumberText.h"

namespace OpenGLModule {

void IdentityMatrix(MatrixBlock& matrix) {
  for (int i = 0; i < 16; ++i) matrix.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void CopyMatrix(const MatrixBlock& source, MatrixBlock& destination) {
  destination = source;
}

void CopyMatrix3x3(const MatrixBlock& source, MatrixBlock& destination) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) destination(r, c) = source(r, c);
}

namespace {

// The product of the first n rows and columns of a and b into p, which
// keeps its other entries.  The running sum is rounded to float after
// every term, as it is when it is written back into a block each time.
// It is kept in a volatile float: GCC 12's vectorizer otherwise carries it
// in double from term to term at -O3 and skips the roundings.
void MultiplyInto(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& p, int n) {
  for (int k = 0; k < n; ++k) {
    for (int r = 0; r < n; ++r) {
      volatile float sum = 0.0f;
      for (int j = 0; j < n; ++j)
        sum = static_cast<float>(static_cast<double>(sum) +
                                 static_cast<double>(a(r, j)) * static_cast<double>(b(j, k)));
      p(r, k) = sum;
    }
  }
}

}  // namespace

void MultMatrix(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& result) {
  MatrixBlock p;
  MultiplyInto(a, b, p, 4);
  result = p;
}

void MultMatrix3x3(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& result) {
  MatrixBlock p = result;
  MultiplyInto(a, b, p, 3);
  result = p;
}

void MultMatrixVect(const MatrixBlock& matrix, const Vec4Block& vector, Vec4Block& result) {
  const double x = vector.x, y = vector.y, z = vector.z, w = vector.w;
  Vec4Block p;
  for (int r = 0; r < 4; ++r) {
    p[r] = static_cast<float>(((matrix(r, 0) * x + matrix(r, 1) * y) + matrix(r, 2) * z) +
                              matrix(r, 3) * w);
  }
  result = p;
}

void TransposeMatrix3x3(const MatrixBlock& source, MatrixBlock& destination) {
  MatrixBlock t;  // zeros
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) t(r, c) = source(c, r);
  t(3, 3) = 1.0f;
  destination = t;
}

bool CompareMatrixByStr(const MatrixBlock& a, const MatrixBlock& b) {
  for (int i = 0; i < 16; ++i) {
    // Equal values always give equal texts; only unequal ones need the texts.
    if (a.m[i] == b.m[i]) continue;
    if (Str(static_cast<double>(b.m[i])) != Str(static_cast<double>(a.m[i]))) return false;
  }
  return true;
}

}  // namespace OpenGLModule
