#pragma once
// The model-view window: the program's one main window, with its OpenGL
// surface across the window above a band of controls (mouse modes, the
// projection slider, the view-axis buttons, the crystal setting or the
// "Use this orientation" button, Close), and the shared menu bar.  One
// instance exists during a run (Instance()); closing it ends the program.
//
// The window is a thin adapter over the view logic (view::ViewState): it
// owns the widgets, the events, the GL context and the renderer, forwards
// the events to the logic and draws what the logic holds.
#include "render/OpenGLRender.h"
#include "render/SphereMesh.h"
#include "view/ViewState.h"

#include <QMainWindow>
#include <QOpenGLWidget>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QMimeData;
class QPrinter;
class QSlider;
class QStackedWidget;
class WorkSheet1;
namespace wBrowser {
class wBrowser;
}
namespace wSymmetry {
class wSymmetry;
}

namespace wModelViewOpenGL {

class wModelViewOpenGL;

// What the program says when no usable OpenGL can draw the model.
inline constexpr const char* kNoOpenGLMessage = "OpenGL is not available; Lumivane cannot draw the model.";

// The window's OpenGL surface: draws one frame of the view on every paint.
class Surface : public QOpenGLWidget {
  Q_OBJECT
public:
  explicit Surface(wModelViewOpenGL* owner);

  // The format of the surface's contexts: 8 bits a colour, 24 depth bits,
  // double-buffered, the compatibility profile.
  static QSurfaceFormat Format();
  // The surface has a context that it can draw into.
  bool HasContext() const;

protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  wModelViewOpenGL* m_clOwner;
  bool m_bPressed = false;
  // The last frame showed a model.
  bool m_bModelFrame = false;
};

// The bevel buttons of the band: a view-axis button (bbDirection) or a
// mouse-mode button (tbSwitch), knowing its index within its array.  They
// never take the keyboard focus.
class BandButton : public QPushButton {
  Q_OBJECT
public:
  BandButton(int index, QWidget* parent);
  const int Index;
};
using bbDirection = BandButton;
using tbSwitch = BandButton;

class wModelViewOpenGL : public QMainWindow, public view::ViewWindow, public view::KeyboardModifiers {
  Q_OBJECT
public:
  // Builds the window ("ModelView", content 624 by 403, at least 350 by
  // 300) with its controls and the shared menu bar, and binds its menu
  // handlers; not shown yet.  Its worksheet document is a new, empty one and
  // it has no worksheet file.
  wModelViewOpenGL();
  ~wModelViewOpenGL() override;

  // Makes the renderer and asks for the fixed OpenGL state, which every
  // context of the surface receives in initializeGL.  False, with nothing
  // set, when there is no usable OpenGL (OpenGLAvailable): the window must
  // then not be shown, since nothing could draw it.
  bool OpenGLInit();
  // OpenGL can draw the surface: the platform draws windows (offscreen and
  // minimal have none to show) and a context of the surface's format can be
  // made and made current.  Checked once per run.
  static bool OpenGLAvailable();
  // Stores the start mode and disables the crystal-setting pop-up.
  void SetStandAlone(bool flag);
  // Replaces the window's worksheet document with a new one and reads the
  // suite's worksheet file into it (see ViewState::SetWSfile); the
  // crystal-setting pop-up is then enabled only in suite mode for a crystal.
  void SetWSfile(const std::filesystem::path& file);
  // Load a CIF file, or a worksheet with its atom database, as the model,
  // and show it once the window has been painted.  The new model replaces
  // the shown one only once it is ready to draw: a load that is cancelled
  // or fails (a reader's exception passes on) leaves the window as it was.
  // A cancelled load with no model shown closes the window, which ends the
  // program.  Not started while another job runs.
  void LoadModelWithCIF(const std::filesystem::path& file);
  void LoadModelWithWS(const std::filesystem::path& file);
  // Rebuilds and redraws the view after the settings window's Redraw has
  // had the scene rebuild its render data; see ViewState::ReInit.  False
  // when the user cancelled the draw data: the view then stays as it was.
  bool ReInit() { return m_view.ReInit(); }
  // Every control of the window, the surface included.
  void ControlsEnabled(bool enabled);
  // View along a (0), b (1) or c (2).
  void ChangeViewAxis(int axis) { m_view.ChangeViewAxis(axis); }

  // The window's title (the framework's Title).
  QString Title() const { return windowTitle(); }
  void SetTitle(const QString& title) { setWindowTitle(title); }

