/*
 * Fills a crystal Model from the CIF reader's events. ImportToModel points the importer at the
 * model, gives it atom room for this run, and hands control to the reader's Import. Each delivered
 * atom is appended, with Cartesian ones recorded as index runs, and Idle is raised no more often
 * than the clock allows. When the worksheet arrives, those runs are turned into fractions of its
 * cell. The Sub class reports to a progress sheet, and the thread class runs one Sub behind
 * RunWithProgress, finishing the sheet when an exception passes.
 */
#include "import/CIFToModelImporter.h"

#include "crystal/Model.h"
#include "platform/Clock.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"
#include "util/LoopProgress.h"

#include <utility>

// --- CIFToModelImporter ------------------------------------------------------

void CIFToModelImporter::ImportToModel(const std::filesystem::path& f, Model& m) {
  pDst = &m;
  m.FileRef = f;
  // Runs left from an earlier import would index atoms of a different model, so they are dropped
  // before reading begins.
  cartesian_.clear();
  room_.emplace(m.Atoms);
  // The guard resets room_ on every exit from this method, an exception from Import included, so
  // no room outlives its import.
  struct Release {
    std::optional<import::AtomRoom>& room;
    ~Release() { room.reset(); }
  } release{room_};
  Import(f);
}

Model& CIFToModelImporter::Destination() const {
  if (!pDst) throw NilObjectException("No model to import the CIF file into.");
  return *pDst;
}

void CIFToModelImporter::DataName(const std::string& name) { Destination().Myname = name; }

void CIFToModelImporter::ExpectAtoms(std::int64_t count) {
  if (room_ && count > 0) room_->Reserve(static_cast<std::size_t>(count));
}

void CIFToModelImporter::NewAtom(Atom&& a, double progress) {
  auto& atoms = Destination().Atoms;
  if (room_) room_->MakeRoomForOne();
  atoms.push_back(std::move(a));
  if (DeliveredAtomIsCartesian()) {
    const std::size_t i = atoms.size() - 1;
    // Consecutive Cartesian atoms grow one run: atoms at 4, 5 and 6 give the single run [4, 7),
    // not three runs.
    if (!cartesian_.empty() && cartesian_.back().second == i)
      cartesian_.back().second = i + 1;
    else
      cartesian_.emplace_back(i, i + 1);
  }
  ++pCount;
  // pTicks starts at 0, so the first atom always raises Idle; after that, Idle waits until
  // kIdleInterval has passed since the clock read that followed the previous Idle.
  if (pTicks < platform::Microseconds()) {
    Idle(pCount, progress);
    pTicks = platform::Microseconds() + kIdleInterval;
  }
}

void CIFToModelImporter::NewWorkSheet1(std::shared_ptr<WorkSheet1> ws) {
  Model& m = Destination();
  // The model is named after the block that was read, whatever blocks
  // follow it.
  if (ws) m.Myname = ws->Title;
  if (ws) CartesianToFractions(*ws);
  m.WorkSheet1 = std::move(ws);
}

void CIFToModelImporter::CartesianToFractions(const WorkSheet1& ws) {
  if (cartesian_.empty()) return;
  // A cancelled reading is given up, whatever its positions: they are left
  // as they are.  So are they in an impossible cell, which the reader has
  // refused unless the reading was cancelled.
  if (IsCanceled()) return;
  const import::CartesianToFractional conversion(ws.Cell, GivenFractTransf());
  if (!conversion.Valid()) return;
  auto& atoms = Destination().Atoms;
  for (const auto& [first, last] : cartesian_) {
    // The run's end is also capped at the current size of the atom array, so a recorded index
    // never reads past it.
    for (std::size_t i = first; i < last && i < atoms.size(); ++i) {
      Atom& a = atoms[i];
      conversion.Apply(a.X, a.Y, a.Z);
      if (!import::WithinReachOfCell(a.X, a.Y, a.Z))
        throw CIFImporterException(import::TooFarOutsideMessage(true, a.Name, pStream.FileNamed()));
    }
  }
  // Converted runs are forgotten, so a later worksheet cannot convert the same atoms a second
  // time.
  cartesian_.clear();
}

// --- CIFToModelImporterSub ---------------------------------------------------

bool CIFToModelImporterSub::IsCanceled() { return ProgressWindow ? ProgressWindow->Canceled() : false; }

::ProgressWindow::ProgressWindow& CIFToModelImporterSub::Sheet() const {
  if (!ProgressWindow) throw NilObjectException("The CIF import has no progress sheet.");
  return *ProgressWindow;
}

void CIFToModelImporterSub::Start() {
  auto& sheet = Sheet();
  pStartTicks = platform::Microseconds();
  sheet.SetText("Opening...");
}

void CIFToModelImporterSub::Idle(std::int64_t, double progress) {
  auto& sheet = Sheet();
  // The elapsed microseconds are turned into LoopProgress ticks, the unit FormatTicks takes.
  const double elapsed =
      (platform::Microseconds() - pStartTicks) / ::ProgressWindow::LoopProgress::kMicrosecondsPerTick;
  sheet.SetText(mSubRoutines::FormatTicks(static_cast<float>(elapsed), static_cast<float>(progress)));
  sheet.SetProgress(::ProgressWindow::LoopProgress::Percent(progress));
}

void CIFToModelImporterSub::Finish() { Sheet().Finish(); }

// --- CIFToModelImportThread --------------------------------------------------

void CIFToModelImportThread::Event_Run() {
  try {
    if (!PourModel) throw NilObjectException("No model to import the CIF file into.");
    CIFToModelImporterSub importer;
    importer.ProgressWindow = ProgressWindow;
    importer.Mode = 2;
    importer.ImportToModel(CIFFile, *PourModel);
  } catch (...) {
    // The owner waits for the sheet to close.
    if (ProgressWindow) ProgressWindow->Finish();
    // Rethrowing skips the store below, so Finished stays false after a failed import.
    throw;
  }
  Finished.store(true);
}

bool CIFToModelImportThread::ImportByThread(platform::Window* w, const std::filesystem::path& file,
                                            Model& model) {
  CIFToModelImportThread thread;
  thread.CIFFile = file;
  thread.PourModel = &model;
  return platform::RunWithProgress(w, kTitle, [&thread](::ProgressWindow::ProgressWindow& sheet) {
    // The sheet exists only inside this callback, so the thread learns it here, just before its
    // body runs.
    thread.ProgressWindow = &sheet;
    thread.Event_Run();
  });
}
