/*
 * Gives the bodies of Elem3D's copy and compare operations, its angle updates and the writers of
 * members it never holds. The writers all go through NoMember, which raises NilObjectException
 * with the name of the member. Pitch, roll and yaw wrap through Wrapped. Copy and Compare work on
 * the same six values: position, settings, scale, radius, kind and visibility.
 */
#include "scene/Elem3D.h"

#include "platform/RuntimeException.h"

#include <cmath>

namespace {

// Marked noreturn, so each writer that calls it ends in the exception.
[[noreturn]] void NoMember(const char* member) {
  throw NilObjectException(std::string("The element has no ") + member + ".");
}

// (angle + delta) truncated to whole degrees, remainder by 360 with the
// sign of the dividend.
double Wrapped(double angle, double delta) { return std::fmod(std::trunc(angle + delta), 360.0); }

}  // namespace

// GetOrigin always returns nullptr, so this check throws on every copy.
Elem3D::Elem3D(const Elem3D& other) {
  // The origin is the first member the copy reads.
  if (other.GetOrigin() == nullptr) NoMember("origin vector");
}

bool Elem3D::Compare(const Elem3D& other) const {
  // The && chain stops at the first member that differs, and the angles are not compared.
  return m_vecPos.Compare(other.m_vecPos) && m_clSetup.Compare(other.m_clSetup) && m_dScale == other.m_dScale &&
         m_dSize == other.m_dSize && m_iType == other.m_iType && m_visibility == other.m_visibility;
}

void Elem3D::Copy(const Elem3D& other) {
  m_vecPos.Copy(other.m_vecPos);
  m_clSetup.Copy(other.m_clSetup);
  m_dScale = other.m_dScale;
  m_dSize = other.m_dSize;
  m_iType = other.m_iType;
  m_visibility = other.m_visibility;
}

// Each of these writers throws before it looks at its argument.
void Elem3D::Orien(const MatrixOpenGL&) { NoMember("orientation matrix"); }
void Elem3D::Orientation(const QuatOpenGL&) { NoMember("orientation quaternion"); }
void Elem3D::Rotation(const MatrixOpenGL&) { NoMember("rotation matrix"); }
void Elem3D::SetEnd(const Vector&) { NoMember("end vector"); }
void Elem3D::SetOrigin(const Vector&) { NoMember("origin vector"); }
void Elem3D::Translate(double, double, double) { NoMember("translation vector"); }
void Elem3D::Translation(const Vector&) { NoMember("translation vector"); }

// Example: a pitch of 350 plus a delta of 20.7 gives 370.7. That truncates to 370, and the
// remainder is 10.
void Elem3D::IncreasePitch(double delta) { m_dPitch = Wrapped(m_dPitch, delta); }
void Elem3D::IncreaseRoll(double delta) { m_dRoll = Wrapped(m_dRoll, delta); }
void Elem3D::IncreaseYaw(double delta) { m_dYaw = Wrapped(m_dYaw, delta); }

void Elem3D::Position(const Vector& value) {
  // The components are copied one by one, so value is never kept or aliased.
  m_vecPos.X(value.X());
  m_vecPos.Y(value.Y());
  m_vecPos.Z(value.Z());
}
