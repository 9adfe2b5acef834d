#include "crystal/Model.h"

#include "crystal/mAtom.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"
#include "util/LoopProgress.h"

#include <algorithm>
#include <array>

namespace {

// Above this many atoms the expansion lets the array grow on its own rather
// than reserving the worst case at once.
constexpr std::size_t kMaxReserve = std::size_t{1} << 23;

// A value wrapped into the cell: its fractional part in single precision,
// with 1.0 (what a tiny negative value gives) taken as 0.0, so that an atom
// on a cell face is always stored at 0.
inline float Wrap(float v) {
  const float f = mSubRoutines::ONE(v);
  return f == 1.0f ? 0.0f : f;
}

// Output coordinate (four values: x, y, z coefficients, translation) on the
// input coordinates c, accumulated in single precision term by term, then
// wrapped.
inline float Apply(const float* row, const double* c) {
  float acc = row[3];
  for (int k = 0; k < 3; ++k)
    acc = static_cast<float>(c[k] * static_cast<double>(row[k]) + static_cast<double>(acc));
  return Wrap(acc);
}

// The expansion shared by the direct and the threaded form.  `afterSource`
// runs after each source atom (with its index) and returns false to stop;
// the result is false when it stopped.
template <class AfterSource>
bool Expand(const SymArray& sym, std::vector<Atom>& atoms, bool centro, AfterSource&& afterSource) {
  if (atoms.empty()) return true;
  if (sym.Empty()) throw OutOfBoundsException("The symmetry operations have not been read.");

  const std::int64_t n = static_cast<std::int64_t>(atoms.size()) - 1;
  const std::size_t ops = sym.Count();

  // At most this many images per source atom; reserve them when that is
  // reasonable, so the array is not moved while it grows.
  const std::size_t perSource = ops * (centro ? 2 : 1) - 1;
  const std::size_t worst = atoms.size() + atoms.size() * perSource;
  if (worst <= kMaxReserve && worst > atoms.capacity()) {
    atoms.reserve(worst);
    platform::AdviseLargeBlock(atoms.data() + atoms.size(), (atoms.capacity() - atoms.size()) * sizeof(Atom));
  }

  for (std::int64_t i = 0; i <= n; ++i) {
    const std::size_t si = static_cast<std::size_t>(i);
    if (atoms[si].Type >= 0) {
      const double c[3] = {atoms[si].X, atoms[si].Y, atoms[si].Z};
      Atom d = atoms[si].Copy();

      atoms[si].X = Apply(sym.Row(0, 0), c);
      atoms[si].Y = Apply(sym.Row(1, 0), c);
      atoms[si].Z = Apply(sym.Row(2, 0), c);
      const std::int64_t w = static_cast<std::int64_t>(atoms.size()) - 1;

      if (centro) {
        d.X = Wrap(static_cast<float>(-c[0]));
        d.Y = Wrap(static_cast<float>(-c[1]));
        d.Z = Wrap(static_cast<float>(-c[2]));
        mAtom::AddAtom(atoms, i, d, w);
      }
      for (std::size_t g = 1; g < ops; ++g) {
        d.X = Apply(sym.Row(0, g), c);
        d.Y = Apply(sym.Row(1, g), c);
        d.Z = Apply(sym.Row(2, g), c);
        mAtom::AddAtom(atoms, i, d, w);
        if (centro) {
          d.X = Wrap(static_cast<float>(-d.X));
          d.Y = Wrap(static_cast<float>(-d.Y));
          d.Z = Wrap(static_cast<float>(-d.Z));
          mAtom::AddAtom(atoms, i, d, w);
        }
      }
    }
    if (!afterSource(i)) return false;
  }
  return true;
}

bool IsBlankText(std::string_view s) {
  return std::all_of(s.begin(), s.end(), utility::IsWhiteSpace);
}

// The fields of the text separated by the delimiter (k delimiters give k + 1
// fields).
std::vector<std::string_view> Fields(std::string_view text, char delimiter) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

Model::Model() = default;
Model::~Model() = default;

void Model::CreateAtomsFromSymmetry(std::vector<Atom>& atoms, bool centro) {
  Expand(Sym, atoms, centro, [](std::int64_t) { return true; });
}

bool Model::CreateAtomsFromSymmetryByThread(platform::Window* w, std::vector<Atom>& atoms, bool centro) {
  CreateAtomsFromSymmetryThread worker;
  worker.Model = this;
  worker.atoms = &atoms;
  worker.IsSymmetry = centro;
  return platform::RunWithProgress(w, "Create Atoms From Symmetry",
                                   [&worker](ProgressWindow::ProgressWindow& sheet) {
                                     worker.ProgressWindow = &sheet;
                                     worker.Event_Run();
                                   });
}

void Model::InitElementList() { mAtom::MakeElementList(Elements, Atoms); }

void Model::InitSymmetry(int setting, std::string_view symmetryText) {
  // Blank operations (as a trailing ";" leaves) are skipped.
  std::vector<std::string_view> ops;
  for (std::string_view op : Fields(symmetryText, ';'))
    if (!IsBlankText(op)) ops.push_back(op);

  // A text without operations is the identity.
  static constexpr std::string_view kIdentity = "x,y,z";
  if (ops.empty()) ops.push_back(kIdentity);

  SymArray sym;
  sym.Resize(ops.size());
  for (std::size_t g = 0; g < ops.size(); ++g) {
    const std::vector<std::string_view> components = Fields(ops[g], ',');
    std::array<SymData, 3> rows;
    for (std::size_t f = 0; f < 3; ++f)  // a fourth or later component is ignored
      rows[f] = f < components.size() ? mAtom::SymElement(components[f]) : SymData{};
    mAtom::QSQ(setting, rows);
    float t0 = rows[0].D, t1 = rows[1].D, t2 = rows[2].D;
    mAtom::QV(setting, t0, t1, t2);
    rows[0].D = t0;
    rows[1].D = t1;
    rows[2].D = t2;
    for (int f = 0; f < 3; ++f) {
      sym(0, f, g) = rows[static_cast<std::size_t>(f)].X;
      sym(1, f, g) = rows[static_cast<std::size_t>(f)].Y;
      sym(2, f, g) = rows[static_cast<std::size_t>(f)].Z;
      sym(3, f, g) = rows[static_cast<std::size_t>(f)].D;
    }
  }
  Sym = std::move(sym);
}

bool CreateAtomsFromSymmetryThread::IsCanceled() const {
  return ProgressWindow != nullptr && ProgressWindow->Canceled();
}

void CreateAtomsFromSymmetryThread::Event_Run() {
  if (Model == nullptr || atoms == nullptr)
    throw NilObjectException("The symmetry expansion has no model or no atom array.");

  // Reports after every 1000th source atom, at most once per 0.2 s, with the
  // fraction i / n (n the last source index; a single source atom reports 0
  // rather than dividing by zero), and polls Cancel after every source atom.
  const std::int64_t n = static_cast<std::int64_t>(atoms->size()) - 1;
  ProgressWindow::LoopProgress progress(ProgressWindow, static_cast<double>(n));
  pStartTicks = progress.pStartTicks;
  pTicks = progress.pTicks;

  const bool completed = Expand(Model->Sym, *atoms, IsSymmetry, [this, &progress](std::int64_t i) {
    const bool stop = progress.Step(i);
    pTicks = progress.pTicks;
    return !stop;
  });

  if (completed) {
    progress.Finish();
    Finished = true;
  }
}
