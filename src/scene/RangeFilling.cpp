// The display-range filling of a crystal: every copy of the cell's atoms,
// shifted by whole cell vectors, that falls inside the display range (cell
// units, both ends inclusive), moved so that the centre of the range is the
// origin.  Coordinates are used as they are (not reduced into 0 to 1) and no
// duplicate is removed.  The render atoms come in the order source atom,
// then a, b and c translation, each ascending.
#include "import/AtomArray.h"
#include "platform/MsgBox.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "scene/ModelOpenGL.h"
#include "scene/RangeCount.h"
#include "scene/RangeMemory.h"
#include "scene/SceneWorkers.h"
#include "scene/WorkerLoop.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The whole cell translations tried along one axis: floor(min) to
// floor(max), each floor held as a float; none for a swapped pair or a
// value that is not a number.
struct Translations {
  double first = 0.0;
  std::int64_t count = 0;

  Translations(float low, float high) {
    const float f0 = static_cast<float>(std::floor(low));
    const float f1 = static_cast<float>(std::floor(high));
    if (!(f0 <= f1)) return;
    first = f0;
    const double span = static_cast<double>(f1) - static_cast<double>(f0);
    count = span < 9.0e18 ? static_cast<std::int64_t>(span) + 1 : std::numeric_limits<std::int64_t>::max();
  }
  double At(std::int64_t k) const { return first + static_cast<double>(k); }
};

// The centre of a range pair: the float sum halved in double, as a float.
float Centre(float low, float high) {
  return static_cast<float>(static_cast<double>(static_cast<float>(double{low} + double{high})) / 2.0);
}

// The number of translations k of `t` whose coordinate
// float(source + t.At(k)) passes the filling's test of its axis: for a and b
// `!(c < low || c > high)`, for c `low <= c && c <= high`.  The coordinate
// never falls as k grows, so the passing translations are one run, found by
// bisection without visiting them.
std::int64_t PassingTranslations(double source, const Translations& t, float low, float high, bool cAxis) {
  if (t.count <= 0) return 0;
  const auto coordinate = [&](std::int64_t k) { return static_cast<float>(source + t.At(k)); };
  const auto below = [&](float c) { return cAxis ? !(low <= c) : c < low; };
  std::int64_t lo = 0, hi = t.count;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (below(coordinate(mid))) lo = mid + 1;
    else hi = mid;
  }
  const std::int64_t first = lo;
  hi = t.count;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (!(coordinate(mid) > high) && !below(coordinate(mid))) lo = mid + 1;
    else hi = mid;
  }
  return lo - first;
}

// Every copy of the atoms inside the range, in the order source atom, then
// a, b and c translation: `emit(src, x, y, z)` for each.  `afterSource` runs
// after each source atom (with its index) and returns false to stop; the
// result is false when it stopped.  The per-axis tests prune: a translation
// along a that misses the range skips all b and c translations, one along b
// all c translations.
template <class Emit, class AfterSource, class StillWanted>
bool ForEachCopyInRange(const std::vector<Atom>& atoms, const std::array<float, 6>& r, Emit&& emit,
                        AfterSource&& afterSource, StillWanted&& stillWanted) {
  const Translations ta(r[0], r[1]), tb(r[2], r[3]), tc(r[4], r[5]);
  const bool anyTranslation = ta.count > 0 && tb.count > 0 && tc.count > 0;
  // One source atom may have millions of copies: `stillWanted` is asked
  // every kPollSteps translations tried, so a cancel is answered at once.
  constexpr std::uint32_t kPollSteps = 1u << 16;
  std::uint32_t steps = 0;
  const auto stop = [&] { return ++steps % kPollSteps == 0 && !stillWanted(); };

  const std::int64_t n = static_cast<std::int64_t>(atoms.size()) - 1;
  for (std::int64_t i = 0; i <= n; ++i) {
    const Atom& src = atoms[static_cast<std::size_t>(i)];
    for (std::int64_t l = 0; anyTranslation && l < ta.count; ++l) {
      if (stop()) return false;
      const float x = static_cast<float>(src.X + ta.At(l));
      if (x < r[0] || x > r[1]) continue;
      for (std::int64_t m = 0; m < tb.count; ++m) {
        if (stop()) return false;
        const float y = static_cast<float>(src.Y + tb.At(m));
        if (y < r[2] || y > r[3]) continue;
        for (std::int64_t k = 0; k < tc.count; ++k) {
          if (stop()) return false;
          const float z = static_cast<float>(src.Z + tc.At(k));
          if (!(r[4] <= z && z <= r[5])) continue;
          emit(src, x, y, z);
        }
      }
    }
    if (!afterSource(i)) return false;
  }
  return true;
}

