/*
 * Builds and sizes the sphere lists of the scene. Elem3DBlock hands out elements from one raw
 * allocation using placement new. Elem3DStorage pairs the slot pointers with the shared blocks
 * that own the elements, and Fill fills every empty slot from a single block. GroupElem3D keeps
 * the count, capacity and visible count over that storage. SetElemSizeByThread gives the storage
 * to SetElemSizeThread, which fills it inside RunItemLoop, and then copies the count and capacity
 * back.
 */
#include "scene/GroupElem3D.h"

#include "platform/Memory.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "scene/WorkerLoop.h"

#include <algorithm>
#include <new>
#include <string>

// --- Elem3DBlock -------------------------------------------------------------

Elem3DBlock::Elem3DBlock(std::size_t capacity)
    : m_data(static_cast<Elem3D*>(::operator new(capacity * sizeof(Elem3D), std::align_val_t{alignof(Elem3D)}))),
      m_capacity(capacity) {
  // A large block is filled at once: fewer, larger pages fault in faster.
  platform::AdviseLargeBlock(m_data, capacity * sizeof(Elem3D));
}

Elem3DBlock::~Elem3DBlock() {
  // Only the first m_size elements were built by Emplace, so only those are destroyed. The memory
  // is then freed with the same alignment it was allocated with.
  for (std::size_t k = 0; k < m_size; ++k) m_data[k].~Elem3D();
  ::operator delete(m_data, std::align_val_t{alignof(Elem3D)});
}

Elem3D* Elem3DBlock::Emplace() {
  if (m_size >= m_capacity) throw OutOfBoundsException("The element block is full.");
  // Placement new builds the element in the next free place, and m_size counts it so that the
  // destructor sees it.
  return new (m_data + m_size++) Elem3D();
}

// --- Elem3DStorage -----------------------------------------------------------

Elem3DBlock* Elem3DStorage::NewBlockFor(std::int64_t lastIndex) {
  const auto end = elems.begin() + static_cast<std::ptrdiff_t>(lastIndex + 1);
  // Requires elems to hold at least lastIndex + 1 slots; Fill resizes it to the capacity first.
  // With slots {e, null, e, null} and lastIndex 3 the block gets room for 2.
  const auto empty = static_cast<std::size_t>(std::count(elems.begin(), end, nullptr));
  // With no empty slot Fill never calls Emplace, so the null block is never used.
  if (empty == 0) return nullptr;
  blocks.push_back(std::make_shared<Elem3DBlock>(empty));
  return blocks.back().get();
}

// --- GroupElem3D -------------------------------------------------------------

GroupElem3D::GroupElem3D(const GroupElem3D& other) : Elem3D() {
  m_aElems.elems.resize(static_cast<std::size_t>(other.GetSize() + 1), nullptr);
}

GroupElem3D::GroupElem3D(std::int64_t n) {
  m_dScale = 0.0;
  m_dSize = 0.0;
  m_visibility = 0;
  m_aElems.elems.resize(static_cast<std::size_t>(n + 1), nullptr);
}

void GroupElem3D::Append(const Elem3D& e) {
  ++m_iSize;
  m_aElems.elems.resize(static_cast<std::size_t>(m_iSize), nullptr);
  // Each single append makes a block of one element, so the element lives as long as this list's
  // blocks.
  m_aElems.blocks.push_back(std::make_shared<Elem3DBlock>(1));
  Elem3D* made = m_aElems.blocks.back()->Emplace();
  m_aElems.elems.back() = made;
  made->Copy(e);
}

void GroupElem3D::Append(const GroupElem3D& other) {
  const std::int64_t count = other.GetSize();
  const std::int64_t visible = other.GetVisibleSize();
  // Negative counts are clamped to 0 before the reserve.
  m_aElems.elems.reserve(m_aElems.elems.size() + static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  for (std::int64_t i = 0; i < count; ++i) m_aElems.elems.push_back(other.GetElem(i));
  if (&other != this) {
    auto& blocks = m_aElems.blocks;
    blocks.insert(blocks.end(), other.m_aElems.blocks.begin(), other.m_aElems.blocks.end());
    // The blocks are sorted by pointer value so that unique can drop the blocks both lists already
    // shared. Each block is then kept alive once.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  }
  m_iSize += count;
  m_VisibleSize += visible;
}

bool GroupElem3D::Compare(const GroupElem3D& other) const {
  if (m_iSize != other.m_iSize) return false;
  for (std::int64_t i = 0; i < m_iSize; ++i)
    if (!ElemAt(i).Compare(other.ElemAt(i))) return false;
  return true;
}

void GroupElem3D::CopyElem(std::int64_t i, const Elem3D& e) { ElemAt(i).Copy(e); }

Elem3D* GroupElem3D::GetElem(std::int64_t i) const {
  if (i < 0 || i >= GetStorageSize())
    throw OutOfBoundsException("Element index " + std::to_string(i) + " is outside the list.");
  return m_aElems.elems[static_cast<std::size_t>(i)];
}

Elem3D& GroupElem3D::ElemAt(std::int64_t i) const {
  Elem3D* e = GetElem(i);
  if (e == nullptr) throw NilObjectException("Element slot " + std::to_string(i) + " is empty.");
  return *e;
}

void GroupElem3D::Reset() {
  m_aElems.elems.clear();
  m_aElems.blocks.clear();
  m_iSize = 0;
}

void GroupElem3D::SetElemSize(std::int64_t lastIndex) {
  if (lastIndex < -1) throw OutOfBoundsException("A list cannot be sized below no element.");
  m_iSize_max = std::max(m_iSize_max, lastIndex + 1);
  // The callback always returns true, so Fill runs to lastIndex without stopping.
  m_aElems.Fill(m_iSize_max, lastIndex, [](std::int64_t) { return true; });
  m_iSize = lastIndex + 1;
}

bool GroupElem3D::SetElemSizeByThread(platform::Window* parent, std::int64_t lastIndex) {
  if (lastIndex < -1) throw OutOfBoundsException("A list cannot be sized below no element.");
  SetElemSizeThread worker;
  worker.size = lastIndex;
  // The worker works on copies of the count and capacity and on a pointer to the real storage, so
  // the slots change in place.
  worker.m_iSize = m_iSize;
  worker.m_iSize_max = m_iSize_max;
  worker.m_aElems = &m_aElems;
  const bool canceled = scene::RunWorker(parent, "Set Element Size", worker);
  // The count and capacity are copied back even after a cancel, so they show the requested size
  // while some slots may still be empty.
  m_iSize = worker.m_iSize;
  m_iSize_max = worker.m_iSize_max;
  return canceled;
}

// --- SetElemSizeThread -------------------------------------------------------

bool SetElemSizeThread::IsCanceled() const { return ProgressWindow != nullptr && ProgressWindow->Canceled(); }

void SetElemSizeThread::Event_Run() {
  if (m_aElems == nullptr) throw NilObjectException("The sizing has no list storage.");
  m_iSize_max = std::max(m_iSize_max, size + 1);
  // The count is set before filling, so a cancel leaves a count that covers slots that were not
  // filled.
  m_iSize = size + 1;
  // RunItemLoop gives Fill the per-slot step, which reports progress and polls Cancel. A false
  // step stops the fill.
  scene::RunItemLoop(*this, size, [this](auto&& step) { return m_aElems->Fill(m_iSize_max, size, step); });
}
