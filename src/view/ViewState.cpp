// The view's set-up, camera, frame state, view axes and display switches.
// The mouse operations are in ViewNavigation.cpp, the worksheet and its
// write-back in ViewWriteBack.cpp.
#include "view/ViewState.h"

#include "platform/MsgBox.h"
#include "platform/RuntimeException.h"
#include "scene/RangeMemory.h"
#include "view/RotationCentre.h"
#include "view/ViewAxes.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace view {

namespace {

using scene::DetailFor;
using scene::kMeshDetails;
using scene::kRebuildMeshDetails;
using scene::MeshDetail;

}  // namespace

ViewState::ViewState(ViewWindow& window, ViewRenderer& renderer, KeyboardModifiers& keys)
    : m_clWS(std::make_shared<WorkSheet1>()), m_window(window), m_renderer(renderer), m_keys(keys) {}

// ---- Set-up and camera ----------------------------------------------------------------

const Transform& ViewState::pFirstTransform() const { return Models[0]->Trans(); }

double ViewState::pLongestEdge(double r) const {
  const Transform& t = pFirstTransform();
  double longest = 0.0;
  for (const Vector& v : {Vector(0, 0, r), Vector(r, 0, 0), Vector(0, r, 0)}) {
    const double length = t.EnXYZ(v).Length();
    if (length > longest) longest = length;
  }
  return longest >= kMinExtent ? longest : kMinExtent;  // also when NaN
}

void ViewState::InitCamera(double fieldOfView) {
  if (!pHasModel()) return;
  const double e = pLongestEdge(1.0);
  pMoveScaleXY = 0.4 * e;
  pHomeZ = m_renderer.SetPerspective(e, fieldOfView, m_window.SurfaceWidth(), m_window.SurfaceHeight());
  pMoveScale = pHomeZ * 10 / 25;
}

bool ViewState::pPrepareDrawData(const std::vector<std::shared_ptr<ModelOpenGL>>& models, bool rebuild,
                                 GroupElem3D& spheres, std::shared_ptr<GroupGrid3D>& grid, float& maxRange) {
  bool canceled = false;
  try {
    pMergeScenes(models, spheres, grid, maxRange);
    const MeshDetail& detail = rebuild ? DetailFor(kRebuildMeshDetails, spheres.GetVisibleSize())
                                       : DetailFor(kMeshDetails, spheres.GetSize());
    canceled = m_renderer.PrepareDrawData(detail.nH, detail.nV, spheres);
  } catch (...) {
    // Nothing shown has changed; the pointer is free again.
    m_window.SetCursor(ViewCursor::Standard);
    throw;
  }
  if (canceled) m_window.SetCursor(ViewCursor::Standard);
  return !canceled;
}