  // Every load request, in order; OnLoadRequest, when set, sees each one
  // before the load runs (and may throw, as a load may).
  struct LoadRequest {
    enum class Kind { CIF, WorkSheet };
    Kind kind;
    std::filesystem::path file;
  };
  std::vector<LoadRequest> LoadRequests;
  std::function<void(const LoadRequest&)> OnLoadRequest;
  // Loads are recorded (and seen by OnLoadRequest) but not run: for tests
  // of the application's routing of files to the window.
  bool RecordLoadsOnly = false;

  // The atom list and the symmetry list, made by the first View > Atom
  // Browser or View > Symmetry (with or without a model), then kept; they
  // float above the window, which owns them.
  wBrowser::wBrowser* AtomBrowser() const;
  wSymmetry::wSymmetry* SymmetryWindow() const;

  // The view logic and the renderer.
  view::ViewState& View() { return m_view; }
  OpenGLModule::OpenGLRender* OpenGLControl() { return m_clRender.get(); }

  // No worksheet to write back: started alone, or the suite's worksheet
  // could not be read.
  bool IsStandAlone() const { return m_view.m_isStandAlone; }

  // Drawing enabled: a frame draws the model.
  bool ModelInit() const { return m_view.ModelInit; }
  void SetModelInit(bool enabled) { m_view.ModelInit = enabled; }
  // The suite's worksheet file (empty without one) and the window's own
  // worksheet document.
  const std::filesystem::path& WSPath() const { return m_view.WSPath(); }
  const std::shared_ptr<WorkSheet1>& WorkSheet() const { return m_view.m_clWS; }
  // Busy: a load or the view's set-up runs; presses on the surface are refused.
  bool IsBusy() const { return m_view.pInit; }
  // The window has been painted at least once.
  bool IsOpened() const { return pOpened; }
  // The loaded model's cell (a, b, c, alpha, beta, gamma) and display range.
  const std::array<float, 6>& Cell() const { return m_aCell; }
  const std::array<float, 6>& Range() const { return m_aRange; }
  // Sphere count and triangles per sphere of the draw data.
  std::int64_t VisibleAtomCount() const { return nVisibleAtom; }
  std::int64_t FaceCount() const { return nFace; }
  // The fixed OpenGL state has been set in the surface's current context.
  bool OpenGLStateSet() const { return m_bOpenGLStateSet; }

  // A model is shown: a load has set up its view.
  bool ModelShown() const { return !m_view.Models.empty() && m_view.pGrid != nullptr; }

  // The control event handlers.  The surface's: one frame (true when no
  // model was drawn), a press (true takes it), the drag steps, the pointer's
  // moves, the release and the pointer leaving the surface.
  bool OpenGLSurface1_Render(Surface& surface);
  bool OpenGLSurface1_MouseDown(int x, int y);
  void OpenGLSurface1_MouseDrag(int x, int y);
  void OpenGLSurface1_MouseMove(int x, int y);
  void OpenGLSurface1_MouseUp(int x, int y);
  void OpenGLSurface1_MouseExit();
  // A view-axis button: view along its axis.  A mouse-mode button: the
  // three act as one radio group whose pressed member is the mouse mode.
  void bbDirection_Action(BandButton& button);
  void tbSwitch_Action(BandButton& button);
  // The projection slider's value changed (by the user or by code).
  void sSlider_ValueChanged(QSlider& slider);
  // Close and "Use this orientation": the write-back in suite mode, then
  // the program ends (once a running job has ended).
  void CloseButton_Action();
  void UseThisButton_Action();
  // The crystal-setting pop-up: opened (selection changes come from code),
  // pressed (from here on they come from the user), its selection changed.
  void CrystalSetting_Open();
  void CrystalSetting_MouseDown();
  void CrystalSetting_Change(int index);

  // The menu commands bound by item name (true: handled).
  bool _EditUndo_Action();
  bool _FileClose_Action();
  bool _FilePageSetup_Action();
  bool _FilePrint_Action();
  bool _FileSave_Action();
  bool _ViewAxisA_Action();
  bool _ViewAxisB_Action();
  bool _ViewAxisC_Action();
  bool _ViewBrowser_Action();
  bool _ViewCoordAxis_Action();
  bool _ViewFullScreen_Action();
  bool _ViewGridVisible_Action();
  bool _ViewProjection_Action();
  bool _ViewSurface_Action();
  bool _ViewSymmetry_Action();
  bool _ViewViewOption_Action();
  // Save Image into `file` without the dialog (false, reported, when it
  // cannot be written); Print onto `printer` without the dialog.
  bool SaveImageTo(const std::filesystem::path& file);
  void PrintOn(QPrinter& printer);

