#pragma once
// The growable list of sphere elements that the scene builds and the
// renderer draws, and the worker that sizes it behind the progress sheet
// "Set Element Size".
//
// A list keeps a count (slots 0 to count - 1 are its content), a capacity
// that only grows, and a visible count that its users set.  Sizing keeps
// every element already present and makes elements only for empty slots,
// so rebuilding a scene's spheres reuses them.  Lists share elements:
// GetElem hands out the element itself and Append of a list takes the other
// list's elements, not copies, so the scene's list, the window's merged
// list and the renderer's list hold the same elements.
//
// Elements are made in blocks (one per sizing, not one allocation per
// element) and never move; a list keeps alive the blocks of every element
// it holds, so an element lives as long as any list holding it.
//
// Indexes are checked against the storage: an index outside it raises
// OutOfBoundsException.  Slots from the count up to the end of the storage
// give what they hold (a leftover element or nullptr).
#include "scene/Elem3D.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ProgressWindow {
class ProgressWindow;
}
namespace platform {
class Window;
}

// Elements made together; they stay at their addresses until the block goes.
class Elem3DBlock {
public:
  // Room for `capacity` elements, none made yet.
  explicit Elem3DBlock(std::size_t capacity);
  ~Elem3DBlock();
  Elem3DBlock(const Elem3DBlock&) = delete;
  Elem3DBlock& operator=(const Elem3DBlock&) = delete;

  // Makes the next default element (the block must have room).
  Elem3D* Emplace();

private:
  Elem3D* m_data;
  std::size_t m_capacity;
  std::size_t m_size = 0;
};

// A list's slots, `elems` (nullptr for an empty slot) and the blocks that own the
// elements in them.
struct Elem3DStorage {
  std::vector<Elem3D*> elems;
  std::vector<std::shared_ptr<Elem3DBlock>> blocks;

  // Resizes the slots to `capacity` (new slots empty) and puts a new element
  // into every empty slot from 0 to lastIndex, in ascending order, calling
  // afterSlot(i) after each slot; stops when it returns false.  The result
  // is false when it stopped.
  template <class AfterSlot>
  bool Fill(std::int64_t capacity, std::int64_t lastIndex, AfterSlot&& afterSlot);

private:
  // A block with room for the empty slots among 0 to lastIndex (nullptr
  // when there are none).
  Elem3DBlock* NewBlockFor(std::int64_t lastIndex);
};

class GroupElem3D : public Elem3D {
public:
  // Count, capacity and visible count 0, no storage.
  GroupElem3D() = default;
  // Storage of other's count + 1 empty slots; nothing of other is taken.
  explicit GroupElem3D(const GroupElem3D& other);
  // Storage of n + 1 empty slots; the list's own element values are zero
  // (scale, radius and visibility 0).
  explicit GroupElem3D(std::int64_t n);
  GroupElem3D& operator=(const GroupElem3D&) = delete;

  using Elem3D::Compare;
  // Appends a new element holding a copy of e (e stays the caller's); the
  // storage becomes exactly count slots; the capacity does not change.
  void Append(const Elem3D& e);
  // Appends other's elements themselves behind the whole storage; the count
  // grows by other's count and the visible count by other's visible count.
  void Append(const GroupElem3D& other);
  // False when the counts differ; else true when every element compares
  // equal to other's at the same index.
  bool Compare(const GroupElem3D& other) const;
  // Copies e into the element in slot i (the element object stays).
  // NilObjectException for an empty slot.
  void CopyElem(std::int64_t i, const Elem3D& e);
  // The element in slot i itself; nullptr for an empty slot.
  Elem3D* GetElem(std::int64_t i) const;
  std::int64_t GetSize() const { return m_iSize; }
  std::int64_t GetVisibleSize() const { return m_VisibleSize; }
  // The capacity reached by sizing, and the number of stored slots.
  std::int64_t GetCapacity() const { return m_iSize_max; }
  std::int64_t GetStorageSize() const { return static_cast<std::int64_t>(m_aElems.elems.size()); }
  // Empties the storage and sets the count to 0; capacity and visible count
  // stay.  Elements shared with other lists live on there.
  void Reset();
  // Sizes the list to lastIndex + 1 elements (lastIndex >= -1): the capacity
  // grows to at least that, the storage becomes exactly the capacity, empty
  // slots up to lastIndex get new elements.
  void SetElemSize(std::int64_t lastIndex);
  // The same on a worker thread behind the sheet "Set Element Size" over
  // `parent`.  True when the user cancelled: the list must then be sized
  // again before its elements are used.
  bool SetElemSizeByThread(platform::Window* parent, std::int64_t lastIndex);
  // Count := n; nothing else changes.
  void SetSize(std::int64_t n) { m_iSize = n; }
  // Visible count := lastIndex + 1.
  void SetVisibleSize(std::int64_t lastIndex) { m_VisibleSize = lastIndex + 1; }

private:
  // The element in slot i, which must be present.
  Elem3D& ElemAt(std::int64_t i) const;

  Elem3DStorage m_aElems;
  std::int64_t m_iSize = 0;
  std::int64_t m_iSize_max = 0;
  std::int64_t m_VisibleSize = 0;
};

// The worker of SetElemSizeByThread.  The owner hands it the list's storage
// and its count and capacity, and copies count and capacity back after the
// sheet has closed.  It reports after every 1000th slot at most once per
// 0.2 s (fraction: index / size) and polls the sheet's Cancel after every
// slot.
class SetElemSizeThread {
public:
  // Sizes the storage to lastIndex `size`; Finished only when it ran to the
  // end.  Ends with the sheet's Finish.
  void Event_Run();
  // The sheet's Canceled; false without a sheet.
  bool IsCanceled() const;

  bool Finished = false;
  Elem3DStorage* m_aElems = nullptr;
  std::int64_t m_iSize = 0;
  std::int64_t m_iSize_max = 0;
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;
  double pStartTicks = 0.0;
  double pTicks = 0.0;
  // The last index to fill.
  std::int64_t size = -1;
};

// --- template implementation -------------------------------------------------

template <class AfterSlot>
bool Elem3DStorage::Fill(std::int64_t capacity, std::int64_t lastIndex, AfterSlot&& afterSlot) {
  elems.resize(static_cast<std::size_t>(capacity), nullptr);
  Elem3DBlock* block = NewBlockFor(lastIndex);
  for (std::int64_t i = 0; i <= lastIndex; ++i) {
    Elem3D*& slot = elems[static_cast<std::size_t>(i)];
    if (slot == nullptr) slot = block->Emplace();
    if (!afterSlot(i)) return false;
  }
  return true;
}
