#include "crystal/Model.h"

#include "crystal/SymmetryExpansion.h"
#include "crystal/mAtom.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"
#include "util/LoopProgress.h"

#include <algorithm>
#include <array>

namespace {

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
  symexpansion::Expand(Sym, atoms, centro, {});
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

  // Cancel is also polled while a source atom with many operations is worked
  // on, so that it answers within the time between two reports.
  symexpansion::Hooks hooks;
  hooks.afterSource = [this, &progress](std::int64_t i) {
    const bool stop = progress.Step(i);
    pTicks = progress.pTicks;
    return !stop;
  };
  hooks.canceled = [this] { return IsCanceled(); };
  const bool completed = symexpansion::Expand(Model->Sym, *atoms, IsSymmetry, hooks);
  progress.Finish();
  Finished = completed;
}
