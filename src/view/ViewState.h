#pragma once
// The model-view window's logic without Qt or OpenGL: the camera, the view
// along a cell axis and the crystal-setting frame, the rotation centre, the
// mouse navigation, the display switches and the write-back of the chosen
// orientation into the suite's worksheet.  The window is a thin adapter over
// it: it forwards its events here and draws what the state holds.
//
// Units.  The view keeps its translation in window units
// (pUiTranslateX/Y/Z); a frame converts them to model units (Angstrom):
// x and y times pMoveScaleXY, z times pMoveScale minus pHomeZ, so window
// z 0 puts the model's origin pHomeZ in front of the eye.  The three camera
// constants come from InitCamera.
//
// A frame has two steps: UpdateFrame, the state update that writes the
// translation into the view matrix and places the rotation centre, and the
// drawing, which only reads the state.  Render runs the update at once and
// then asks the window to repaint, so code that follows a Render reads the
// matrix as that frame left it.
//
// Precision: the fields are floats (Single) or doubles exactly as the window
// keeps them, and every computation rounds where the window's does, so the
// results match its worked values bit for bit.
#include "geometry/MatrixBlock.h"
#include "geometry/Vector.h"
#include "scene/Grid3D.h"
#include "scene/ModelOpenGL.h"
#include "util/FileHelpers.h"
#include "view/ViewInterfaces.h"
#include "worksheet/WorkSheet1.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace view {

// The message of a save that failed, and the question asked when a window
// showing a changed non-crystal view closes.
inline constexpr const char* kSaveFailedMessage = "An error ocurred when saving the WS file.";
inline constexpr const char* kUseOrientationQuestion = "\"Do you want to use this model orientation?\"";
// What follows the worksheet's path when the file was changed by another
// program since the view read or last wrote it, and was therefore not written.
inline constexpr const char* kChangedByAnotherProgram =
    " was changed by another program; the orientation was not written to it.";

// The near and far planes of a frame's perspective (the field of view and
// the aspect ratio are the renderer's and the surface's).
struct DepthRange {
  double nearPlane = 1.0;
  double farPlane = 1.0;
};

class ViewState {
public:
  // A camera extent or depth extent below this (a model of one atom, an
  // empty import) counts as this many Angstrom.
  static constexpr double kMinExtent = 1.0;
  // The projection slider's range; its value is half the view angle.
  static constexpr int kSliderMaximum = 50;
  // The half view angle used for the slider at 0 (nearly parallel).
  static constexpr double kParallelHalfAngle = 0.005;

  ViewState(ViewWindow& window, ViewRenderer& renderer, KeyboardModifiers& keys);
  ViewState(const ViewState&) = delete;
  ViewState& operator=(const ViewState&) = delete;

  // ---- Worksheet -------------------------------------------------------------

  // Gives the view the suite's worksheet: a new document, read from `file`.
  // An empty path only forgets the file.  A missing file, one that cannot
  // be read, or one read only in part (cut short or not well formed; its
  // problems are listed in the message), is reported and leaves the view
  // stand-alone without a file and with a new document, so nothing is ever
  // written over it.  The file's identity (device and inode, size,
  // modification time) is kept as it was when the reading began: the view
  // writes only to the file it read or last wrote.
  void SetWSfile(const std::filesystem::path& file);

  // ---- View set-up and camera ------------------------------------------------

  // Sets up the view of freshly loaded scenes: merges their spheres and
  // edges and has the renderer build the draw data (false when the user
  // cancels: the view then shows what it showed before, Models and all,
  // unchanged); then the scenes become Models, replacing the shown ones, and
  // the set-up goes on: the camera, the first orientation and translation
  // (from the worksheet in suite mode, which is then saved with the state
  // OPENED, unless another program changed the file since it was read: the
  // closing tells of that), a frame, and the first view kept for
  // ParameterChanged.
  bool Init(std::vector<std::shared_ptr<ModelOpenGL>> models);
  // The same for the scenes in Models.
  bool Init() { return Init(Models); }
  // Rebuilds the view after the settings window's Redraw, whose caller has
  // cleared ModelInit, emptied the renderer and had the scenes rebuild their
  // render data: merges the scenes again, builds the draw data with the
  // detail of the visible sphere count, hands everything to the renderer
  // with the edges shown again, sets the camera from the slider and looks
  // along c whatever crystal setting is shown (the setting, the translation
  // and the worksheet stay), then draws.  Nothing of the view changes before the draw data are
  // built: false, with the view as it was and the pointer restored, when
  // the user cancels them.  The caller keeps what the view drew from (the
  // scenes' previous spheres and edges) alive until this returns.
  bool ReInit();
  // Camera distance and move scales from the longest edge of Models(0)'s
  // cell (bounding box) and the half view angle in degrees.  Nothing while
  // Models is empty.
  void InitCamera(double fieldOfView);

