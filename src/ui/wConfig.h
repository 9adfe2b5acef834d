#pragma once
// The settings window of one scene: the display size and colour of each
// element, the display range along a, b and c and the drawing scale, edited
// in place in the scene, and the Redraw button that rebuilds the scene's
// render data and then the main window's drawing.  Edits show only after a
// Redraw.  The scene makes the window hidden and owns it; the main window's
// View Options command shows it.  While the program runs, closing it only
// hides it; it really closes when the application quits or its scene goes.
#include "crystal/Element.h"
#include "scene/SceneWindows.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>

class ModelOpenGL;
class NumEditField;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace wConfig {

class wConfig;

// One colour swatch of the element columns: paints its element's colour,
// shows the pointing finger over an element, and opens the colour picker on
// a release inside it.
class rColor : public QWidget {
  Q_OBJECT
public:
  rColor(wConfig* owner, int index);
  const int Index;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  wConfig* m_clOwner;
};

// What Redraw needs of the main window once the scene's new render data are
// built: an optional step before the rebuild (StopDrawing), then the rebuild
// of the drawing from the scene (ReInit; false when its own progress sheet
// was cancelled, the drawing then unchanged).  Unset, a step is skipped.
struct RedrawTarget {
  std::function<void()> StopDrawing;
  std::function<bool()> ReInit;
};

class wConfig : public QWidget, public ConfigWindowLink {
  Q_OBJECT
public:
  // Builds the window (280 by 366, fixed size, empty title) with its 39
  // controls, hidden.
  wConfig();
  ~wConfig() override;

  // ConfigWindowLink
  void SetTargetModel(ModelOpenGL* scene) override { TargetModel = scene; }
  // Title, range, scale, scroll range, element columns and unit from the
  // scene; changes nothing in the scene and does not show the window.
  void Init() override;
  void SetDisposing(bool disposing) override { Disposing = disposing; }
  void Close() override { close(); }

  ModelOpenGL* TargetModel = nullptr;
  RedrawTarget wTarget;
  bool Disposing = false;
  // The colour picker, preset with the element's colour; an invalid colour
  // means the user cancelled.  Qt's colour dialog unless replaced.
  std::function<QColor(const QColor& initial)> PickColor;

  // Rebuilds the scene's render data from the range (pairs sorted for the
  // build, restored as typed afterwards) and the element settings, beside
  // the drawn ones, then the main window's drawing.  Cancel at any step
  // puts the scene's previous render data back, so the view stays as it
  // was.  A scale that is not a positive number, or a range whose atom
  // copies would not fit in memory, is refused with a message before
  // anything changes.  Not started while another job runs; edits made
  // during a job reach the scene once it has ended.
  void pbDraw_Action();

  QPushButton* pbDraw = nullptr;
  std::array<QLineEdit*, 4> efElement{};
  std::array<NumEditField*, 4> efSize{};
  std::array<rColor*, 4> rColors{};
  QScrollBar* sbElements = nullptr;
  std::array<NumEditField*, 6> efRange{};
  NumEditField* efScale = nullptr;
  QLabel* stUnit = nullptr;
  // The window's labels in order of creation (for layout checks).
  std::vector<QLabel*> Labels;
  std::array<QWidget*, 5> Lines{};

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  friend class rColor;
  // The element shown in column i, or nullptr past the end of the list.
  ::Element* pElementOf(int column) const;
  void pShowElements(int first);
  void pShowUnit();
  void sbElements_ValueChanged(int value);
  void rColor_Paint(rColor& swatch);
  void rColor_MouseUp(rColor& swatch, int x, int y);
  void pCreateControls();

  bool pIsShowing = false;
  int pOffsetShowElements = 0;
  bool m_bHidingAsTyped = false;
};

// Installs the settings window as the one every new scene makes.
void InstallFactory();
// The scene's settings window, or nullptr when it has none of this kind
// (the main window sets its wTarget after a load and shows it from View >
// View Options...).
wConfig* ConfigWindowOf(const ModelOpenGL& scene);

} // namespace wConfig
