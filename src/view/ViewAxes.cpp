/*
 * Builds the rotation that looks along a model axis, and gives the three axes of a model to look
 * along: unit vectors, or a crystal cell's edges taken from its transform.
 */
#include "view/ViewAxes.h"

#include "platform/RuntimeException.h"

namespace view {

MatrixBlock AxisViewMatrix(const Vector& view, const Vector& reference) {
  using OpenGLModule::Crossproduct;
  using OpenGLModule::NormalizeVector;
  const Vector s = NormalizeVector(view);
  const Vector r = NormalizeVector(reference);
  const Vector f = NormalizeVector(Crossproduct(s, r));
  const Vector o = NormalizeVector(Crossproduct(f, s));
  MatrixBlock m;
  OpenGLModule::IdentityMatrix(m);
  // Writing o, f and s as rows maps the view axis onto eye z, towards the viewer; the translation
  // column stays zero.
  const Vector* rows[3] = {&o, &f, &s};
  for (int row = 0; row < 3; ++row) {
    m(row, 0) = static_cast<float>(rows[row]->X());
    m(row, 1) = static_cast<float>(rows[row]->Y());
    m(row, 2) = static_cast<float>(rows[row]->Z());
  }
  return m;
}

std::array<Vector, 3> ModelAxes(bool isCrystal, const Transform* trans) {
  if (!isCrystal) return {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
  if (trans == nullptr) throw NilObjectException("The model has no cell transform.");
  std::array<Vector, 3> axes;
  for (int j = 0; j < 3; ++j) axes[j] = Vector(trans->Change[0][j], trans->Change[1][j], trans->Change[2][j]);
  return axes;
}

}  // namespace view
