// The main window's frame: size and layout, the shared menu bar, the OpenGL
// surface and its fixed state, start mode and worksheet file, the load entry
// points, dropped files and closing.
#include "ui/wModelViewOpenGL.h"

#include "FakeMessages.h"
#include "TextFits.h"
#include "UiTestSupport.h"
#include "ui/Menu.h"
#include "ui/wBrowser.h"
#include "ui/wSymmetry.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <GL/gl.h>

#include <memory>
#include <utility>

using namespace uitest;
using Window = wModelViewOpenGL::wModelViewOpenGL;

namespace {

// Calls OpenGLInit before show, so the fixed OpenGL state is recorded before any context exists
// and is applied once one is made. It then waits for exposure and for IsOpened. EXPECT is used
// rather than ASSERT because googletest's ASSERT macros can only return from functions returning
// void.
std::unique_ptr<Window> ShownWindow() {
  auto w = std::make_unique<Window>();
  w->OpenGLInit();
  w->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_TRUE(WaitFor([&] { return w->IsOpened(); }));
  return w;
}

// Returns a new QMimeData that the caller must own. DragAndDrop wraps it in a unique_ptr. Each
// path becomes a local-file URL in the given order, and the order matters because the window
// judges a drop by its first item.
QMimeData* Urls(const std::vector<fs::path>& files) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
  data->setUrls(urls);
  return data;
}

// Sends a drag-enter and, when it was accepted, a drop; true when accepted.
bool DragAndDrop(Window& w, const std::vector<fs::path>& files) {
  // The events only point at the mime data, so the unique_ptr keeps it alive across both events
  // and deletes it afterwards.
  std::unique_ptr<QMimeData> data(Urls(files));
  const QPoint at(100, 100);
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  // An unaccepted drag-enter means no drop would ever follow, so the drop is not sent and false is
  // reported.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  return drop.isAccepted();
}

// A control's place in the window's content area.
QRect InContent(Window& w, QWidget* control) {
  // Maps the control's top-left corner into central-widget coordinates. Controls on the stacked
  // panel's pages and controls placed directly in the window are then measured from the same
  // origin.
  return QRect(control->mapTo(w.centralWidget(), QPoint(0, 0)), control->size());
}

} // namespace

// The window is built but never shown, so these are construction-time values only.
TEST(ModelViewWindow, BuiltWithItsDesignValues) {
  Window w;
  EXPECT_EQ(w.windowTitle(), "ModelView");
  ASSERT_NE(w.centralWidget(), nullptr);
  EXPECT_EQ(w.centralWidget()->size(), QSize(624, 403));
  EXPECT_EQ(w.centralWidget()->minimumSize(), QSize(350, 300));
  // The surface spans the full width and stops 50 pixels above the bottom of the content (403 -
  // 353), leaving that band for the controls.
  EXPECT_EQ(w.OpenGLSurface1->geometry(), QRect(0, 0, 624, 353));
  // 86 wide, or as wide as its rows need (PopupRowsFitOnScreen).
  EXPECT_GE(w.CrystalSetting->width(), 86);
  // The pop-up's left edge and top edge stay fixed at 452,365 whatever width the style gives it.
  EXPECT_EQ(InContent(w, w.CrystalSetting), QRect(452, 365, w.CrystalSetting->width(), 20));
  ASSERT_EQ(w.CrystalSetting->count(), 3);
  EXPECT_EQ(w.CrystalSetting->itemText(0), "c: I (a,b,c)");
  EXPECT_EQ(w.CrystalSetting->itemText(1), "a: II (b,c,a)");
  EXPECT_EQ(w.CrystalSetting->itemText(2), "b: III (c,a,b)");
  EXPECT_EQ(w.CrystalSetting->currentIndex(), 0);
  // Opened: busy, accepting drops, pop-up disabled; no worksheet file, no model.
  EXPECT_TRUE(w.IsBusy());
  EXPECT_TRUE(w.acceptDrops());
  EXPECT_FALSE(w.CrystalSetting->isEnabled());
  EXPECT_TRUE(w.WSPath().empty());
  ASSERT_NE(w.WorkSheet(), nullptr);
  // Neither a model nor the opened state exists until the window has been shown and painted.
  EXPECT_FALSE(w.ModelInit());
  EXPECT_FALSE(w.IsOpened());
}

