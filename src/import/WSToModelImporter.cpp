/*
 * Fills a Model from the worksheet reader's events: the file reference is set first, the worksheet
 * clone is stored, room is reserved from the row count, and each row's atom is appended. The Sub
 * layer also passes Start to the progress sheet and turns rows read into a whole percent. The
 * thread body builds one Sub per run and hands it its sheet and row-cost hook; ImportByThread
 * combines cancel and failure into one result.
 */
#include "import/WSToModelImporter.h"

#include "crystal/Model.h"
#include "import/AtomArray.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"

#include <cmath>
#include <utility>

// --- WSToModelImporter -----------------------------------------------------

void WSToModelImporter::ImportToModel(const std::filesystem::path& worksheet, Model& model) {
  m_pDst = &model;
  model.FileRef = worksheet;
  Import(worksheet);
}

void WSToModelImporter::Event_NewAtom(Atom& a, double) {
  if (!m_pDst) throw NilObjectException("No model to import the atoms into.");
  m_pDst->Atoms.push_back(a);
  // A new atom for the next row; its name's buffer is kept, so rows do not
  // allocate.
  std::string name = std::move(m_clActiveAtom.Name);
  name.clear();
  m_clActiveAtom = Atom();
  m_clActiveAtom.Name = std::move(name);
}

void WSToModelImporter::Event_NewWorkSheet(const std::shared_ptr<WorkSheet1>& ws) {
  if (!m_pDst) throw NilObjectException("No model to import the worksheet into.");
  if (ws) m_pDst->WorkSheet1 = ws->Clone();
}

void WSToModelImporter::Start(std::int64_t rows) {
  // Room is reserved only with a model and a positive count; the check also keeps a negative count
  // from becoming a huge size_t.
  if (m_pDst && rows > 0) import::ReserveAtoms(m_pDst->Atoms, static_cast<std::size_t>(rows));
}

// --- WSToModelImporterSub --------------------------------------------------

bool WSToModelImporterSub::IsCanceled() { return ProgressWindow ? ProgressWindow->Canceled() : false; }

void WSToModelImporterSub::Start(std::int64_t rows) {
  WSToModelImporter::Start(rows);
  Event_Start(rows);
}

void WSToModelImporterSub::Event_Start(std::int64_t rows) {
  m_nNoAtom = rows;
  if (!ProgressWindow) return;
  ProgressWindow->SetText("");
  ProgressWindow->SetProgress(0);
}

void WSToModelImporterSub::Event_UpdateProgress(std::int64_t rowsRead) {
  if (!ProgressWindow || m_nNoAtom <= 0) return;
  const double percent =
      static_cast<double>(rowsRead) / static_cast<double>(m_nNoAtom) * 100.0;
  // Example: 250 rows read of 1000 gives 25.0 and sets 25. Clamping keeps the value within 0..100
  // if rowsRead exceeds the count, and the guard above avoids dividing by zero.
  ProgressWindow->SetProgress(static_cast<std::int32_t>(std::trunc(std::fmin(std::fmax(percent, 0.0), 100.0))));
}

void WSToModelImporterSub::Event_Finish() {
  if (ProgressWindow) ProgressWindow->Finish();
}

// --- WSToModelImporterThread -----------------------------------------------

void WSToModelImporterThread::Event_Run() {
  try {
    if (!PourModel) throw NilObjectException("No model to import the worksheet into.");
    WSToModelImporterSub importer(m_isStandAlone);
    importer.ProgressWindow = ProgressWindow;
    importer.RowCost = RowCost;
    importer.ImportToModel(FileWS, *PourModel);
    m_bIsFailed.store(importer.IsFailed());
  } catch (...) {
    // The owner waits for the sheet to close.
    if (ProgressWindow) ProgressWindow->Finish();
    throw;
  }
  Finished.store(true);
}

bool WSToModelImporterThread::ImportByThread(platform::Window* w, const std::filesystem::path& file,
                                             Model& model, bool isStandAlone,
                                             std::function<double(std::int64_t rows, bool crystal)> rowCost) {
  WSToModelImporterThread thread(isStandAlone);
  thread.RowCost = std::move(rowCost);
  thread.FileWS = file;
  thread.PourModel = &model;
  const bool canceled =
      platform::RunWithProgress(w, kTitle, [&thread](::ProgressWindow::ProgressWindow& sheet) {
        thread.ProgressWindow = &sheet;
        thread.Event_Run();
      });
  // A cancelled run counts as failed even when the importer itself reported no failure.
  return canceled || thread.IsFailed();
}
