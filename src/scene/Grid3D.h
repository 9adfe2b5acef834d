#pragma once
// One coloured line segment of the scene (Grid3D) and the growable list of
// segments (GroupGrid3D).  A scene keeps the twelve edges of its unit cell or
// bounding box in a list; the window merges it into its own list and the
// renderer into its list by sharing the segment objects, so recolouring or
// hiding a segment through any list changes it in all.
//
// A list keeps a count (slots 0 to count - 1 are the list), a capacity that
// only SetGridSize raises, and a visible count.  Indexes are checked against
// the storage: one outside it raises OutOfBoundsException; slots from the
// count to the end of the storage give what they hold (a leftover segment or
// nullptr).
#include "geometry/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class Grid3D {
public:
  // Origin, end and colour (0, 0, 0), visible.
  Grid3D() = default;
  // A deep copy of other.
  explicit Grid3D(const Grid3D& other) = default;
  Grid3D& operator=(const Grid3D&) = delete;

  // True when origin, end and colour are exactly equal component by
  // component and the visibilities are equal.
  bool Compare(const Grid3D& other) const;
  // Takes other's origin, end, colour and visibility into this segment.
  void Copy(const Grid3D& other);
  // The segment's own vectors.
  Vector& GetEnd() { return m_vecEnd; }
  const Vector& GetEnd() const { return m_vecEnd; }
  Vector& GetOrigin() { return m_vecOri; }
  const Vector& GetOrigin() const { return m_vecOri; }
  std::int32_t GetVisibility() const { return m_visibility; }
  // Copy the argument's x, y, z in; the argument is not kept.
  void SetEnd(const Vector& v) { m_vecEnd.Copy(v); }
  void SetOrigin(const Vector& v) { m_vecOri.Copy(v); }
  void SetVisibility(std::int32_t value) { m_visibility = value; }

  // Red, green, blue, each 0 to 1.
  Vector m_color;
  Vector m_vecEnd;
  Vector m_vecOri;
  // 1 drawn; any other value not drawn.
  std::int32_t m_visibility = 1;
};

class GroupGrid3D : public Grid3D {
public:
  // Count, capacity and visible count 0, no storage.
  GroupGrid3D() = default;
  // Storage of other's count + 1 empty slots; nothing of other is taken.
  explicit GroupGrid3D(const GroupGrid3D& other);
  // Storage of lastIndex + 1 empty slots; the list's own segment is
  // invisible (visibility 0).
  explicit GroupGrid3D(std::int64_t lastIndex);

  using Grid3D::Compare;
  // Appends a new segment holding a copy of g (g stays the caller's); the
  // storage becomes exactly count slots.
  void Append(const Grid3D& g);
  // Appends other's segments themselves behind the whole storage; the count
  // grows by other's count and the visible count by other's visible count.
  void Append(const GroupGrid3D& other);
  // False when the counts differ; else true when every segment compares
  // equal to other's at the same index.
  bool Compare(const GroupGrid3D& other) const;
  // The segment at index i copies g.  NilObjectException for an empty slot.
  void CopyGrid(std::int64_t i, const Grid3D& g);
  // The segment at index i itself; nullptr for an empty slot.
  Grid3D* GetGrid(std::int64_t i) const;
  std::int64_t GetSize() const { return m_iSize; }
  std::int64_t GetVisibleSize() const { return m_VisibleSize; }
  std::int64_t GetStorageSize() const { return static_cast<std::int64_t>(m_aGrids.size()); }
  // Drops every slot and sets the count to 0; capacity and visible count
  // stay.  Segments shared with other lists live on there.
  void Reset();
  // Sizes the list to lastIndex + 1 segments: the capacity grows to at
  // least that, the storage becomes exactly the capacity, empty slots up to
  // lastIndex get new segments, present ones keep theirs.
  void SetGridSize(std::int64_t lastIndex);
  // Count := n; no slot is made or dropped.
  void SetSize(std::int64_t n) { m_iSize = n; }
  // Visible count := lastIndex + 1.
  void SetVisibleSize(std::int64_t lastIndex) { m_VisibleSize = lastIndex + 1; }

private:
  Grid3D& GridAt(std::int64_t i) const;

  std::vector<std::shared_ptr<Grid3D>> m_aGrids;
  std::int64_t m_iSize = 0;
  std::int64_t m_iSize_max = 0;
  std::int64_t m_VisibleSize = 0;
};
