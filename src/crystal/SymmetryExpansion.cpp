#include "crystal/SymmetryExpansion.h"

#include "platform/Memory.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

namespace symexpansion {
namespace {

// Fractional coordinates x, y, z in single precision.
using Position = std::array<float, 3>;

// The grid of ImageSet: kCells cells along each axis.  A candidate is
// compared with the positions kept in the cells that its tolerance box
// touches (one or two along each axis, two in about a quarter of the
// cases).  A cell holds at most 8 positions along each axis that are not
// one atom, so a test looks at no more than 8 cells of 512 positions.
constexpr int kCellBits = 7;
constexpr std::uint32_t kCells = 1u << kCellBits;
constexpr std::uint32_t kCellMask = kCells - 1;
// The cells searched reach a little beyond the tolerance, so that no
// rounding of the bounds can leave out a neighbour.
constexpr double kReachInCells = kSameSiteTolerance * 1.01 * kCells;

// Candidates (images tested) in one chunk of source atoms, the unit of work
// handed to a thread, and at most in all the chunks worked out ahead of the
// commits (a chunk holds one source atom at least, whatever its count).
constexpr std::size_t kChunkCandidates = 4096;
constexpr std::size_t kAheadCandidates = std::size_t{1} << 22;
// Within one source atom, the stop check comes after this many operations.
constexpr std::size_t kOperationsPerCheck = 2048;
// While the images of one source atom are appended, the cancel check comes
// after this many images.
constexpr std::size_t kImagesPerCheck = 65536;
// Above this many atoms the array grows on its own rather than reserving the
// worst case at once.
constexpr std::size_t kMaxReserve = std::size_t{1} << 23;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

double Reduced(double d) {
  d = std::fabs(d);
  if (d > 1.0) d -= std::floor(d);
  return std::min(d, 1.0 - d);
}

}  // namespace

float WrapIntoCell(float v, double exact) {
  // A coordinate meant to lie exactly the tolerance from a face (0.501 + 1/2,
  // 1.001) may come out of the arithmetic a few units of rounding nearer to
  // it; it stays, as does one exactly the tolerance away.
  constexpr double kNearFace = kSameSiteTolerance - 1e-9;
  const float f = mSubRoutines::ONE(v);
  const double d = exact - std::floor(exact);
  return d < kNearFace || 1.0 - d < kNearFace ? 0.0f : f;
}

float WrapIntoCell(double v) { return WrapIntoCell(static_cast<float>(v), v); }

bool SameSite(double ax, double ay, double az, double bx, double by, double bz) {
  return Reduced(ax - bx) < kSameSiteTolerance && Reduced(ay - by) < kSameSiteTolerance &&
         Reduced(az - bz) < kSameSiteTolerance;
}

namespace {

// Output coordinate (four values: x, y, z coefficients, translation) on the
// input coordinates c, accumulated in single precision term by term, then
// wrapped; whether it lies on a face is decided by the same sum in double
// precision, which is also left in `exact`.
inline float Apply(const float* row, const double* c, double& exact) {
  float acc = row[3];
  exact = row[3];
  for (int k = 0; k < 3; ++k) {
    acc = static_cast<float>(c[k] * static_cast<double>(row[k]) + static_cast<double>(acc));
    exact += c[k] * static_cast<double>(row[k]);
  }
  return WrapIntoCell(acc, exact);
}

std::uint32_t Key(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return ((x & kCellMask) << (2 * kCellBits)) | ((y & kCellMask) << kCellBits) | (z & kCellMask);
}

// The positions of the images of one source atom kept so far, found through
// a hash of a coarse grid of the cell, so that the test of one candidate
// looks at a bounded number of kept positions whatever their count.
// Positions have coordinates in [0, 1) (as WrapIntoCell gives); any other
// position (one that is not a number) is one atom with none other.
class ImageSet {
public:
  // Forgets every position and makes room for `count` more: Add may then be
  // called up to `count` times.
  void Clear(std::size_t count);
  // Keeps p unless it is one atom with a position kept; true when kept.
  bool Add(const Position& p);

private:
  struct Slot {
    std::uint32_t stamp;  // the slot is in use when it equals m_stamp
    std::uint32_t key;    // the grid cell
    std::size_t head;     // its last position kept (an index into m_kept)
  };
  struct Kept {
    Position p;
    std::size_t next;  // the position kept before it in the same cell
  };
  std::size_t FindSlot(std::uint32_t key) const;

