/*
 * Loads a worksheet or CIF file into a ModelOpenGL and builds what is drawn from it. Both loaders
 * run an import thread and then go through pInitializeFromAtoms. That keeps a copy of the atoms,
 * expands crystal symmetry and calls CreateRendersData, which makes the transform, the atom
 * positions and the grids. The config window is made last. TakeRenderData and RestoreRenderData
 * move the render state out to the renderer and back again. The calls that run behind a progress
 * sheet return true when a worker stopped, and the loaders then return false.
 */
#include "scene/ModelOpenGL.h"

#include "import/AtomArray.h"
#include "import/CIFImporterException.h"
#include "import/CIFToModelImporter.h"
#include "import/WSToModelImporter.h"
#include "platform/MsgBox.h"
#include "platform/RuntimeException.h"
#include "scene/RangeMemory.h"
#include "util/FileHelpers.h"
#include "worksheet/WorkSheet1.h"

#include <utility>

ModelOpenGL::ModelOpenGL() { WorkSheet1 = std::make_shared<::WorkSheet1>(); }

ModelOpenGL::~ModelOpenGL() {
  // Marks the window as disposing before closing it, so that the window can tell it is being
  // closed because its model is going away.
  if (ConfigWindow) {
    ConfigWindow->SetDisposing(true);
    ConfigWindow->Close();
  }
}

void ModelOpenGL::AdjustRange() {
  // Range holds (low, high) pairs, and each reversed pair is swapped. {5, 2, 0, 1} becomes {2, 5,
  // 0, 1}, and a last element without a pair stays as it is.
  for (std::size_t i = 0; i + 1 < Range.size(); i += 2)
    if (Range[i + 1] < Range[i]) std::swap(Range[i], Range[i + 1]);
}

void ModelOpenGL::CreateConfigWindow() {
  ConfigWindow = scene::NewConfigWindow();
  // The target model is set before Init, so Init can already read this model.
  ConfigWindow->SetTargetModel(this);
  ConfigWindow->Init();
}

void ModelOpenGL::CreateAtomsFromSymmetry() { CreateAtomsFromSymmetry(Atoms, WorkSheet1->IsCenterOfSymmetry); }

const Transform& ModelOpenGL::Trans() const {
  if (!trans) throw NilObjectException("The scene has no cell transform.");
  return *trans;
}

Exporter& ModelOpenGL::NonCrystalBox() {
  if (!m_clNonCrystalBox) throw NilObjectException("The scene has no bounding box.");
  return *m_clNonCrystalBox;
}

// The const view reuses the checking accessor, so a missing box still raises NilObjectException.
const Exporter& ModelOpenGL::NonCrystalBox() const { return const_cast<ModelOpenGL*>(this)->NonCrystalBox(); }

void ModelOpenGL::pOfferDispRange(bool ask, bool isCrystal) {
  ManyAtoms = false;
  // ManyAtoms is reset first, so it is true only when the dialog is shown. An empty Atoms gives a
  // last index of -1.
  if (!ask || static_cast<std::int64_t>(Atoms.size()) - 1 <= kManyAtomsLastIndex) return;
  ManyAtoms = true;
  DispRangeWindow = scene::NewDispRangeDialog();
  DispRangeDialogLink& dialog = *DispRangeWindow;
  dialog.isCrystal = isCrystal;
  // The dialog edits its own copy of Range, and the result is taken back only after the modal loop
  // ends.
  dialog.Range = Range;
  dialog.Atoms = &Atoms;
  if (!isCrystal) {
    const Exporter& box = NonCrystalBox();
    dialog.m_dXmin = box.m_dXmin;
    dialog.m_dYmin = box.m_dYmin;
    dialog.m_dZmin = box.m_dZmin;
    dialog.trans = &Trans();
    dialog.HQAtoms = HQAtoms;
  }
  dialog.ShowModal();
  Range = dialog.Range;
}

// --- loading -----------------------------------------------------------------

bool ModelOpenGL::InitializeWithCIF(platform::Window* w, const std::filesystem::path& file, bool isStandAlone) {
  m_isStandAlone = isStandAlone;
  if (!mFiles::FileExists(file)) return false;
  // A true result from the import thread ends the load with false.
  if (CIFToModelImportThread::ImportByThread(w, file, *this)) return false;
  // Nothing to draw: the load fails rather than show an empty cell.
  if (Atoms.empty())
    throw CIFImporterException("The CIF file \"" + file.filename().string() +
                               "\" holds no atom positions that the program can read.");
  return pInitializeFromAtoms(w, false);
}

bool ModelOpenGL::InitializeWithWS(platform::Window* w, const std::filesystem::path& file, bool isStandAlone) {
  m_isStandAlone = isStandAlone;
  if (!mFiles::FileExists(file)) {
    MsgBox("Error processing the opened file");
    return false;
  }
  // A non-crystal shows every row as a sphere: the rows are charged the
  // whole path from the import to the drawn frame.
  const auto rowCost = [](std::int64_t rows, bool crystal) {
    // Example: a crystal row costs only the import bytes, while a non-crystal row adds the
    // per-atom render cost for that number of rows.
    const double imported = WSImporter::BytesPerImportedRow();
    return crystal ? imported : imported + scene::BytesPerRenderAtom(rows);
  };
  if (WSToModelImporterThread::ImportByThread(w, file, *this, isStandAlone, rowCost)) return false;
  Myname = WorkSheet1->Title;
  return pInitializeFromAtoms(w, true);
}

