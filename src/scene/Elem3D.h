#pragma once
// One drawable element of the scene: in practice an atom sphere with a
// position, a radius, a colour (the myColor of its settings), a kind and a
// visibility flag.  The scene's sphere list (GroupElem3D) is itself an
// element.
//
// Position and settings are values inside the element, not separate
// objects: Position() and Setup() hand out references to them, so a caller
// that changes the returned object changes the element, and the setters
// copy values in without keeping their argument.
//
// The orientation, rotation, translation, origin, end and colour-vector
// members of an element are never created by this program: their getters
// give nullptr, and every operation that writes through one of them (or the
// copy constructor, which reads origin, end and colour) raises
// NilObjectException.  The pitch, roll and yaw angles are plain numbers.
#include "crystal/Element.h"
#include "geometry/Quaternion.h"
#include "geometry/Vector.h"

#include <cstdint>

class MatrixOpenGL;

// The kinds of element (Elem3D::Type).
namespace Elem3DType {
inline constexpr std::int32_t Disc = 0;    // a new element's kind
inline constexpr std::int32_t Sphere = 1;  // every element the scene builds, and its sphere list
inline constexpr std::int32_t Untranslated = 3;  // left at the origin and not drawn by the single-element path
}  // namespace Elem3DType

class Elem3D {
public:
  // Position (0, 0, 0), radius 1, scale 1, kind Disc, visible, and settings
  // with atomic number 0, colour black and size 0.
  Elem3D() = default;
  // The copy constructor: fresh values from other.  Raises
  // NilObjectException, since no element holds the origin, end and colour
  // vectors it copies.  Explicit, so elements are never copied by accident.
  explicit Elem3D(const Elem3D& other);
  Elem3D& operator=(const Elem3D&) = delete;

  // True when position, settings, scale, radius, kind and visibility are all
  // exactly equal (in that order); angles are not compared.
  bool Compare(const Elem3D& other) const;
  // Copies position, settings, scale, radius, kind and visibility of other
  // into this element's own values; nothing else.
  void Copy(const Elem3D& other);

  // Never-created members: nullptr.
  Vector* GetEnd() const { return nullptr; }
  Vector* GetOrigin() const { return nullptr; }
  MatrixOpenGL* Orien() const { return nullptr; }
  QuatOpenGL* Orientation() const { return nullptr; }
  MatrixOpenGL* Rotation() const { return nullptr; }
  Vector* Translation() const { return nullptr; }
  // Writes through a never-created member: NilObjectException.
  void Orien(const MatrixOpenGL& value);
  void Orientation(const QuatOpenGL& value);
  void Rotation(const MatrixOpenGL& value);
  void SetEnd(const Vector& v);
  void SetOrigin(const Vector& v);
  void Translate(double dx, double dy, double dz);
  void Translation(const Vector& value);

  std::int32_t GetVisibility() const { return m_visibility; }
  void SetVisibility(std::int32_t value) { m_visibility = value; }

  // The angle plus delta, truncated to whole degrees, then the remainder of
  // its division by 360 with the sign of the dividend (-370 gives -10).
  void IncreasePitch(double delta);
  void IncreaseRoll(double delta);
  void IncreaseYaw(double delta);
  double Pitch() const { return m_dPitch; }
  void Pitch(double value) { m_dPitch = value; }
  double Roll() const { return m_dRoll; }
  void Roll(double value) { m_dRoll = value; }
  double Yaw() const { return m_dYaw; }
  void Yaw(double value) { m_dYaw = value; }

  // The element's own position.
  Vector& Position() { return m_vecPos; }
  const Vector& Position() const { return m_vecPos; }
  // Copies x, then y, then z of value; value is not kept.
  void Position(const Vector& value);

  double Scale() const { return m_dScale; }
  void Scale(double value) { m_dScale = value; }
  // The element's own settings (only myColor is used, as the colour).
  Element& Setup() { return m_clSetup; }
  const Element& Setup() const { return m_clSetup; }
  // The sphere radius in length units.
  double Size() const { return m_dSize; }
  void Size(double value) { m_dSize = value; }
  std::int32_t Type() const { return m_iType; }
  void Type(std::int32_t value) { m_iType = value; }

  Element m_clSetup{};
  double m_dPitch = 0.0;
  double m_dRoll = 0.0;
  double m_dScale = 1.0;
  double m_dSize = 1.0;
  double m_dYaw = 0.0;
  std::int32_t m_iType = Elem3DType::Disc;
  Vector m_vecPos;
  // 1 drawn, 0 hidden; the mesh builders draw only elements at exactly 1.
  std::int32_t m_visibility = 1;
};