  std::vector<Slot> m_slots;  // open addressing; the size is a power of two
  int m_shift = 64;           // a hash's top bits index the slots
  std::uint32_t m_stamp = 0;
  std::vector<Kept> m_kept;   // positions 0 to m_count - 1 are kept
  std::size_t m_count = 0;
};

void ImageSet::Clear(std::size_t count) {
  const std::size_t size = std::bit_ceil(std::max<std::size_t>(64, 4 * count));
  if (m_slots.size() < size) {
    m_slots.assign(size, Slot{0, 0, kNone});
    m_shift = 64 - std::countr_zero(size);
    m_stamp = 0;
  }
  if (++m_stamp == 0) {  // the stamps went round: clear them
    for (Slot& s : m_slots) s.stamp = 0;
    m_stamp = 1;
  }
  if (m_kept.size() < count) m_kept.resize(count);
  m_count = 0;
}

std::size_t ImageSet::FindSlot(std::uint32_t key) const {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t s = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
  while (m_slots[s].stamp == m_stamp && m_slots[s].key != key) s = (s + 1) & mask;
  return s;
}

bool ImageSet::Add(const Position& p) {
  for (float v : p)
    if (!(v >= 0.0f && v < 1.0f)) return true;  // not a number: one atom with none other

  // The cells the tolerance box touches along each axis: from lo to hi, one
  // below 0 or one at kCells standing for the cell across the face.  The
  // bounds are above -1, so truncation after adding 1 is their floor.
  std::int64_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const double cell = static_cast<double>(p[a]) * kCells;
    lo[a] = static_cast<std::int64_t>(cell - kReachInCells + 1.0) - 1;
    hi[a] = static_cast<std::int64_t>(cell + kReachInCells);
  }
  for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
    for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
      for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
        const Slot& slot = m_slots[FindSlot(Key(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                                static_cast<std::uint32_t>(z)))];
        if (slot.stamp != m_stamp) continue;
        for (std::size_t k = slot.head; k != kNone; k = m_kept[k].next) {
          const Position& q = m_kept[k].p;
          if (SameSite(q[0], q[1], q[2], p[0], p[1], p[2])) return false;
        }
      }

  const std::uint32_t key = Key(static_cast<std::uint32_t>(p[0] * kCells), static_cast<std::uint32_t>(p[1] * kCells),
                                static_cast<std::uint32_t>(p[2] * kCells));
  Slot& slot = m_slots[FindSlot(key)];
  if (slot.stamp != m_stamp) slot = Slot{m_stamp, key, kNone};
  m_kept[m_count] = Kept{p, slot.head};
  slot.head = m_count++;
  return true;
}

// A source atom as read: its coordinates, and whether it is expanded.
struct Source {
  double c[3];
  bool expand;
};

// The results of one chunk of consecutive source atoms.  A slot is reused
// for chunk after chunk, so its arrays keep their room; each has cache lines
// of its own, since helpers fill neighbouring slots at the same time.
struct alignas(64) Chunk {
  // The index of the chunk whose results the slot holds, once they are
  // complete (-1 before the first).
  std::atomic<std::int64_t> ready{-1};
  // Source atoms worked out, counted from the chunk's first: fewer than the
  // chunk holds when the work was stopped.
  std::size_t done = 0;
  std::exception_ptr failure;
  std::vector<Position> moved;       // per source atom: its position moved by operation 0
  std::vector<std::size_t> counts;   // per source atom: images kept
  std::vector<Position> images;      // the images kept, source atom by source atom
};