  // ---- Frames ------------------------------------------------------------------

  // The state update of one frame, when a model is shown (ModelInit and a
  // scene): the translation into the view matrix, pModelViewZ0, and the check
  // and placement of the rotation centre.  Returns the depth range.
  DepthRange UpdateFrame();
  // The depth range of the current translation, without changing anything.
  DepthRange FrameDepthRange() const;
  // True when a frame draws the model.
  bool DrawsModel() const { return ModelInit && pHasModel(); }
  // "Render now": UpdateFrame when a model is shown, then a repaint request.
  void Render();

  // ---- View axes -----------------------------------------------------------------

  // Looks along a (0), b (1) or c (2) (x, y, z for a non-crystal) and
  // redraws; any other axis, or no model, changes nothing.
  void ChangeViewAxis(int axis);
  // The rotation of the view matrix := looking along `view` with
  // `reference` to the right; translation 0; redraws.
  void ViewAxis(const Vector& view, const Vector& reference);
  // pCViewMatrix := the rotation that ChangeViewAxis(2) gives.
  void GetpCViewMatrix();

  // ---- Mouse -------------------------------------------------------------------------

  // The surface's mouse events (surface coordinates, y down).  MouseDown
  // takes the press (true) unless no model is loaded or the view is busy.
  bool MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseDrag(int x, int y);
  void MouseUp();
  // The projection slider moved to `value` (also when code sets it).
  void SliderValueChanged(int value);
  // Sets the slider (and runs its change handler when the value changes).
  void SetSliderValue(int value);
  int SliderValue() const { return m_sliderValue; }

  // The drag operations; none of them redraws.
  void RotateXY(int x, int y);
  void RotateZ(int x, int y);
  void Move(int x, int y);
  void MoveZ(int y);

  // Window units and model units.
  float ModelToUiTranslateXY(float x) const;
  float ModelToUiTranslateZ(float z) const;
  float UiToModelTranslateXY(float u) const;
  float UiToModelTranslateZ(float u) const;

  // ---- Display switches -------------------------------------------------------------

  // Edges 0, 4 and 8 (c, a, b from the origin) coloured red, green, blue and
  // shown, or black; edges that do not exist are left out.
  void SetDrawAxisColor(bool drawAxis, bool gridVisible);
  // The View menu's switches; the axis and grid switches do nothing while no
  // model is loaded.
  void SwitchDrawCoordAxis();
  void ToggleGridVisible();
  void SwitchDrawSurface();
  void TogglePerspective();

  // ---- Write-back ---------------------------------------------------------------------

  // Writes into the worksheet document and saves it; `use` takes the shown
  // orientation.  Nothing unless in suite mode with a loaded worksheet model
  // whose view was set up.  A file that another program changed since the
  // view read or last wrote it (another file renamed into place, other
  // bytes, the file gone), before the save or while it is made, is not
  // written: the path followed by kChangedByAnotherProgram is told.  A file
  // only touched, or saved anew with the same bytes, is written.  A failed
  // save, by exception too, is told as kSaveFailedMessage (with the reason)
  // and never leaves by exception, so the window closes all the same.
  void UpdateWS(bool use);
  // True when the view differs from the one Init set up (false before that):
  // the matrix by its texts, the translation as the first frame left it, and
  // the slider against the stored projection as numbers.
  bool ParameterChanged() const;
  // The sphere positions as the last frame drew them: turned by the view
  // matrix's 3x3 part times the drawing scale, without translation.
  std::vector<Vector> GetRotatedAtoms() const;
  // The write-back of a window about to close (its CancelClose, before the
  // application quits): asks once whether to take a changed non-crystal
  // view, writes, and clears m_isLoaded and pInit.
  void CancelClose();
  // The Close button and the "Use this orientation" button, up to the quit.
  void CloseButtonPushed();
  void UseThisOrientation();