bool ModelOpenGL::pInitializeFromAtoms(platform::Window* w, bool makeBox) {
  const bool crystal = WorkSheet1->m_isCrystal;
  OriginalAtoms.clear();
  import::ReserveAtoms(OriginalAtoms, Atoms.size());
  // OriginalAtoms takes copies made before symmetry expansion changes Atoms.
  for (const Atom& a : Atoms) OriginalAtoms.push_back(a.Copy());
  InitElementList();
  if (crystal) {
    InitSymmetry(1, WorkSheet1->Symmetry);
    // The symmetry must be set up before the atoms are expanded by it.
    if (CreateAtomsFromSymmetryByThread(w, Atoms, WorkSheet1->IsCenterOfSymmetry)) return false;
  }
  if (makeBox) {
    // The box must exist before CreateRendersData, because the non-crystal path reads it through
    // NonCrystalBox.
    m_clNonCrystalBox.emplace();
    DisplaceModel = false;
  }
  if (CreateRendersData(w, crystal, false)) return false;
  CreateConfigWindow();
  return true;
}

// --- render data ---------------------------------------------------------------

bool ModelOpenGL::CreateRendersData(platform::Window* w, bool isCrystal, bool ask) {
  // A non-crystal draws its atoms directly. A crystal first builds the atoms that lie in the
  // range, and a stopped worker ends the build there.
  if (!isCrystal)
    ShareAtomsAsRenderAtoms();
  else if (CreateAtomsInRange4CrystalByThread(w, ask))
    return true;

  // A fresh transform is made on each build, so the one from an earlier build is replaced.
  trans.emplace();
  if (isCrystal) {
    const auto& cell = WorkSheet1->Cell;
    double a = cell[0], b = cell[1], c = cell[2];
    // Lengths are shown in Angstrom: a nanometre cell of the suite's
    // worksheet is scaled for the transform only.
    if (WorkSheet1->GetLengthUnit() == 1 && !m_isStandAlone) {
      // Example: a cell edge of 0.5 in nanometres becomes 5 for the transform. The cell values
      // themselves are not changed.
      a *= 10.0;
      b *= 10.0;
      c *= 10.0;
    }
    trans->Init(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(cell[3]),
                static_cast<float>(cell[4]), static_cast<float>(cell[5]), 2);
    // The crystal atoms are changed into orthogonal coordinates before their positions are set.
    ConvertAtomsCoordToOrtho(isCrystal);
  }

  if (SetAtomPositionsByThread(w, isCrystal)) return true;

  // A non-crystal uses a box with right angles whose lengths come from the bounding box, read
  // after the positions are set.
  if (!isCrystal) {
    const Exporter& box = NonCrystalBox();
    trans->Init(static_cast<float>(box.GetLengthX()), static_cast<float>(box.GetLengthY()),
                static_cast<float>(box.GetLengthZ()), 90.0f, 90.0f, 90.0f, 2);
    SetAtomsVisibility4NonCrystal(ask);
  }
  // The grids are built last, from the transform that is now final.
  Grid = CreateGridCoord(isCrystal);
  CreateGridPlaneCoord(isCrystal);
  return false;
}

ModelOpenGL::RenderData ModelOpenGL::TakeRenderData() {
  RenderData data;
  data.renderAtoms = std::move(m_aRenderAtoms);
  // The member is cleared after the move, so it is empty in a known way whatever the move left
  // behind.
  m_aRenderAtoms.clear();
  data.renderAtomsAreAtoms = m_renderAtomsAreAtoms;
  data.HQAtoms = std::move(HQAtoms);
  data.Grid = std::move(Grid);
  // GridPlane, trans and box are copied, so the model keeps them while the renderer has the data.
  data.GridPlane = GridPlane;
  data.trans = trans;
  data.box = m_clNonCrystalBox;
  data.DisplaceModel = DisplaceModel;
  data.ManyAtoms = ManyAtoms;
  return data;
}

void ModelOpenGL::RestoreRenderData(RenderData&& data) {
  m_aRenderAtoms = std::move(data.renderAtoms);
  m_renderAtomsAreAtoms = data.renderAtomsAreAtoms;
  HQAtoms = std::move(data.HQAtoms);
  Grid = std::move(data.Grid);
  GridPlane = std::move(data.GridPlane);
  trans = std::move(data.trans);
  m_clNonCrystalBox = std::move(data.box);
  DisplaceModel = data.DisplaceModel;
  ManyAtoms = data.ManyAtoms;
}

void ModelOpenGL::ConvertAtomsCoordToOrtho(bool) {
  const Transform& t = Trans();
  // Each render atom is replaced by its orthogonal coordinates, so Trans() must already be set up.
  for (Atom& a : RenderAtoms()) a = t.EnXYZ(a);
}
