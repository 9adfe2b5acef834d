/*
 * Holds a rotation as an angle and an axis and builds its 4x4 matrix lazily. GenerateMatrix fills
 * m_mbMatrix once and sets m_isGenerated; after that it returns the stored block unchanged.
 * Multiply3x3 and Transpose generate the matrix before they read it. A matrix can also be taken
 * straight from a block: the flag is then set and the angle and axis stay zero.
 */
#include "geometry/Rotation.h"

#include "util/Formatting.h"

#include <cmath>

MatrixOpenGL::MatrixOpenGL(double angle, float x, float y, float z) : m_dAngle(angle) {
  // Squares and sums in float, the root of the float sum in double.
  const float sq = static_cast<float>(
      static_cast<float>(static_cast<float>(x * x) + static_cast<float>(y * y)) +
      static_cast<float>(z * z));
  // The root is taken in double of a float sum. For example, (0, 3, 4) has sq 25 and len 5, which
  // gives the axis (0, 0.6, 0.8).
  const double len = std::sqrt(static_cast<double>(sq));
  // A zero axis leaves m_vecAxis at its default instead of dividing by zero.
  if (len != 0.0) {
    m_vecAxis.XYZ(x / len, y / len, z / len);
  }
}

MatrixOpenGL::MatrixOpenGL(const MatrixBlock& matrix) : m_mbMatrix(matrix) {
  // Column 3 holds the translation, so clearing rows 0 to 2 keeps only the rotation part; entry
  // (3, 3) stays as given.
  m_mbMatrix(0, 3) = 0.0f;
  m_mbMatrix(1, 3) = 0.0f;
  m_mbMatrix(2, 3) = 0.0f;
  m_isGenerated = true;
}

bool MatrixOpenGL::Compare(const MatrixOpenGL& other) const {
  if (m_dAngle != other.m_dAngle) return false;
  if (!m_vecAxis.Compare(other.m_vecAxis)) return false;
  if (m_isGenerated != other.m_isGenerated) return false;
  for (int i = 0; i < 16; ++i)
    if (m_mbMatrix[i] != other.m_mbMatrix[i]) return false;
  return true;
}

void MatrixOpenGL::Copy(const MatrixOpenGL& source) {
  m_dAngle = source.m_dAngle;
  m_vecAxis.Copy(source.m_vecAxis);
  // An ungenerated source only clears the flag, so this object's old entries remain until the next
  // GenerateMatrix overwrites them.
  if (source.m_isGenerated) {
    m_mbMatrix = source.m_mbMatrix;
    m_isGenerated = true;
  } else {
    m_isGenerated = false;
  }
}

MatrixBlock& MatrixOpenGL::GenerateMatrix() {
  // Once generated, the block is returned as it is, even if the angle or axis changed since.
  if (m_isGenerated) return m_mbMatrix;
  const float theta = mSubRoutines::Rad(static_cast<float>(m_dAngle));
  // c, s and t are each rounded to float before use, and t is computed from the already rounded c.
  const double c = static_cast<float>(std::cos(static_cast<double>(theta)));
  const double s = static_cast<float>(std::sin(static_cast<double>(theta)));
  const double t = static_cast<float>(1.0 - c);
  // The axis is not normalised here; only the angle-axis constructor normalises it.
  const Vector axis(m_vecAxis);
  const double x = axis.X(), y = axis.Y(), z = axis.Z();

  MatrixBlock& m = m_mbMatrix;
  m(0, 0) = static_cast<float>(c + (t * x) * x);
  m(1, 0) = static_cast<float>((t * x) * y + z * s);
  m(2, 0) = static_cast<float>((t * x) * z - s * y);
  m(3, 0) = 0.0f;
  m(0, 1) = static_cast<float>((t * x) * y - s * z);
  m(1, 1) = static_cast<float>(c + (t * y) * y);
  m(2, 1) = static_cast<float>((t * y) * z + s * x);
  m(3, 1) = 0.0f;
  m(0, 2) = static_cast<float>((t * x) * z + s * y);
  m(1, 2) = static_cast<float>((t * y) * z - s * x);
  m(2, 2) = static_cast<float>(c + (t * z) * z);
  m(3, 2) = 0.0f;
  m(0, 3) = 0.0f;
  m(1, 3) = 0.0f;
  m(2, 3) = 0.0f;
  m(3, 3) = 1.0f;
  m_isGenerated = true;
  return m_mbMatrix;
}

void MatrixOpenGL::Multiply3x3(MatrixOpenGL& other, bool floatSums) {
  if (!m_isGenerated) GenerateMatrix();
  if (!other.m_isGenerated) other.GenerateMatrix();
  const MatrixBlock& o = other.m_mbMatrix;
  const MatrixBlock& r = m_mbMatrix;
  // All nine products are collected in p before any entry is written, so other may be *this
  // without reading half-updated entries.
  float p[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (floatSums) {
        // Volatile so that the optimiser cannot keep the sum in double
        // between terms (GCC 12's vectorizer does at -O3).
        volatile float sum = 0.0f;
        for (int k = 0; k < 3; ++k)
          sum = static_cast<float>(static_cast<double>(sum) +
                                   static_cast<double>(o(i, k)) * static_cast<double>(r(k, j)));
        p[i][j] = sum;
      } else {
        // This branch rounds once per entry, so its result can differ in the last bit from the
        // float-sum branch.
        const double sum = (static_cast<double>(r(0, j)) * o(i, 0) +
                            static_cast<double>(r(1, j)) * o(i, 1)) +
                           static_cast<double>(r(2, j)) * o(i, 2);
        p[i][j] = static_cast<float>(sum);
      }
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m_mbMatrix(i, j) = p[i][j];
}

// Entry (i, j) is the sum of o(i, k) times r(k, j), so the product is other times this. Row 3 and
// column 3 of m_mbMatrix are never written.
void MatrixOpenGL::MultiplyBy(MatrixOpenGL& other) { Multiply3x3(other, true); }

void MatrixOpenGL::MultiplyBy_Old(MatrixOpenGL& other) { Multiply3x3(other, false); }

MatrixBlock MatrixOpenGL::Transpose() {
  if (!m_isGenerated) GenerateMatrix();
  MatrixBlock t;
  // This is a full 4x4 transpose, so the translation column moves into row 3; m_mbMatrix itself is
  // left unchanged.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t(r, c) = m_mbMatrix(c, r);
  return t;
}

MatrixBlock MatrixOpenGL::UnitMatrix() const {
  MatrixBlock u;
  OpenGLModule::IdentityMatrix(u);
  return u;
}