class Expansion {
public:
  Expansion(const SymArray& sym, std::vector<Atom>& atoms, bool centro, const Hooks& hooks)
      : m_sym(sym), m_atoms(atoms), m_centro(centro), m_hooks(hooks), m_ops(sym.Count()),
        m_perSource(m_ops * (centro ? 2 : 1) - 1) {
    m_sources.reserve(atoms.size());
    for (const Atom& a : atoms) m_sources.push_back({{a.X, a.Y, a.Z}, a.Type >= 0});
    m_chunkSize = std::max<std::size_t>(1, kChunkCandidates / (m_perSource + 1));
    m_chunkCount = static_cast<std::int64_t>((m_sources.size() + m_chunkSize - 1) / m_chunkSize);
  }
  ~Expansion() { WaitForRoom(); }
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;

  bool Run() {
    Reserve();
    Helpers helpers(*this);
    helpers.Start();
    for (std::int64_t c = 0; c < m_chunkCount; ++c) {
      Chunk& chunk = WaitFor(c);
      if (chunk.failure) std::rethrow_exception(chunk.failure);
      if (!Commit(c, chunk)) return false;
      m_committed.store(c + 1);
      m_committed.notify_all();
    }
    return true;
  }

private:
  // The helper threads: started when the work fills more than one chunk,
  // stopped and joined when the expansion ends in any way.
  class Helpers {
  public:
    explicit Helpers(Expansion& e) : m_e(e) {}
    ~Helpers() {
      m_e.m_stop.store(true);
      m_e.m_committed.store(m_e.m_chunkCount);  // wakes the helpers waiting for room
      m_e.m_committed.notify_all();
      if (m_first.joinable()) m_first.join();
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    // One helper per core but the owner's and one more (left to the user
    // interface and the rest of the system: the owner's commits, not the
    // helpers, set the pace), at least one on two cores, at most one per
    // chunk.  Helpers (and the owner while it waits) work up to m_window
    // chunks ahead of the commits: four per helper, fewer when chunks are
    // huge.  The owner starts the first helper, and each starts the next, so
    // that starting them overlaps the work.
    void Start() {
      const std::int64_t cores = std::max<std::int64_t>(1, std::thread::hardware_concurrency());
      const auto chunkCandidates = static_cast<std::int64_t>(m_e.m_chunkSize * (m_e.m_perSource + 1));
      const std::int64_t spare = cores > 2 ? cores - 2 : cores - 1;
      const std::int64_t window = std::min(4 * spare, static_cast<std::int64_t>(kAheadCandidates) / chunkCandidates);
      const std::int64_t count = std::min({spare, m_e.m_chunkCount, window / 4 + 1});
      if (count < 1 || m_e.m_chunkCount < 2) return;  // the owner does the work itself
      m_e.m_window = std::max(window, count);
      m_e.m_slots = std::vector<Chunk>(static_cast<std::size_t>(m_e.m_window));
      m_first = Spawn(m_e, count - 1);
    }

  private:
    // A helper that starts `more` helpers after it, then works until the
    // chunks run out, and waits for the ones it started.  A thread that
    // cannot be started leaves the work to those that were.
    static std::thread Spawn(Expansion& e, std::int64_t more) {
      try {
        return std::thread([&e, more] {
          std::thread next = more > 0 ? Spawn(e, more - 1) : std::thread();
          e.Help();
          if (next.joinable()) next.join();
        });
      } catch (const std::system_error&) {
        return {};
      }
    }

    Expansion& m_e;
    std::thread m_first;
  };

