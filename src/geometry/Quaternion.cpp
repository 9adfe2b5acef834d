/*
 * Turns an angle in degrees and an axis into quaternion components, composes rotations by Hamilton
 * product and writes the matching rotation matrix. Each constructor stores the angle and axis,
 * then AAtoQuat derives W, I, J and K. Neither Multiply nor Copy refreshes the matrix, so
 * CalculateMatrix must run after them before GetMatrix reflects the new components.
 */
#include "geometry/Quaternion.h"

#include "util/Formatting.h"

#include <cmath>

QuatOpenGL::QuatOpenGL() { AAtoQuat(); }

QuatOpenGL::QuatOpenGL(double angle, double x, double y, double z) : m_dAngle(angle) {
  m_vecAxis.X(x);
  m_vecAxis.Y(y);
  m_vecAxis.Z(z);
  AAtoQuat();
}

QuatOpenGL::QuatOpenGL(double angle, const Vector& axis) : m_dAngle(angle) {
  m_vecAxis.Copy(axis);
  AAtoQuat();
}

void QuatOpenGL::AAtoQuat() {
  // The angle is narrowed to float before Rad converts it. The half angle gives W = cos(h), and
  // the vector part is sin(h) times the axis as stored.
  const double h = static_cast<double>(mSubRoutines::Rad(static_cast<float>(m_dAngle))) / 2.0;
  m_dW = std::cos(h);
  const double s = std::sin(h);
  m_dI = s * m_vecAxis.X();
  m_dJ = s * m_vecAxis.Y();
  m_dK = s * m_vecAxis.Z();
}

MatrixBlock& QuatOpenGL::CalculateMatrix() {
  const double W = m_dW, I = m_dI, J = m_dJ, K = m_dK;
  MatrixBlock& m = m_mbMatrix;
  // Entries are written column-major through m(row, col); they form a pure rotation only for a
  // unit quaternion.
  m(0, 0) = static_cast<float>(1.0 - 2.0 * (J * J + K * K));
  m(1, 0) = static_cast<float>(2.0 * (I * J + K * W));
  m(2, 0) = static_cast<float>(2.0 * (I * K - J * W));
  m(3, 0) = 0.0f;
  m(0, 1) = static_cast<float>(2.0 * (I * J - K * W));
  m(1, 1) = static_cast<float>(1.0 - 2.0 * (I * I + K * K));
  m(2, 1) = static_cast<float>(2.0 * (J * K + I * W));
  m(3, 1) = 0.0f;
  m(0, 2) = static_cast<float>(2.0 * (I * K + J * W));
  m(1, 2) = static_cast<float>(2.0 * (J * K - I * W));
  m(2, 2) = static_cast<float>(1.0 - 2.0 * (I * I + J * J));
  m(3, 2) = 0.0f;
  m(0, 3) = 0.0f;
  m(1, 3) = 0.0f;
  m(2, 3) = 0.0f;
  m(3, 3) = 1.0f;
  return m_mbMatrix;
}

bool QuatOpenGL::Compare(const QuatOpenGL& other) const {
  return m_dI == other.m_dI && m_dK == other.m_dK && m_dJ == other.m_dJ &&
         m_dW == other.m_dW;
}

void QuatOpenGL::Copy(const QuatOpenGL& source) {
  m_dI = source.m_dI;
  m_dK = source.m_dK;
  m_dJ = source.m_dJ;
  m_dW = source.m_dW;
}

void QuatOpenGL::Multiply(const QuatOpenGL& other) {
  const double aW = m_dW, aI = m_dI, aJ = m_dJ, aK = m_dK;
  const double bW = other.m_dW, bI = other.m_dI, bJ = other.m_dJ, bK = other.m_dK;
  // All eight inputs are copied first, so other may alias *this. For example, squaring (0; 0, 0,
  // 1) gives (-1; 0, 0, 0).
  m_dW = ((bW * aW - bI * aI) - bJ * aJ) - bK * aK;
  m_dI = ((bI * aW + bW * aI) + bK * aJ) - bJ * aK;
  m_dJ = ((bJ * aW + bW * aJ) + bI * aK) - bK * aI;
  m_dK = ((bK * aW + bW * aK) + bJ * aI) - bI * aJ;
}
