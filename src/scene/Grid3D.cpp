/*
 * Gives Grid3D's compare and copy and the list operations of GroupGrid3D. A list holds shared_ptr
 * slots, so a segment object can be in several lists at once. GetGrid checks an index against the
 * storage, and GridAt then refuses an empty slot. Compare and CopyGrid go through GridAt, so they
 * throw on empty slots where GetGrid would return nullptr.
 */
#include "scene/Grid3D.h"

#include "platform/RuntimeException.h"

#include <algorithm>
#include <string>

bool Grid3D::Compare(const Grid3D& other) const {
  return m_vecOri.Compare(other.m_vecOri) && m_vecEnd.Compare(other.m_vecEnd) && m_color.Compare(other.m_color) &&
         m_visibility == other.m_visibility;
}

void Grid3D::Copy(const Grid3D& other) {
  m_vecOri.Copy(other.m_vecOri);
  m_vecEnd.Copy(other.m_vecEnd);
  m_color.Copy(other.m_color);
  m_visibility = other.m_visibility;
}

GroupGrid3D::GroupGrid3D(const GroupGrid3D& other) : Grid3D() {
  // Only the size of other is read: count + 1 slots, all nullptr.
  m_aGrids.resize(static_cast<std::size_t>(other.GetSize() + 1));
}

GroupGrid3D::GroupGrid3D(std::int64_t lastIndex) {
  m_visibility = 0;
  m_aGrids.resize(static_cast<std::size_t>(lastIndex + 1));
}

void GroupGrid3D::Append(const Grid3D& g) {
  ++m_iSize;
  // Setting the storage to exactly the new count makes back() the slot at index count - 1, which
  // then gets a fresh segment.
  m_aGrids.resize(static_cast<std::size_t>(m_iSize));
  m_aGrids.back() = std::make_shared<Grid3D>();
  m_aGrids.back()->Copy(g);
}

void GroupGrid3D::Append(const GroupGrid3D& other) {
  const std::int64_t count = other.GetSize();
  const std::int64_t visible = other.GetVisibleSize();
  for (std::int64_t i = 0; i < count; ++i) {
    other.GetGrid(i);  // checks the index
    // The segment pointer itself is shared, not copied, so a change through either list shows in
    // both.
    m_aGrids.push_back(other.m_aGrids[static_cast<std::size_t>(i)]);
  }
  m_iSize += count;
  m_VisibleSize += visible;
}

bool GroupGrid3D::Compare(const GroupGrid3D& other) const {
  if (m_iSize != other.m_iSize) return false;
  // GridAt throws NilObjectException if either list has an empty slot within the count.
  for (std::int64_t i = 0; i < m_iSize; ++i)
    if (!GridAt(i).Compare(other.GridAt(i))) return false;
  return true;
}

void GroupGrid3D::CopyGrid(std::int64_t i, const Grid3D& g) { GridAt(i).Copy(g); }

Grid3D* GroupGrid3D::GetGrid(std::int64_t i) const {
  if (i < 0 || i >= GetStorageSize())
    throw OutOfBoundsException("Segment index " + std::to_string(i) + " is outside the list.");
  return m_aGrids[static_cast<std::size_t>(i)].get();
}

Grid3D& GroupGrid3D::GridAt(std::int64_t i) const {
  Grid3D* g = GetGrid(i);
  if (g == nullptr) throw NilObjectException("Segment slot " + std::to_string(i) + " is empty.");
  return *g;
}

void GroupGrid3D::Reset() {
  m_aGrids.clear();
  m_iSize = 0;
}

void GroupGrid3D::SetGridSize(std::int64_t lastIndex) {
  if (lastIndex < -1) throw OutOfBoundsException("A list cannot be sized below no segment.");
  // The capacity never shrinks: a capacity of 10 with lastIndex 4 keeps the storage at 10 slots
  // and sets the count to 5.
  m_iSize_max = std::max(m_iSize_max, lastIndex + 1);
  m_aGrids.resize(static_cast<std::size_t>(m_iSize_max));
  for (std::int64_t i = 0; i <= lastIndex; ++i) {
    auto& slot = m_aGrids[static_cast<std::size_t>(i)];
    // Segments that are already there stay, so other lists that share them keep seeing the same
    // objects.
    if (!slot) slot = std::make_shared<Grid3D>();
  }
  // A lastIndex of -1 gives a count of 0 and creates no segments.
  m_iSize = lastIndex + 1;
}