  // The controls.
  std::array<BandButton*, 3> bbDirection{};
  QSlider* sSlider = nullptr;
  QLabel* stProjectionConrol = nullptr;
  std::array<BandButton*, 3> tbSwitch{};
  Surface* OpenGLSurface1 = nullptr;
  QPushButton* CloseButton = nullptr;
  QStackedWidget* PagePanel1 = nullptr;
  QComboBox* CrystalSetting = nullptr;
  QPushButton* UseThisButton = nullptr;
  QLabel* stCrystalSetting = nullptr;

  // view::ViewWindow
  int SurfaceWidth() const override;
  int SurfaceHeight() const override;
  int WindowWidth() const override;
  int WindowHeight() const override;
  void Repaint() override;
  void SetCursor(view::ViewCursor cursor) override;
  void ShowSliderValue(int value) override;
  void ShowCrystalSetting(int setting) override;
  // view::KeyboardModifiers: the keys held at the last press on the surface.
  bool ShiftKey() const override;
  bool ControlKey() const override;

signals:
  // The window has been painted for the first time.
  void FirstPainted();

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class Surface;
  class RendererLink;

  void pCreateControls();
  void pLayout();
  // The width of the crystal-setting panel, which holds the whole pop-up.
  int pPanelWidth() const;
  void AddMenuHandlers();
  // The window's own events.
  void Event_Activate();
  void Event_CancelClose();
  void Event_DropObject(const std::filesystem::path& file);
  void Event_EnableMenuItems();
  void Event_Open();
  void Event_Paint();
  // A new context of the surface: the renderer's fixed state, every cache
  // to be made anew.
  void pInitializeContext();
  // The next frame of the surface (updating the view for it), and the
  // caches' flags once the renderer has drawn it.
  OpenGLModule::OpenGLRender::Frame pNextFrame(int width, int height);
  void pFrameDrawn(const OpenGLModule::OpenGLRender::Frame& frame);
  // The load's steps around the scene's initialisation.
  void pLoad(const std::filesystem::path& file, bool worksheet);
  // The load as one job; false when the window is to close.
  bool pLoadModel(const std::filesystem::path& file, bool worksheet);
  // Runs Init once the window has been painted and a model waits for it.
  void pInitWhenPainted();
  // The atom list and the symmetry list that are on screen list `model`, as
  // their menu items would fill them; neither is shown, raised or focused.
  // A list that memory does not suffice for is hidden, and the user told;
  // the model stays shown.
  void pRefillShownLists(const ModelOpenGL& model);
  // The window lies wholly on its screen; otherwise says so.
  bool pOnScreen();
  // The picture of the surface as the last frame left it.
  QImage pCapture();
  static std::filesystem::path pDroppedCIF(const QMimeData* data);

  std::unique_ptr<OpenGLModule::OpenGLRender> m_clRender;
  std::unique_ptr<RendererLink> m_clRendererLink;
  view::ViewState m_view;
  QWidget* m_clContent = nullptr;
  std::unique_ptr<QPrinter> myPrinter;
  QPointer<wBrowser::wBrowser> pMyBrowser;
  QPointer<wSymmetry::wSymmetry> pSymmetryWindow;
  // The atom list was last filled with the imported atoms (Option held), not
  // the expanded ones.
  bool m_bBrowserOriginal = false;
  Qt::KeyboardModifiers m_pressModifiers;
  // The pop-up's selection is set by code (not by the user).
  bool m_isOpenChange = true;
  // A load ended before the first paint: the first paint sets up its view.
  bool m_bInitPending = false;
  bool m_bOpenGLStateSet = false;
  // The window has been painted at least once.
  bool pOpened = false;
  std::array<float, 6> m_aCell{};
  std::array<float, 6> m_aRange{};
  // Visible spheres of the draw data, and triangles per sphere mesh.
  std::int64_t nVisibleAtom = 0;
  std::int64_t nFace = 0;
  // A close waits for the running job to end.
  bool m_bClosePending = false;
};

// The one model-view window: made by the first call, then the same window
// while it exists.
wModelViewOpenGL* Instance();
// The window when it exists, without making one.
wModelViewOpenGL* Existing();

} // namespace wModelViewOpenGL