  // At most this many images per source atom; reserve them when that is
  // reasonable, so the array is not moved while it grows.
  void Reserve() {
    if (m_perSource >= kMaxReserve / m_atoms.size()) return;
    const std::size_t worst = m_atoms.size() + m_atoms.size() * m_perSource;
    if (worst <= kMaxReserve && worst > m_atoms.capacity()) {
      m_atoms.reserve(worst);
      Atom* room = m_atoms.data() + m_atoms.size();
      const std::size_t bytes = (m_atoms.capacity() - m_atoms.size()) * sizeof(Atom);
      platform::AdviseLargeBlock(room, bytes);
      // The room is made present in memory on a thread of its own while the
      // images are appended from its front, so the appends seldom wait for
      // the system to clear a page.
      try {
        m_populate = std::thread([room, bytes] { platform::PopulateBlock(room, bytes); });
      } catch (const std::system_error&) {
        // No thread: the appends take the page faults themselves.
      }
    }
  }
  // Ends the thread that makes the room present; before the array can move.
  void WaitForRoom() {
    if (m_populate.joinable()) m_populate.join();
  }

  bool Canceled() const { return m_hooks.canceled && m_hooks.canceled(); }

  // A helper thread: claims chunks in order and works them out, keeping at
  // most m_window chunks ahead of the owner's commits.
  void Help() {
    ImageSet set;
    for (;;) {
      const std::int64_t c = m_next.fetch_add(1);
      if (c >= m_chunkCount) return;
      for (std::int64_t v = m_committed.load(); !m_stop.load() && c >= v + m_window; v = m_committed.load())
        m_committed.wait(v);
      if (m_stop.load()) return;
      Work(c, set);
    }
  }

  Chunk& Slot(std::int64_t c) { return m_slots[static_cast<std::size_t>(c % m_window)]; }

  // Works out chunk c into its slot and hands it to the owner.
  void Work(std::int64_t c, ImageSet& set) {
    Chunk& chunk = Slot(c);
    Compute(c, chunk, set);
    chunk.ready.store(c, std::memory_order_release);
    chunk.ready.notify_all();
  }

  // The owner's wait for chunk c.  Meanwhile it works out the next chunk
  // that no helper has claimed yet, within the window: chunk c itself when
  // it works alone or before the helpers are running, later ones while a
  // helper that the system has set aside holds chunk c.
  Chunk& WaitFor(std::int64_t c) {
    Chunk& chunk = Slot(c);
    for (;;) {
      const std::int64_t v = chunk.ready.load(std::memory_order_acquire);
      if (v == c) return chunk;
      const std::int64_t limit = std::min(m_chunkCount, c + m_window);
      std::int64_t d = m_next.load();
      while (d < limit && !m_next.compare_exchange_weak(d, d + 1)) {
      }
      if (d < limit)
        Work(d, m_set);
      else
        chunk.ready.wait(v);
    }
  }

  std::size_t ChunkFirst(std::int64_t c) const { return static_cast<std::size_t>(c) * m_chunkSize; }
  std::size_t ChunkEnd(std::int64_t c) const { return std::min(ChunkFirst(c) + m_chunkSize, m_sources.size()); }

  void Compute(std::int64_t c, Chunk& chunk, ImageSet& set) {
    chunk.done = 0;
    chunk.failure = nullptr;
    chunk.moved.clear();
    chunk.counts.clear();
    chunk.images.clear();
    try {
      for (std::size_t i = ChunkFirst(c); i < ChunkEnd(c) && !m_stop.load(std::memory_order_relaxed); ++i) {
        Position moved{};
        const std::size_t before = chunk.images.size();
        if (m_sources[i].expand && !ExpandSource(m_sources[i].c, set, moved, chunk.images)) {
          chunk.images.resize(before);
          return;
        }
        chunk.moved.push_back(moved);
        chunk.counts.push_back(chunk.images.size() - before);
        ++chunk.done;
      }
    } catch (...) {
      chunk.failure = std::current_exception();
    }
  }