bool ViewState::Init(std::vector<std::shared_ptr<ModelOpenGL>> models) {
  if (models.empty() || models[0] == nullptr) throw NilObjectException("There is no model to show.");
  WorkSheet1& ws = *m_clWS;
  m_window.SetCursor(ViewCursor::Wait);
  // The draw data first, beside what is shown: a cancel changes nothing.
  GroupElem3D spheres;
  std::shared_ptr<GroupGrid3D> grid;
  float maxRange = 0.0f;
  if (!pPrepareDrawData(models, false, spheres, grid, maxRange)) return false;
  // The new scenes replace the shown ones; nothing draws until the view is
  // set up.
  ModelInit = false;
  m_hasInitialView = false;
  m_renderer.Clear();
  Models = std::move(models);
  pGrid = std::move(grid);
  pMaxRange = maxRange;
  nAtom = spheres.GetSize();

  pGridVisible = true;
  pCViewMatrix = MatrixBlock{};
  pInitialModelViewMatrix = MatrixBlock{};
  pUiTranslateZ = pUiTranslateX = pUiTranslateY = 0.0f;
  pModelTranslate = Vector();
  pInitialModelTranslate = Vector();
  pRotCenterTranslate = Vector();

  pRotCenter = Vec4Block{};
  pHandOver(spheres);

  double f = kParallelHalfAngle;
  if (ws.hasMW) {
    if (ws.m_isCrystal) {
      SetSliderValue(0);
    } else {
      const double stored = ws.GetModelViewProjectionForLastView();
      const int p = std::isfinite(stored) ? static_cast<int>(std::clamp(std::trunc(stored), 0.0, double{kSliderMaximum})) : 0;
      if (p != 0) {
        SetSliderValue(p);
        f = p;
      }
    }
  } else if (m_sliderValue != 0) {
    f = m_sliderValue;
  }
  pFieldOfView = f;
  InitCamera(f);

  GetpCViewMatrix();
  m_nCrystalSetting = ws.GetViewAxis();
  m_window.ShowCrystalSetting(m_nCrystalSetting);
  ChangeViewAxis((m_nCrystalSetting + 2) % 3);

  if (m_isStandAlone || (ws.IsTranslate_modelview() && ws.m_isCrystal)) {
    pUiTranslateX = pUiTranslateY = pUiTranslateZ = 0.0f;
    pModelTranslate = Vector(UiToModelTranslateXY(0.0f), UiToModelTranslateXY(0.0f), UiToModelTranslateZ(0.0f));
  } else {
    pTranslationFromWorksheet();
  }
  pInitialModelTranslate.Copy(pModelTranslate);

  m_window.SetCursor(ViewCursor::Standard);
  pInit = false;

  if (!m_isStandAlone) {
    if (ws.hasMW && ws.IsNonZeroMatrix3x3 && !ws.m_isCrystal) pApplyStoredRotation();
    ws.SetModelViewState(WorkSheet1::eMODELVIEW_STATE::OPENED);
    pSaveOpenedWorksheet();
  }

  pRotCenter = Vec4Block{0.0f, 0.0f, static_cast<float>(pModelTranslate.Z()), 0.0f};
  pRotCenterTranslate.Z(pUiTranslateZ);
  pCenterMoveSection = true;
  ModelInit = true;

  Render();
  OpenGLModule::CopyMatrix(m_renderer.ModelViewMatrix(), pInitialModelViewMatrix);
  // The first frame turns the window-unit translation back into model units,
  // which may round a stored translation to a neighbouring float: the view
  // as first shown is the one an untouched window compares with.
  pInitialModelTranslate.Copy(pModelTranslate);
  m_hasInitialView = true;
  m_bIsUseOrientationMsgAnswered = false;
  return true;
}

void ViewState::pMergeScenes(const std::vector<std::shared_ptr<ModelOpenGL>>& models, GroupElem3D& spheres,
                             std::shared_ptr<GroupGrid3D>& grid, float& maxRange) {
  const auto& r = models[0]->Range;
  maxRange = std::max({r[1] - r[0], r[3] - r[2], r[5] - r[4]});
  grid = std::make_shared<GroupGrid3D>();
  for (const auto& scene : models) {
    if (!scene) continue;
    if (scene->HQAtoms) spheres.Append(*scene->HQAtoms);
    if (scene->Grid) grid->Append(*scene->Grid);
  }
}

void ViewState::pHandOver(const GroupElem3D& spheres) {
  SphInit = GridInit = GridPlaneInit = false;
  const ModelOpenGL& first = *Models[0];
  m_renderer.Append(spheres);
  m_renderer.AppendGrid(*pGrid);
  m_renderer.SetGridPlane(first.GridPlane.value_or(GridPlaneBlock{}));
  m_renderer.SetScale(first.Scale);
  // The new edges show the axis switch as it stands.
  SetDrawAxisColor(pDrawCoordAxis, pGridVisible);
}