TEST(ModelViewWindow, EveryControlAtItsPlaceTheBandKeptToTheBottomWhenResized) {
  Window w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int popupWidth = w.CrystalSetting->width();
  // The panel holds the whole pop-up (as wide as the style needs for its
  // rows, more than its design width of 86 here), and Close follows it.
  const int panelWidth = std::max(189, 100 + popupWidth);
  // Design places in the 624 x 403 content.  "Use this orientation" moves
  // with its panel, so that it stays reachable at the smallest size.
  const std::vector<std::pair<QWidget*, QRect>> places = {
      {w.bbDirection[0], {254, 365, 24, 24}},   {w.bbDirection[1], {290, 365, 24, 24}},
      {w.bbDirection[2], {326, 365, 24, 24}},   {w.sSlider, {136, 374, 100, 16}},
      {w.stProjectionConrol, {122, 356, 90, 14}}, {w.tbSwitch[2], {80, 365, 24, 24}},
      {w.tbSwitch[0], {8, 364, 24, 24}},        {w.tbSwitch[1], {44, 365, 24, 24}},
      {w.CloseButton, {352 + panelWidth, 365, 63, 25}}, {w.PagePanel1, {352, 355, panelWidth, 42}},
      {w.CrystalSetting, {452, 365, popupWidth, 20}}, {w.UseThisButton, {362, 365, 167, 25}},
      {w.stCrystalSetting, {356, 365, 90, 22}},
  };
  // These are the design size, a larger size, the minimum size and a much larger size.
  const QSize sizes[] = {{624, 403}, {724, 453}, {350, 300}, {1000, 800}};
  for (const QSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    // resize covers the whole window, menu bar included, so the menu bar's height is added to
    // reach the wanted content size.
    w.resize(size.width(), size.height() + w.menuBar()->height());
    // The layout may settle only after events are processed, so the test waits for the central
    // widget to reach the size.
    ASSERT_TRUE(WaitFor([&] { return w.centralWidget()->size() == size; }));
    EXPECT_EQ(w.OpenGLSurface1->geometry(), QRect(0, 0, size.width(), size.height() - 50));
    // The band keeps its distance from the bottom edge. At 724 x 453, down is 50, so UseThisButton
    // is expected at 362,415. At 350 x 300, down is -103 and the pop-up's top moves to 262.
    const int down = size.height() - 403;
    for (const auto& [control, place] : places)
      EXPECT_EQ(InContent(w, control), place.translated(0, down)) << control->objectName().toStdString();
  }
  // No control of the band covers another (the panel's two pages are never
  // shown together), and the panel's controls lie wholly inside it.
  auto page = [&](QWidget* c) { return c->parentWidget() == w.PagePanel1->widget(1) ? 1 : 0; };
  for (const auto& [a, placeA] : places) {
    for (const auto& [b, placeB] : places) {
      // The panel is skipped because it contains its own controls. page() returns 1 only for
      // children of page 1, so UseThisButton is the only control on page 1 and is compared with no
      // other entry in the list.
      if (a == b || a == w.PagePanel1 || b == w.PagePanel1 || page(a) != page(b)) continue;
      EXPECT_FALSE(placeA.intersects(placeB)) << a->objectName().toStdString() << " / " << b->objectName().toStdString();
    }
  }
  // Each inner control's geometry is in its page's coordinates, and it is tested against a
  // rectangle of the panel's size at the origin.
  for (QWidget* inner : {static_cast<QWidget*>(w.CrystalSetting), static_cast<QWidget*>(w.stCrystalSetting), static_cast<QWidget*>(w.UseThisButton)})
    EXPECT_TRUE(QRect(QPoint(0, 0), w.PagePanel1->size()).contains(inner->geometry())) << inner->objectName().toStdString();
  // With the design width of 86, panelWidth is max(189, 186) = 189, so Close ends at 352 + 189 +
  // 63 = 604. This bound holds only while the pop-up is at most 109 wide.
  EXPECT_LE(352 + panelWidth + 63, 624);  // Close still inside the design width
  // Not smaller than 350 x 300.  Close is cut there; File > Close remains.
  w.resize(100, 100);
  // A request below the minimum is clamped, so the content settles at 350 x 300.
  EXPECT_TRUE(WaitFor([&] { return w.centralWidget()->size() == QSize(350, 300); }))
      << w.centralWidget()->width() << " x " << w.centralWidget()->height();
  // At the minimum size, Close's right edge lies past the 350-pixel content width.
  EXPECT_GT(InContent(w, w.CloseButton).right(), 350);
  QAction* fileClose = Menu::Instance().FindItem("FileClose");
  ASSERT_NE(fileClose, nullptr);
  bool inMenuBar = false;
  // Walks each top-level menu of the bar, looking for the shared FileClose action among its items.
  for (QAction* menu : w.menuBar()->actions())
    if (menu->menu() && menu->menu()->actions().contains(fileClose)) inMenuBar = true;
  EXPECT_TRUE(inMenuBar);
  EXPECT_TRUE(w.menuBar()->isVisible());
}

