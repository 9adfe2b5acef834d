#pragma once
// The CIF import into a crystal model, on a worker thread behind the
// progress sheet "CIF Importer".
//
//   CIFToModelImporter      handles the reader's events into a Model: every
//                           atom the reader delivers is appended to the
//                           model's Atoms (the object itself, moved in), the
//                           model's Myname follows every data-block name, and
//                           its WorkSheet1 becomes the reader's own worksheet
//                           once the reading is over, when Myname becomes the
//                           name of the block that was read.  After an atom it
//                           raises Idle, at most once every 0.2 s (the first
//                           atom always raises it).  Atoms given by Cartesian
//                           positions are turned into fractions of the cell
//                           when the worksheet comes, with the block's own
//                           conversion where it gives one (CartesianPositions.h),
//                           and one that lies too far outside the cell is
//                           refused; the worksheet keeps what the reader set;
//   CIFToModelImporterSub   drives the progress sheet from Start, Idle and
//                           Finish, and answers the reader's IsCanceled from
//                           the sheet's Cancel;
//   CIFToModelImportThread  the thread body: one CIFToModelImporterSub per
//                           run.
//
// The owner's side, in one call:
//
//   bool canceled = CIFToModelImportThread::ImportByThread(w, file, model);
//
// runs the body on a real thread behind the sheet (platform::RunWithProgress)
// and returns true when the user cancelled; the model then holds what was
// read before the Cancel (the atom being read is dropped) and the worksheet
// read so far.  An exception of the reader (a missing, unopenable or
// malformed file) has closed the sheet and is rethrown on the owner's thread
// once the worker has ended; the model keeps its FileRef, the atoms delivered
// before the error and the last name read, and its WorkSheet1 is not
// replaced.
#include "import/AtomArray.h"
#include "import/CIFImporter.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Model;
namespace ProgressWindow {
class ProgressWindow;
}
namespace platform {
class Window;
}

class CIFToModelImporter : public CIFImporter {
public:
  // The least time between two Idle events, in microseconds.
  static constexpr double kIdleInterval = 200000.0;

  // The model's FileRef becomes f; then the reader reads f into the model.
  // Returns when the reader has finished, or passes its exception on.
  void ImportToModel(const std::filesystem::path& f, Model& m);

protected:
  void DataName(const std::string& name) override;
  // Makes room in the model's atom array for the atoms of a loop at once.
  void ExpectAtoms(std::int64_t count) override;
  void NewAtom(Atom&& a, double progress) override;
  void NewWorkSheet1(std::shared_ptr<WorkSheet1> ws) override;

  // The progress event: `count` atoms appended so far, `progress` the
  // fraction of the file read (0 to 1).  Nothing by default.
  virtual void Idle(std::int64_t count, double progress) { (void)count, (void)progress; }

  // Atoms appended so far.
  std::int64_t pCount = 0;
  // The model being filled.
  Model* pDst = nullptr;
  // The clock (microseconds) must pass this before the next Idle.
  double pTicks = 0.0;

private:
  // The model being filled; throws NilObjectException when there is none.
  Model& Destination() const;

  // The atoms of `ws`'s block given by Cartesian positions, turned into
  // fractions of its cell (none after a Cancel).  Throws CIFImporterException
  // for a fraction beyond import::kFarthestFraction.
  void CartesianToFractions(const WorkSheet1& ws);

  // Room in the model's atom array, for one ImportToModel.
  std::optional<import::AtomRoom> room_;
  // The runs [first, last) of the model's atoms that still hold Cartesian
  // positions.
  std::vector<std::pair<std::size_t, std::size_t>> cartesian_;
};

class CIFToModelImporterSub : public CIFToModelImporter {
public:
  // The sheet's Canceled; false without a sheet.
  bool IsCanceled() override;

  // The sheet the events report to.  Start, Idle and Finish need it: without
  // one they raise NilObjectException.
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;
  // The clock (microseconds) at the reader's Start.
  double pStartTicks = 0.0;

protected:
  // pStartTicks := the clock; the sheet's text := "Opening...".
  void Start() override;
  // The sheet's text := the remaining time, its progress := the whole part
  // of progress * 100.
  void Idle(std::int64_t count, double progress) override;
  // The sheet's Finish.
  void Finish() override;

private:
  ::ProgressWindow::ProgressWindow& Sheet() const;
};

class CIFToModelImportThread {
public:
  // The progress sheet's title.
  static constexpr const char* kTitle = "CIF Importer";

  virtual ~CIFToModelImportThread() = default;

  // The thread body: a new CIFToModelImporterSub (Mode 2) reporting to
  // ProgressWindow imports CIFFile into PourModel; Finished becomes true when
  // it returns.  An exception marks the sheet finished and passes on
  // (Finished stays false).  Throws NilObjectException without a model.
  virtual void Event_Run();
  // True once the import has returned.
  bool IsFinished() const { return Finished.load(); }

  // Runs the import behind a new sheet titled "CIF Importer" over `w` (see
  // the top of this file).  True when the user cancelled.
  static bool ImportByThread(platform::Window* w, const std::filesystem::path& file, Model& model);

  std::filesystem::path CIFFile;
  Model* PourModel = nullptr;
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;

private:
  std::atomic<bool> Finished{false};
};