bool ViewState::ReInit() {
  if (!pHasModel()) throw NilObjectException("There is no model to show.");
  m_window.SetCursor(ViewCursor::Wait);
  GroupElem3D spheres;
  std::shared_ptr<GroupGrid3D> grid;
  float maxRange = 0.0f;
  if (!pPrepareDrawData(Models, true, spheres, grid, maxRange)) return false;
  ModelInit = false;
  m_renderer.Clear();
  pGrid = std::move(grid);
  pMaxRange = maxRange;
  nAtom = spheres.GetSize();
  // The scenes have just rebuilt their edges, all shown and black.
  pGridVisible = true;
  pHandOver(spheres);

  pFieldOfView = m_sliderValue != 0 ? m_sliderValue : kParallelHalfAngle;
  InitCamera(pFieldOfView);
  // The view along c whatever crystal setting the pop-up shows (the
  // setting itself stays); the translation stays.
  ChangeViewAxis(2);

  m_window.SetCursor(ViewCursor::Standard);
  ModelInit = true;
  Render();
  return true;
}

void ViewState::pApplyStoredRotation() {
  MatrixBlock& m = m_renderer.ModelViewMatrix();
  OpenGLModule::IdentityMatrix(m);
  OpenGLModule::MultMatrix3x3(pCViewMatrix, m_clWS->GetMatrix(), m);
}

void ViewState::pTranslationFromWorksheet() {
  WorkSheet1& ws = *m_clWS;
  if (!ws.IsTranslate_modelview()) {
    // The older entry: a model offset turned into the view, and a depth in
    // window units.
    const CoordBlock& model = ws.GetModelViewTranslation_model();
    const Vec4Block v{model.x, model.y, model.z, 0.0f};
    if (ws.hasMW && ws.IsNonZeroMatrix3x3) pApplyStoredRotation();
    Vec4Block b;
    OpenGLModule::MultMatrixVect(m_renderer.ModelViewMatrix(), v, b);
    pUiTranslateZ = static_cast<float>(ws.GetModelViewTranslation().z + b.z / pMoveScale);
    pUiTranslateX = ModelToUiTranslateXY(b.x);
    pUiTranslateY = ModelToUiTranslateXY(b.y);
    pModelTranslate = Vector(b.x, b.y, UiToModelTranslateZ(pUiTranslateZ));
  } else {
    pModelTranslate = Vector(ws.GetModelViewTranslation_modelview());
    pUiTranslateX = ModelToUiTranslateXY(static_cast<float>(pModelTranslate.X()));
    pUiTranslateY = ModelToUiTranslateXY(static_cast<float>(pModelTranslate.Y()));
    pUiTranslateZ = ModelToUiTranslateZ(static_cast<float>(pModelTranslate.Z()));
  }
}

void ViewState::pSaveOpenedWorksheet() {
  // No file to write to: the suite's worksheet was refused when it was read.
  if (m_fiWSPath.empty()) return;
  // A file another program changed meanwhile keeps its bytes; the write-back
  // on closing finds it changed too and tells the user.  The writer reports
  // its own failures; one that leaves by exception is a failed save too,
  // and the view goes on being set up.
  try {
    pSaveWorksheet();
  } catch (const std::exception& e) {
    const std::string detail = e.what();
    MsgBox(detail.empty() ? std::string(kSaveFailedMessage) : std::string(kSaveFailedMessage) + "\n" + detail);
  }
}

// ---- Frames --------------------------------------------------------------------------------

DepthRange ViewState::FrameDepthRange() const {
  if (!DrawsModel()) return {};
  const double extent = pLongestEdge(pMaxRange);
  const double zT = UiToModelTranslateZ(pUiTranslateZ);
  DepthRange d;
  d.nearPlane = std::max(1.0, -zT - 10 * extent);
  d.farPlane = std::max({1.0, -zT + 10 * extent, d.nearPlane + kMinExtent});
  return d;
}

DepthRange ViewState::UpdateFrame() {
  if (!DrawsModel()) return {};
  const DepthRange depth = FrameDepthRange();
  pModelTranslate = Vector(UiToModelTranslateXY(pUiTranslateX), UiToModelTranslateXY(pUiTranslateY),
                           UiToModelTranslateZ(pUiTranslateZ));
  MatrixBlock& m = m_renderer.ModelViewMatrix();
  m(0, 3) = static_cast<float>(pModelTranslate.X());
  m(1, 3) = static_cast<float>(pModelTranslate.Y());
  m(2, 3) = static_cast<float>(pModelTranslate.Z());
  pRotCenter.z = UiToModelTranslateZ(static_cast<float>(pRotCenterTranslate.Z()));
  pModelViewZ0 = UiToModelTranslateZ(0.0f);
  pPlaceRotationCentre();
  pRotCenterTranslate.Z(ModelToUiTranslateZ(pRotCenter.z));
  return depth;
}