TEST(ModelViewWindow, ControlsStartWithTheirDesignValues) {
  Window w;
  const char* axes[3] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w.bbDirection[i]->text(), axes[i]);
    // Each button's Index matches its position in its array, from 0 to 2.
    EXPECT_EQ(w.bbDirection[i]->Index, i);
    EXPECT_EQ(w.tbSwitch[i]->Index, i);
    EXPECT_TRUE(w.tbSwitch[i]->text().isEmpty());
    EXPECT_FALSE(w.tbSwitch[i]->icon().isNull()) << i;
    EXPECT_TRUE(w.tbSwitch[i]->isCheckable());
    // Only the first switch starts checked.
    EXPECT_EQ(w.tbSwitch[i]->isChecked(), i == 0);  // rotate
    // Both kinds of button are handled through QPushButton. All six start disabled and never take
    // keyboard focus.
    for (QPushButton* b : {static_cast<QPushButton*>(w.bbDirection[i]), static_cast<QPushButton*>(w.tbSwitch[i])}) {
      EXPECT_FALSE(b->isEnabled());
      EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
  }
  EXPECT_EQ(w.sSlider->minimum(), 0);
  EXPECT_EQ(w.sSlider->maximum(), 50);
  EXPECT_EQ(w.sSlider->value(), 0);
  EXPECT_EQ(w.sSlider->singleStep(), 1);
  EXPECT_EQ(w.sSlider->pageStep(), 20);
  EXPECT_TRUE(w.sSlider->hasTracking());
  EXPECT_EQ(w.sSlider->tickPosition(), QSlider::NoTicks);
  EXPECT_FALSE(w.sSlider->isEnabled());
  EXPECT_EQ(w.stProjectionConrol->text(), "Projection Control:");
  EXPECT_EQ(w.CloseButton->text(), "Close");
  EXPECT_TRUE(w.CloseButton->isEnabled());
  // Neither button is default or autoDefault, so pressing Enter in the window does not trigger it.
  EXPECT_FALSE(w.CloseButton->isDefault() || w.CloseButton->autoDefault());
  EXPECT_EQ(w.UseThisButton->text(), "Use this orientation");
  EXPECT_FALSE(w.UseThisButton->isDefault() || w.UseThisButton->autoDefault());
  EXPECT_EQ(w.stCrystalSetting->text(), "Crystal Setting");
  EXPECT_EQ(w.stCrystalSetting->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  ASSERT_EQ(w.PagePanel1->count(), 2);
  EXPECT_EQ(w.PagePanel1->currentIndex(), 0);
  // The pop-up and its label sit on page 0, which is shown first. The orientation button sits on
  // page 1.
  EXPECT_EQ(w.CrystalSetting->parentWidget(), w.PagePanel1->widget(0));
  EXPECT_EQ(w.stCrystalSetting->parentWidget(), w.PagePanel1->widget(0));
  EXPECT_EQ(w.UseThisButton->parentWidget(), w.PagePanel1->widget(1));
}