  // One source atom on the input coordinates c: its position moved by
  // operation 0 and, appended to `images`, the images kept.  False when the
  // work was stopped before the end.
  bool ExpandSource(const double (&c)[3], ImageSet& set, Position& moved, std::vector<Position>& images) {
    double exact[3];
    for (int f = 0; f < 3; ++f) moved[f] = Apply(m_sym.Row(f, 0), c, exact[f]);
    set.Clear(m_perSource + 1);
    set.Add(moved);

    Position d;
    const auto offer = [&set, &images, &d] {
      if (set.Add(d)) images.push_back(d);
    };
    if (m_centro) {  // the inversion of the source atom as read
      for (int f = 0; f < 3; ++f) d[f] = WrapIntoCell(-c[f]);
      offer();
    }
    for (std::size_t g = 1; g < m_ops; ++g) {
      for (int f = 0; f < 3; ++f) d[f] = Apply(m_sym.Row(f, g), c, exact[f]);
      offer();
      if (m_centro) {  // the inversion of the image just made
        for (int f = 0; f < 3; ++f) d[f] = WrapIntoCell(-d[f], -exact[f]);
        offer();
      }
      if (g % kOperationsPerCheck == 0 && (m_stop.load(std::memory_order_relaxed) || Canceled())) return false;
    }
    return true;
  }

  // Moves the chunk's source atoms and appends their images, source atom by
  // source atom, asking afterSource after each.  False when the expansion
  // stops here.
  bool Commit(std::int64_t c, const Chunk& chunk) {
    const Position* image = chunk.images.data();
    const std::size_t first = ChunkFirst(c);
    for (std::size_t k = 0; k < chunk.done; ++k) {
      const std::size_t i = first + k;
      if (m_sources[i].expand) {
        if (!Append(i, image, chunk.counts[k])) return false;
        image += chunk.counts[k];
        Atom& a = m_atoms[i];
        a.X = chunk.moved[k][0];
        a.Y = chunk.moved[k][1];
        a.Z = chunk.moved[k][2];
      }
      if (m_hooks.afterSource && !m_hooks.afterSource(static_cast<std::int64_t>(i))) return false;
    }
    return chunk.done == ChunkEnd(c) - first;
  }

  // Appends `count` images of source atom i.  A cancel seen meanwhile takes
  // them away again and gives false.
  bool Append(std::size_t i, const Position* image, std::size_t count) {
    const std::size_t before = m_atoms.size();
    if (m_atoms.capacity() - before < count) {
      WaitForRoom();
      m_atoms.reserve(std::max(before + count, 2 * m_atoms.capacity()));
    }
    const Atom& source = m_atoms[i];
    for (std::size_t j = 0; j < count; ++j, ++image) {
      if (j % kImagesPerCheck == kImagesPerCheck - 1 && Canceled()) {
        m_atoms.erase(m_atoms.begin() + static_cast<std::ptrdiff_t>(before), m_atoms.end());
        return false;
      }
      Atom& a = m_atoms.emplace_back();
      a.Name = source.Name;
      a.Type = source.Type;
      a.X = (*image)[0];
      a.Y = (*image)[1];
      a.Z = (*image)[2];
    }
    return true;
  }

  const SymArray& m_sym;
  std::vector<Atom>& m_atoms;
  const bool m_centro;
  const Hooks& m_hooks;
  const std::size_t m_ops;
  const std::size_t m_perSource;  // candidates per source atom
  std::vector<Source> m_sources;
  std::size_t m_chunkSize = 1;    // source atoms per chunk
  std::int64_t m_chunkCount = 0;

  std::vector<Chunk> m_slots = std::vector<Chunk>(1);  // chunk c's results are in slot c % m_window
  std::int64_t m_window = 1;
  ImageSet m_set;                 // the owner's
  std::atomic<std::int64_t> m_next{0};       // the next chunk to claim
  std::atomic<std::int64_t> m_committed{0};  // chunks committed
  std::atomic<bool> m_stop{false};
  std::thread m_populate;
};

}  // namespace

bool Expand(const SymArray& sym, std::vector<Atom>& atoms, bool centro, const Hooks& hooks) {
  if (atoms.empty()) return true;
  if (sym.Empty()) throw OutOfBoundsException("The symmetry operations have not been read.");
  return Expansion(sym, atoms, centro, hooks).Run();
}

}  // namespace symexpansion