  // ---- State ------------------------------------------------------------------------

  // The loaded scenes (one after a load); Models[0] is shown.
  std::vector<std::shared_ptr<ModelOpenGL>> Models;
  // The window's worksheet document (a new, empty one from construction on).
  std::shared_ptr<WorkSheet1> m_clWS;
  // The suite's worksheet file (set by SetWSfile; empty without one).
  const std::filesystem::path& WSPath() const { return m_fiWSPath; }
  // No worksheet to write back.
  bool m_isStandAlone = false;
  // A worksheet model is loaded (set by the load); the write-back needs it.
  bool m_isLoaded = false;
  // Busy: presses on the view are refused.
  bool pInit = false;
  // Drawing enabled.
  bool ModelInit = false;
  bool m_bIsClosePushed = false;
  bool m_bIsUseThisButtonPushed = false;
  // The crystal setting shown: 0 "c: I (a,b,c)", 1 "a: II (b,c,a)", 2 "b: III (c,a,b)".
  std::int32_t m_nCrystalSetting = 0;
  // The scene's scale, copied by the load; Move uses it.
  float Scale = 0.0f;

  // The renderer's display lists of spheres, edges and box faces are valid
  // (the surface clears them for a new GL context and sets them after a
  // frame that compiled them).
  bool SphInit = false;
  bool GridInit = false;
  bool GridPlaneInit = false;
  // The edges of all scenes, merged (none before a load's set-up).
  std::shared_ptr<GroupGrid3D> pGrid;
  // The rotation centre in eye space, its depth in window units, and the
  // request that the next frame place it anew.
  Vec4Block pRotCenter;
  Vector pRotCenterTranslate;
  bool pCenterMoveSection = false;
  // The mouse mode (the pressed mode button): 0 rotate, 1 zoom, 2 move.
  int pViewMode = 0;

  // ---- State kept by the view itself, as the window and the tests read it ------------