// The filling shared by both forms: the copies, moved so that the centre of
// the range is the origin, into `out`.
template <class AfterSource, class StillWanted>
bool FillRange(const std::vector<Atom>& atoms, const std::array<float, 6>& r, std::vector<Atom>& out,
               AfterSource&& afterSource, StillWanted&& stillWanted) {
  // Room for the number of copies, made present in memory on a
  // thread of its own while the copies are written; the array seldom moves
  // and its capacity never shrinks.
  out.clear();
  import::AtomRoom room(out);
  const double count = scene::RangeAtomCount(atoms, r);
  if (count < static_cast<double>(out.max_size())) room.Reserve(static_cast<std::size_t>(count));
  const float ca = Centre(r[0], r[1]);
  const float cb = Centre(r[2], r[3]);
  const float cc = Centre(r[4], r[5]);
  const auto emit = [&](const Atom& src, float x, float y, float z) {
    room.MakeRoomForOne();
    Atom& a = out.emplace_back();
    a.Name = src.Name;
    a.Type = src.Type;
    a.X = x - ca;
    a.Y = y - cb;
    a.Z = z - cc;
  };
  return ForEachCopyInRange(atoms, r, emit, afterSource, stillWanted);
}

}  // namespace

bool ModelOpenGL::pPrepareRangeFilling(bool ask) {
  m_renderAtomsAreAtoms = false;
  pOfferDispRange(ask, true);
  const std::string refusal = scene::RangeMemoryMessage(Atoms, Range);
  if (!refusal.empty()) {
    MsgBox(refusal);
    return false;
  }
  return true;
}

bool ModelOpenGL::CreateAtomsInRange4Crystal(bool ask) {
  if (!pPrepareRangeFilling(ask)) return true;
  FillRange(Atoms, Range, m_aRenderAtoms, [](std::int64_t) { return true; }, [] { return true; });
  return false;
}

bool ModelOpenGL::CreateAtomsInRange4CrystalByThread(platform::Window* w, bool ask) {
  if (!pPrepareRangeFilling(ask)) return true;
  CreateAtomsInRange4CrystalThread worker;
  worker.Atoms = &Atoms;
  worker.RenderAtoms = &m_aRenderAtoms;
  worker.Range = &Range;
  return scene::RunWorker(w, "Create Atoms In Range", worker);
}

bool CreateAtomsInRange4CrystalThread::IsCanceled() const {
  return ProgressWindow != nullptr && ProgressWindow->Canceled();
}

void CreateAtomsInRange4CrystalThread::Event_Run() {
  if (Atoms == nullptr || Range == nullptr || RenderAtoms == nullptr)
    throw NilObjectException("The range filling has no atoms, range or render atoms.");
  scene::RunItemLoop(*this, static_cast<std::int64_t>(Atoms->size()) - 1, [this](auto&& step) {
    // A cancel within a source atom's copies ends the loop as one after it
    // would: the sheet is finished and Finished stays false.
    return FillRange(*Atoms, *Range, *RenderAtoms, step, [this] {
      if (!IsCanceled()) return true;
      ProgressWindow->Finish();
      return false;
    });
  });
}

double scene::RangeAtomCount(const std::vector<Atom>& atoms, const std::array<float, 6>& r) {
  const Translations ta(r[0], r[1]), tb(r[2], r[3]), tc(r[4], r[5]);
  if (ta.count <= 0 || tb.count <= 0 || tc.count <= 0) return 0.0;
  double count = 0.0;
  for (const Atom& a : atoms) {
    const std::int64_t na = PassingTranslations(a.X, ta, r[0], r[1], false);
    if (na == 0) continue;
    const std::int64_t nb = PassingTranslations(a.Y, tb, r[2], r[3], false);
    if (nb == 0) continue;
    count += static_cast<double>(na) * static_cast<double>(nb) *
             static_cast<double>(PassingTranslations(a.Z, tc, r[4], r[5], true));
  }
  return count;
}

std::int64_t scene::CountCrystalRangeAtoms(const std::vector<Atom>& atoms, const std::array<float, 6>& range) {
  const double count = RangeAtomCount(atoms, range);
  return count < 9.0e18 ? static_cast<std::int64_t>(count) : std::numeric_limits<std::int64_t>::max();
}