TEST(ModelViewWindow, PopupRowsFitOnScreen) {
  auto w = ShownWindow();
  QComboBox& popup = *w->CrystalSetting;
  // The pop-up's font is sized in pixels, not points.
  EXPECT_EQ(popup.font().pixelSize(), 12);  // the system's text size, in pixels whatever the dpi
  for (int row = 0; row < popup.count(); ++row) {
    // Each row is made the current one in turn, so its text is checked as the pop-up draws it.
    popup.setCurrentIndex(row);
    EXPECT_TRUE(textfits::PopupRowFits(popup, row));
  }
  // Hardly wider than it must be: 3 pixels less cut the longest row.
  popup.resize(popup.width() - 3, popup.height());
  EXPECT_FALSE(textfits::PopupRowFits(popup, 2));
  popup.resize(popup.width() + 3, popup.height());
  // The pop-up is enabled and row 1 is chosen only so that the screenshot shows them.
  popup.setEnabled(true);
  popup.setCurrentIndex(1);
  textfits::SaveScreenshot(*w, "main-window");
}

TEST(ModelViewWindow, ShowsTheSharedMenusFileViewHelp) {
  Window w;
  ASSERT_NE(w.menuBar(), nullptr);
  const QList<QAction*> actions = w.menuBar()->actions();
  const auto& menus = Menu::Instance().Menus();
  // The bar holds exactly three entries, one for each shared menu.
  ASSERT_EQ(actions.size(), 3);
  ASSERT_EQ(menus.size(), 3u);
  // Each entry's menu is the same object that Menu::Instance holds, not a copy made for this
  // window.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(actions[i]->menu(), menus[static_cast<std::size_t>(i)]);
  EXPECT_EQ(actions[0]->text(), "&File");
  EXPECT_EQ(actions[1]->text(), "&View");
  EXPECT_EQ(actions[2]->text(), "&Help");
  EXPECT_TRUE(actions[2]->isVisible());
}