void ViewState::pPlaceRotationCentre() {
  const PlaneBlock planes = GetPlaneEquation6(m_renderer.GridPlane(), m_renderer.ModelViewMatrix());
  if (!TestPointInPolyhedron(pRotCenter, planes, 0, 6) && pCenterMoveSection) {
    if (const auto z = CentreOnViewAxis(planes)) pRotCenter = Vec4Block{0.0f, 0.0f, *z, 1.0f};
  }
  pCenterMoveSection = false;
}

void ViewState::Render() {
  if (DrawsModel()) UpdateFrame();
  m_window.Repaint();
}

// ---- View axes ---------------------------------------------------------------------------

std::array<Vector, 3> ViewState::pModelAxes() const {
  const auto& trans = Models[0]->trans;
  return ModelAxes(m_clWS->m_isCrystal, trans ? &*trans : nullptr);
}

void ViewState::ChangeViewAxis(int axis) {
  if (axis < 0 || axis > 2 || !pHasModel()) return;
  const auto axes = pModelAxes();
  // The reference axis for each view axis: a with c, b with a, c with b.
  constexpr int kReference[3] = {2, 0, 1};
  ViewAxis(axes[axis], axes[kReference[axis]]);
}

void ViewState::ViewAxis(const Vector& view, const Vector& reference) {
  m_renderer.ModelViewMatrix() = AxisViewMatrix(view, reference);
  Render();
}

void ViewState::GetpCViewMatrix() {
  const auto axes = pModelAxes();
  pCViewMatrix = AxisViewMatrix(axes[2], axes[1]);
}

// ---- Display switches --------------------------------------------------------------------

std::array<Grid3D*, 3> ViewState::pAxisEdges() const {
  GroupGrid3D& grids = m_renderer.Grids();
  std::array<Grid3D*, 3> edges{};
  constexpr std::int64_t kIndex[3] = {0, 4, 8};
  for (std::size_t i = 0; i < 3; ++i)
    if (kIndex[i] < grids.GetSize()) edges[i] = grids.GetGrid(kIndex[i]);
  return edges;
}

void ViewState::SetDrawAxisColor(bool drawAxis, bool gridVisible) {
  const auto edges = pAxisEdges();
  const Vector black(0, 0, 0);
  const Vector colours[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
  if (drawAxis || !gridVisible) {
    for (Grid3D* e : edges)
      if (e) e->SetVisibility(drawAxis ? 1 : 0);
  }
  for (std::size_t i = 0; i < 3; ++i)
    if (edges[i]) edges[i]->m_color = drawAxis ? colours[i] : black;
}

void ViewState::SwitchDrawCoordAxis() {
  if (!pHasModel()) return;
  pDrawCoordAxis = !pDrawCoordAxis;
  SetDrawAxisColor(pDrawCoordAxis, pGridVisible);
  GridInit = false;
  Render();
}

void ViewState::ToggleGridVisible() {
  if (!pHasModel()) return;
  pGridVisible = !pGridVisible;
  GroupGrid3D& grids = m_renderer.Grids();
  for (std::int64_t i = 0; i < grids.GetSize(); ++i)
    if (Grid3D* e = grids.GetGrid(i)) e->SetVisibility(pGridVisible ? 1 : 0);
  if (!pGridVisible && pDrawCoordAxis) {
    for (Grid3D* e : pAxisEdges())
      if (e) e->SetVisibility(1);
  }
  GridInit = false;
  Render();
}

void ViewState::SwitchDrawSurface() {
  pDisplayMode = !pDisplayMode;
  GridPlaneInit = false;
  Render();
}

void ViewState::TogglePerspective() {
  SetSliderValue(m_sliderValue != 0 ? 0 : kSliderMaximum / 2);
  Render();
}

}  // namespace view