  // Cell edges shown; the three edges from the origin coloured; box faces drawn.
  bool GridVisible() const { return pGridVisible; }
  bool DrawCoordAxis() const { return pDrawCoordAxis; }
  bool DisplayMode() const { return pDisplayMode; }
  // The crystal-setting frame, and the view and translation as Init left them.
  const MatrixBlock& CViewMatrix() const { return pCViewMatrix; }
  const MatrixBlock& InitialModelViewMatrix() const { return pInitialModelViewMatrix; }
  const Vector& InitialModelTranslate() const { return pInitialModelTranslate; }
  // The translation in model units, and in window units.
  const Vector& ModelTranslate() const { return pModelTranslate; }
  float UiTranslateX() const { return pUiTranslateX; }
  float UiTranslateY() const { return pUiTranslateY; }
  float UiTranslateZ() const { return pUiTranslateZ; }
  // The largest extent of the display range, the model z of window depth 0.
  float MaxRange() const { return pMaxRange; }
  float ModelViewZ0() const { return pModelViewZ0; }
  // The camera: the half view angle, the home distance and the move scales.
  double FieldOfView() const { return pFieldOfView; }
  double HomeZ() const { return pHomeZ; }
  double MoveScale() const { return pMoveScale; }
  double MoveScaleXY() const { return pMoveScaleXY; }
  // The number of spheres of all scenes.
  std::int64_t AtomCount() const { return nAtom; }
  // The drag: where its last step was, the keys held at the press, the
  // Shift lock of RotateXY (0 none yet, 1 horizontal, 2 vertical, 3
  // diagonal with equal signs, 4 with opposite signs), and whether a
  // rotation turns freely (true) or about the viewing axis.
  int DownX() const { return pDownX; }
  int DownY() const { return pDownY; }
  bool ShiftKeyAtPress() const { return pShiftKey; }
  bool ControlKeyAtPress() const { return pControlKey; }
  int DragDirection() const { return pDragDirection; }
  bool IsDragXY() const { return pIsDragXY; }

private:
  bool pHasModel() const { return !Models.empty() && Models[0] != nullptr; }
  const Transform& pFirstTransform() const;
  // Merges the spheres (into the empty `spheres`) and edges (into `grid`,
  // new) of every scene of `models` by reference; `maxRange` from the first
  // scene's display range.
  // The draw data of the merged scenes, made beside what is shown (a
  // rebuild picks its mesh detail by the visible spheres).  False when the
  // user cancelled; what is shown has not changed then, nor when it throws.
  bool pPrepareDrawData(const std::vector<std::shared_ptr<ModelOpenGL>>& models, bool rebuild, GroupElem3D& spheres,
                        std::shared_ptr<GroupGrid3D>& grid, float& maxRange);
  static void pMergeScenes(const std::vector<std::shared_ptr<ModelOpenGL>>& models, GroupElem3D& spheres,
                           std::shared_ptr<GroupGrid3D>& grid, float& maxRange);
  // Hands the merged spheres, pGrid and the first scene's faces and scale to
  // the renderer, marks its lists for compiling anew and colours the axis
  // edges.
  void pHandOver(const GroupElem3D& spheres);
  // The axes a, b, c of Models(0) as the view axes use them.
  std::array<Vector, 3> pModelAxes() const;
  // The longest of the Cartesian images of the three unit (or `r`-long)
  // cell edges, at least kMinExtent.
  double pLongestEdge(double r) const;
  // The view matrix := identity with its 3x3 part pCViewMatrix x stored.
  void pApplyStoredRotation();
  // The translation of cases B and C of Init (suite mode).
  void pTranslationFromWorksheet();
  void pSaveOpenedWorksheet();
  // True when the worksheet file is still the one the view last read or
  // wrote: the same identity, or the same bytes.
  bool pWorksheetFileUnchanged() const;
  enum class WorksheetSave { Saved, ChangedByAnotherProgram, Failed };
  // Saves m_clWS to the worksheet file when it is unchanged, checked before
  // the save and again just before the file is replaced, and records the
  // file as written.  Failed: the writer has shown its message.  A value the
  // writer refuses leaves by exception.
  WorksheetSave pSaveWorksheet();
  // M := T(k) x r x T(-k) x M about the rotation centre k, then the
  // translation values from M.
  void pTurnAboutCentre(const MatrixBlock& r);
  // The relocation of the rotation centre (part of UpdateFrame).
  void pPlaceRotationCentre();
  // Edges 0, 4 and 8 of the renderer's segments; nullptr for one that does
  // not exist.
  std::array<Grid3D*, 3> pAxisEdges() const;
  // The answer to the closing question (Yes only for a changed non-crystal).
  bool pAskToUseOrientation();
  void pTakeShownView();

  std::filesystem::path m_fiWSPath;
  // The worksheet file as the view last read or wrote it, and its bytes; a
  // write-back goes only to a file that is still the same.
  std::optional<mFiles::FileIdentity> m_wsFileIdentity;
  std::string m_wsFileBytes;
  // The closing question has been asked (Init clears it).
  bool m_bIsUseOrientationMsgAnswered = false;
  bool pGridVisible = false;
  bool pDrawCoordAxis = false;
  bool pDisplayMode = false;
  MatrixBlock pCViewMatrix;
  MatrixBlock pInitialModelViewMatrix;
  Vector pInitialModelTranslate;
  // True once Init has kept its first view.
  bool m_hasInitialView = false;
  Vector pModelTranslate;
  float pUiTranslateX = 0.0f;
  float pUiTranslateY = 0.0f;
  float pUiTranslateZ = 0.0f;
  float pMaxRange = 0.0f;
  float pModelViewZ0 = 0.0f;
  double pFieldOfView = 0.0;
  double pHomeZ = 0.0;
  double pMoveScale = 0.0;
  double pMoveScaleXY = 0.0;
  std::int64_t nAtom = 0;
  int pDownX = 0;
  int pDownY = 0;
  bool pShiftKey = false;
  bool pControlKey = false;
  int pDragDirection = 0;
  bool pIsDragXY = false;

  ViewWindow& m_window;
  ViewRenderer& m_renderer;
  KeyboardModifiers& m_keys;
  int m_sliderValue = 0;
};

}  // namespace view
