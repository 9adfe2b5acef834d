#pragma once
// The model-view window: the program's one main window, with its OpenGL
// surface across the window above a band of controls, and the shared menu
// bar.  One instance exists during a run (Instance()); closing it ends the
// program.
//
// This is the window's frame: its size, surface, crystal-setting pop-up,
// start mode and worksheet file, and the entry points of the two loads.  The
// loads record what they were asked to load and title the window; the scene
// and its drawing are built on top of this.
#include <QMainWindow>
#include <QOpenGLWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QMimeData;
class WorkSheet1;

namespace wModelViewOpenGL {

class wModelViewOpenGL;

// The window's OpenGL surface: clears to white on every frame.
class Surface : public QOpenGLWidget {
  Q_OBJECT
public:
  explicit Surface(wModelViewOpenGL* owner);

protected:
  void initializeGL() override;
  void paintGL() override;

private:
  wModelViewOpenGL* m_clOwner;
};

class wModelViewOpenGL : public QMainWindow {
  Q_OBJECT
public:
  // Builds the window ("ModelView", content 624 by 403, at least 350 by
  // 300) with its controls and the shared menu bar; not shown yet.  Its
  // worksheet document is a new, empty one and it has no worksheet file.
  wModelViewOpenGL();
  ~wModelViewOpenGL() override;

  // Sets the fixed OpenGL state (smooth shading, one directional light with
  // a grey ambient part, depth test less-or-equal with clear depth 1, fastest
  // perspective correction, colour material for the front faces' ambient and
  // diffuse colours, lighting and normalisation, clockwise front faces with
  // back faces culled).  Called once, before the window is shown; the state
  // goes into the surface's context as soon as that exists.
  void OpenGLInit();
  // Stores the start mode and disables the crystal-setting pop-up.
  void SetStandAlone(bool flag);
  // Replaces the window's worksheet document with a new one and reads the
  // suite's worksheet file into it.  An empty path only clears the file.  A
  // missing file is reported and switches the window to stand-alone.  The
  // crystal-setting pop-up is then enabled only in suite mode for a crystal.
  void SetWSfile(const std::filesystem::path& file);
  // Load a CIF file, or a worksheet with its atom database, as the model.
  // For now each records the request (LoadRequests), titles the window with
  // the file's name and sets the crystal-setting pop-up as after a load;
  // OnLoadRequest, when set, sees every request (and may throw, as a load
  // may).
  void LoadModelWithCIF(const std::filesystem::path& file);
  void LoadModelWithWS(const std::filesystem::path& file);

  // The window's title (the framework's Title).
  QString Title() const { return windowTitle(); }
  void SetTitle(const QString& title) { setWindowTitle(title); }

  struct LoadRequest {
    enum class Kind { CIF, WorkSheet };
    Kind kind;
    std::filesystem::path file;
  };
  std::vector<LoadRequest> LoadRequests;
  std::function<void(const LoadRequest&)> OnLoadRequest;

  // True once the model's drawing data are ready; a frame draws the model
  // only then.  The application clears it before each load it starts.
  bool ModelInit = false;
  // No worksheet to write back: the program runs alone, or the suite's
  // worksheet file is missing.
  bool m_isStandAlone = false;
  // The suite's worksheet file; empty when there is none.
  std::filesystem::path m_fiWSPath;
  // The window's own worksheet document.
  std::shared_ptr<WorkSheet1> m_clWS;
  // The window is busy (loading); mouse navigation is off while it is set.
  bool pInit = false;
  // The window has been painted at least once.
  bool pOpened = false;
  // The fixed OpenGL state has been set in the surface's context.
  bool OpenGLStateSet() const { return m_bOpenGLStateSet; }

  Surface* OpenGLSurface1 = nullptr;
  QComboBox* CrystalSetting = nullptr;

signals:
  // The window has been painted for the first time.
  void FirstPainted();

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  friend class Surface;

  void Event_Open();
  void Event_Paint();
  void pLayout();
  void pApplyOpenGLState();
  void pAfterLoad(const std::filesystem::path& file);
  void RefreshControlBox() {}
  // The file a drag offers: its first item, when that is a local file of
  // the CIF kind; empty otherwise.
  static std::filesystem::path pDroppedCIF(const QMimeData* data);

  QWidget* m_clContent = nullptr;
  bool m_bOpenGLStateWanted = false;
  bool m_bOpenGLStateSet = false;
};

// The one model-view window: made by the first call, then the same window
// while it exists.
wModelViewOpenGL* Instance();
// The window when it exists, without making one.
wModelViewOpenGL* Existing();

} // namespace wModelViewOpenGL