TEST(ModelViewWindow, SurfaceClearsToWhiteAndHoldsTheFixedState) {
  auto w = ShownWindow();
  // The sampled pixels are the top-left corner, a point near the centre of the 624 x 353 surface,
  // and the bottom-right corner.
  const QImage frame = w->OpenGLSurface1->grabFramebuffer();
  ASSERT_FALSE(frame.isNull());
  for (QPoint p : {QPoint(0, 0), QPoint(311, 176), QPoint(frame.width() - 1, frame.height() - 1)})
    EXPECT_EQ(frame.pixelColor(p), QColor(255, 255, 255)) << p.x() << "," << p.y();

  ASSERT_TRUE(w->OpenGLStateSet());
  // The surface's context must be current for the gl queries below to read its state.
  w->OpenGLSurface1->makeCurrent();
  const std::pair<GLenum, GLint> states[] = {
      {GL_FRONT_FACE, GL_CW},
      {GL_CULL_FACE_MODE, GL_BACK},
      {GL_DEPTH_FUNC, GL_LEQUAL},
      {GL_SHADE_MODEL, GL_SMOOTH},
      {GL_MATRIX_MODE, GL_MODELVIEW},
      {GL_COLOR_MATERIAL_FACE, GL_FRONT},
      {GL_COLOR_MATERIAL_PARAMETER, GL_AMBIENT_AND_DIFFUSE},
      {GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST},
  };
  for (const auto& [state, want] : states) {
    GLint i = 0;
    glGetIntegerv(state, &i);
    EXPECT_EQ(i, want) << state;
  }
  GLfloat depth = 0;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
  EXPECT_EQ(depth, 1.0f);
  // Each of these capabilities must be switched on in the context.
  for (GLenum cap : {GL_LIGHT0, GL_LIGHTING, GL_NORMALIZE, GL_DEPTH_TEST, GL_COLOR_MATERIAL, GL_CULL_FACE})
    EXPECT_TRUE(glIsEnabled(cap)) << cap;
  GLfloat ambient[4] = {}, position[4] = {};
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  // The light's ambient part is a grey of 0.2 in each colour, with alpha 1.
  EXPECT_EQ(ambient[0], 0.2f);
  EXPECT_EQ(ambient[1], 0.2f);
  EXPECT_EQ(ambient[2], 0.2f);
  EXPECT_EQ(ambient[3], 1.0f);
  // A w of 0 makes LIGHT0 a directional light, shining along the given vector.
  EXPECT_EQ(position[0], -0.578f);
  EXPECT_EQ(position[1], 0.578f);
  EXPECT_EQ(position[2], 0.578f);
  EXPECT_EQ(position[3], 0.0f);
  // None of the queries above may have raised a GL error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Releases the context so the widget can paint again.
  w->OpenGLSurface1->doneCurrent();
}

TEST(ModelViewWindow, FixedStateWaitsForTheContextOrGoesInAtOnce) {
  Window before;  // not shown: no context yet
  before.OpenGLInit();
  // Before the window is shown there is no context, so OpenGLInit only records the state and
  // reports it as not yet set.
  EXPECT_FALSE(before.OpenGLStateSet());

  Window after;
  after.show();
  ASSERT_TRUE(WaitFor([&] { return after.IsOpened(); }));
  EXPECT_TRUE(after.OpenGLStateSet());  // every new context receives it
  // Once a context exists, a further call applies the state immediately instead of waiting.
  after.OpenGLInit();  // the context exists: set again at once
  EXPECT_TRUE(after.OpenGLStateSet());
  after.OpenGLSurface1->makeCurrent();
  GLint face = 0;
  glGetIntegerv(GL_FRONT_FACE, &face);
  EXPECT_EQ(face, GL_CW);
  after.OpenGLSurface1->doneCurrent();
}

TEST(ModelViewWindow, FirstPaintIsSignalledOnce) {
  Window w;
  int signalled = 0;
  QObject::connect(&w, &Window::FirstPainted, [&] { ++signalled; });
  w.show();
  ASSERT_TRUE(WaitFor([&] { return w.IsOpened(); }));
  // The spy counts swapped frames, which proves a second paint has happened.
  QSignalSpy swapped(w.OpenGLSurface1, &QOpenGLWidget::frameSwapped);
  w.OpenGLSurface1->update();
  ASSERT_TRUE(WaitFor([&] { return swapped.count() > 0; }));  // painted again
  // repaint forces another paint at once, after the frames already counted.
  w.OpenGLSurface1->repaint();
  // However many frames are painted, FirstPainted is emitted a single time.
  EXPECT_EQ(signalled, 1);
}

TEST(ModelViewWindow, SetStandAloneStoresTheFlagAndDisablesThePopup) {
  Window w;
  for (bool flag : {true, false}) {
    // The pop-up is enabled before each call, so the test shows that SetStandAlone disables it for
    // both values of the flag.
    w.CrystalSetting->setEnabled(true);
    w.SetStandAlone(flag);
    EXPECT_EQ(w.IsStandAlone(), flag);
    EXPECT_FALSE(w.CrystalSetting->isEnabled());
  }
}

