#pragma once
// The worksheet import into a crystal model, on a worker thread behind the
// progress sheet "WS importer".
//
//   WSToModelImporter        handles the reader's events into a Model: the
//                            model's WorkSheet1 becomes a clone of the
//                            worksheet read, and every row is appended to
//                            its Atoms in exindex order;
//   WSToModelImporterSub     drives the progress sheet from Start,
//                            UpdateProgress and Finish, and answers the
//                            reader's IsCanceled and IsQueryCanceled from
//                            the sheet, so Cancel also stops a query that
//                            runs long;
//   WSToModelImporterThread  the thread body: one WSToModelImporterSub per
//                            run.
//
// The owner's side, in one call:
//
//   bool fail = WSToModelImporterThread::ImportByThread(w, file, model, standAlone);
//
// runs the body on a real thread behind the sheet (platform::RunWithProgress)
// and returns true when the load is to fail: the user cancelled, or the
// import ended after a failure message (no database, no table DA, no rows,
// an invalid crystal cell, a value too large), so that no atoms were read.
// An exception of the worker (an error while reading the rows) has closed
// the sheet and is rethrown on the owner's thread once the worker has ended.
#include "import/WSImporter.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

class Model;
namespace ProgressWindow {
class ProgressWindow;
}
namespace platform {
class Window;
}

class WSToModelImporter : public WSImporter {
public:
  explicit WSToModelImporter(bool isStandAlone) : WSImporter(isStandAlone) {}

  // The model's FileRef becomes the worksheet file (not the database file);
  // then the import runs into the model.
  void ImportToModel(const std::filesystem::path& worksheet, Model& model);

  // NewAtom: a copy of the atom is appended to the model's Atoms, and
  // m_clActiveAtom starts afresh (keeping its name's buffer), so every row
  // ends in an atom of its own.  The Double is ignored.
  void Event_NewAtom(Atom& a, double progress);
  // NewWorkSheet: the model's WorkSheet1 becomes a clone of the worksheet.
  void Event_NewWorkSheet(const std::shared_ptr<WorkSheet1>& ws);

  // The model being filled.
  Model* m_pDst = nullptr;

protected:
  void NewWorkSheet(const std::shared_ptr<WorkSheet1>& ws) override { Event_NewWorkSheet(ws); }
  void NewAtom(Atom& a, double progress) override { Event_NewAtom(a, progress); }
  // Makes room in the model for the rows to come.
  void Start(std::int64_t rows) override;
};

class WSToModelImporterSub : public WSToModelImporter {
public:
  explicit WSToModelImporterSub(bool isStandAlone) : WSToModelImporter(isStandAlone) {}

  // The sheet's Canceled; false without a sheet.
  bool IsCanceled() override;
  bool IsQueryCanceled() override { return IsCanceled(); }

  // The sheet's Finish.
  void Event_Finish();
  // m_nNoAtom := rows; the sheet's text becomes empty and its progress 0.
  void Event_Start(std::int64_t rows);
  // The sheet's progress := the whole part of rowsRead / m_nNoAtom * 100.
  void Event_UpdateProgress(std::int64_t rowsRead);

  // The row count given with Start: the divisor of the percentage.
  std::int64_t m_nNoAtom = 0;
  // The sheet the events report to; the handlers do nothing without one.
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;

protected:
  void Start(std::int64_t rows) override;
  void UpdateProgress(std::int64_t rowsRead) override { Event_UpdateProgress(rowsRead); }
  void Finish() override { Event_Finish(); }
};

class WSToModelImporterThread {
public:
  // The progress sheet's title.
  static constexpr const char* kTitle = "WS importer";

  // `isStandAlone`: the model-view window's stand-alone flag, which decides
  // whether a non-crystal's nanometre coordinates become Angstrom.
  explicit WSToModelImporterThread(bool isStandAlone) : m_isStandAlone(isStandAlone) {}
  virtual ~WSToModelImporterThread() = default;

  // The thread body: a new WSToModelImporterSub reporting to ProgressWindow
  // imports FileWS into PourModel; Finished becomes true when it returns.
  // An exception marks the sheet finished and passes on (Finished stays
  // false).  Throws NilObjectException without a model.
  virtual void Event_Run();
  // True once the import has returned.
  bool IsFinished() const { return Finished.load(); }
  // True when the import returned after a failure message: no atoms were read.
  bool IsFailed() const { return m_bIsFailed.load(); }

  // Runs the import behind a new sheet titled "WS importer" over `w` (see
  // the top of this file).  True when the load is to fail.
  // `rowCost` becomes the importer's RowCost.
  static bool ImportByThread(platform::Window* w, const std::filesystem::path& file, Model& model,
                             bool isStandAlone,
                             std::function<double(std::int64_t rows, bool crystal)> rowCost = {});

  std::filesystem::path FileWS;
  std::function<double(std::int64_t rows, bool crystal)> RowCost;
  Model* PourModel = nullptr;
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;

private:
  bool m_isStandAlone;
  std::atomic<bool> Finished{false};
  std::atomic<bool> m_bIsFailed{false};
};