TEST(ModelViewWindow, SetWSfileReadsTheWorksheetOrFallsBackToStandAlone) {
  Scratch s;
  const fs::path crystal = s.Worksheet("crystal.WS1", true);
  const fs::path amorphous = s.Worksheet("glass.WS1", false);
  const fs::path missing = s.dir / "missing.WS1";

  struct Case {
    fs::path file;
    bool standAlone;      // m_isStandAlone after
    bool hasPath;         // m_fiWSPath kept
    bool popupEnabled;
    std::vector<std::string> messages;
  };
  // A crystal worksheet clears stand-alone, keeps the path and enables the pop-up. A glass
  // worksheet does the same except the pop-up stays disabled. A missing file stays stand-alone,
  // clears the path and shows one message.
  const std::vector<Case> cases = {
      {crystal, false, true, true, {}},
      {amorphous, false, true, false, {}},
      {missing, true, false, false,
       {missing.string() + " workSheet file not found, change will not be reflected on the worksheet file."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    FakeMessages messages;
    Window w;
    // Each window starts stand-alone, so the test can see whether SetWSfile clears that flag.
    w.SetStandAlone(true);
    const auto before = w.WorkSheet();
    w.SetWSfile(c.file);
    // Each call replaces the worksheet document, whatever the outcome.
    EXPECT_NE(w.WorkSheet(), before);  // a new document every time
    EXPECT_EQ(w.IsStandAlone(), c.standAlone);
    EXPECT_EQ(w.WSPath(), c.hasPath ? c.file : fs::path());
    EXPECT_EQ(w.CrystalSetting->isEnabled(), c.popupEnabled);
    EXPECT_EQ(messages.shown, c.messages);
    if (c.file == amorphous) {
      EXPECT_FALSE(w.WorkSheet()->m_isCrystal);
    }
  }
}

TEST(ModelViewWindow, SetWSfileWithoutAFileOnlyClearsIt) {
  Scratch s;
  FakeMessages messages;
  Window w;
  w.SetWSfile(s.Worksheet("crystal.WS1", true));
  ASSERT_FALSE(w.IsStandAlone());
  ASSERT_TRUE(w.CrystalSetting->isEnabled());
  const auto before = w.WorkSheet();
  // An empty path still replaces the document and clears the path, but leaves the stand-alone flag
  // and the pop-up as they were.
  w.SetWSfile({});
  EXPECT_NE(w.WorkSheet(), before);
  EXPECT_TRUE(w.WSPath().empty());
  EXPECT_FALSE(w.IsStandAlone());               // unchanged
  EXPECT_TRUE(w.CrystalSetting->isEnabled());  // unchanged
  EXPECT_TRUE(messages.shown.empty());
}

TEST(ModelViewWindow, OnlyTheFirstDroppedFileOfTheCIFKindGoesToTheApplication) {
  Scratch s;
  FakeApp app;
  Window w;
  // The files are a lower-case .cif file, an upper-case .CIF file and a 4 x 4 image.
  const fs::path cif = s.File("a.cif"), upper = s.File("B.CIF"), png = s.Image("p.png", 4, 4);

  // A .cif file in first place is enough for the drop to be accepted, even though a .png follows
  // it.
  EXPECT_TRUE(DragAndDrop(w, {cif, png}));
  // The extension is matched regardless of case.
  EXPECT_TRUE(DragAndDrop(w, {upper}));
  // With the .png first, the drop is refused even though a .cif follows it.
  EXPECT_FALSE(DragAndDrop(w, {png, cif}));  // the first item decides
  EXPECT_FALSE(DragAndDrop(w, {s.File("sheet.WS1")}));
  // Only the leading file of each accepted drop reaches the application.
  EXPECT_EQ(app.opened, (std::vector<fs::path>{cif, upper}));
}

TEST(ModelViewWindow, ClosingSetsQuittingAndTheWindowGoes) {
  FakeApp app;
  // QPointer turns null once the window is deleted, which the final wait relies on.
  QPointer<Window> w = new Window;
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_FALSE(app.Quitting);
  // close returns true, so the close is accepted rather than vetoed.
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(app.Quitting);
  EXPECT_FALSE(w->IsBusy());
  // WA_DeleteOnClose deletes the window later from the event loop, so the test waits for the
  // pointer to clear.
  EXPECT_TRUE(WaitFor([&] { return w.isNull(); }));
}

TEST(ModelViewWindow, EveryActivationChecksViewProjectionByTheSliderAlsoWithoutAModel) {
  auto w = ShownWindow();
  ASSERT_FALSE(w->ModelShown());
  QAction* projection = Menu::Instance().FindItem("ViewProjection");
  ASSERT_NE(projection, nullptr);
  // The action is made checkable so that setChecked has any effect.
  projection->setCheckable(true);
  struct Case {
    int slider;
    bool before;
    bool checked;
  };
  // A slider at 0 checks the action and any other value unchecks it. Each starting state is the
  // opposite of the expected result, so the change is visible. The final 0 shows that a later
  // activation checks it again.
  for (const Case c : {Case{0, false, true}, Case{1, true, false}, Case{50, true, false}, Case{0, false, true}}) {
    SCOPED_TRACE(c.slider);
    w->sSlider->setValue(c.slider);
    projection->setChecked(c.before);
    // The activation event is sent straight to the window, without a real change of focus.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w.get(), &activate);
    EXPECT_EQ(projection->isChecked(), c.checked);
  }
}

TEST(ModelViewWindow, AtomBrowserAndSymmetryWithoutAModelMakeTheirEmptyListsAndSaySo) {
  auto w = ShownWindow();
  ASSERT_TRUE(w->View().Models.empty());
  FakeMessages messages;
  // The command as the menu bar runs it with the window in front.
  auto choose = [&](const char* item) {
    QApplication::setActiveWindow(w.get());
    // The result of Dispatch is returned, and both commands return false here because no model is
    // loaded.
    return Menu::Instance().Dispatch(item);
  };
  // The second round shows that choosing the commands again reuses the same two windows, since
  // each child count stays at 1.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    messages.shown.clear();
    EXPECT_FALSE(choose("ViewBrowser"));
    EXPECT_FALSE(choose("ViewSymmetry"));
    // One message is shown for each of the two commands.
    EXPECT_EQ(messages.shown, std::vector<std::string>(2, "There is not model loaded"));
    wBrowser::wBrowser* browser = w->AtomBrowser();
    wSymmetry::wSymmetry* symmetry = w->SymmetryWindow();
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(symmetry, nullptr);
    // One of each, owned by the window, shown and empty.
    EXPECT_EQ(w->findChildren<wBrowser::wBrowser*>().size(), 1);
    EXPECT_EQ(w->findChildren<wSymmetry::wSymmetry*>().size(), 1);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(symmetry->isVisible());
    EXPECT_EQ(browser->Model->Count(), 0);
    EXPECT_EQ(browser->stNumAtoms->text(), "^0");
    EXPECT_EQ(symmetry->lSymmetry->rowCount(), 0);
  }
}

TEST(ModelViewWindow, InstanceIsTheOneWindow) {
  // The first call to Instance creates the window and later calls return the same one.
  Window* first = wModelViewOpenGL::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(wModelViewOpenGL::Instance(), first);
  // Existing returns the current window without creating one.
  EXPECT_EQ(wModelViewOpenGL::Existing(), first);
  delete first;
  // Deleting the window resets Existing to null.
  EXPECT_EQ(wModelViewOpenGL::Existing(), nullptr);
  // After a deletion, Instance builds a fresh window.
  Window* second = wModelViewOpenGL::Instance();
  EXPECT_NE(second, nullptr);
  delete second;
}
