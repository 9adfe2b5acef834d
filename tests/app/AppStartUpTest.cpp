// Start-up and the application's menu handlers.  The quit test comes last:
// it closes every window.
#include "AppTestSupport.h"

#include "FakeMessages.h"
#include "crystal/mAtom.h"
#include "platform/FileTypes.h"
#include "platform/Globals.h"
#include "platform/qt/ProgressSheet.h"
#include "scene/ModelOpenGL.h"
#include "scene/SceneWindows.h"
#include "ui/BundlePictures.h"
#include "ui/ErrorLogWindow.h"
#include "ui/Menu.h"
#include "ui/aboutBox.h"
#include "ui/wConfig.h"
#include "ui/wBrowser.h"
#include "ui/wConfig.h"
#include "ui/wDispRange.h"
#include "ui/wSymmetry.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <iterator>

using namespace apptest;

TEST(StartUp, ShowsExactlyOneMainWindowInStandAloneMode) {
  App& app = TheApp();
  const auto windows = VisibleWindows<Window>();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0], wModelViewOpenGL::Instance());
  EXPECT_EQ(windows[0]->windowTitle(), "ModelView");
  EXPECT_TRUE(windows[0]->IsOpened());
  EXPECT_TRUE(windows[0]->OpenGLStateSet());
  EXPECT_TRUE(windows[0]->IsStandAlone());
  EXPECT_FALSE(windows[0]->CrystalSetting->isEnabled());
  EXPECT_TRUE(app.m_isStandAlone);
  EXPECT_TRUE(app.m_fiWSPath.empty());
  EXPECT_FALSE(app.Quitting);
  EXPECT_EQ(AppServices::Instance(), static_cast<AppServices*>(&app));
  // The main window is the only window on the screen.
  EXPECT_EQ(VisibleWindows<QWidget>(), std::vector<QWidget*>{windows[0]});
}

TEST(StartUp, BuildsCursorsFoldersAndTheElementTable) {
  App& app = TheApp();
  for (const QCursor* c : {&app.gCursMove, &app.gCursRotate, &app.gCursRotateZ, &app.gCursScale}) {
    EXPECT_EQ(c->shape(), Qt::BitmapCursor);
    EXPECT_EQ(c->hotSpot(), QPoint(7, 7));
  }
  // The cached pictures themselves were prepared: white is transparent now.
  for (const auto& picture : {IconMove(), IconRotate(), IconScale(), iconRotateZ()}) {
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Transparent, 1);
  }
  EXPECT_FALSE(mGlobals::gMyFolder.empty());
  EXPECT_EQ(mGlobals::gSymmetryFile, mGlobals::gResourcesFolder / "Symmetry");
  EXPECT_EQ(mAtom::AtomNoToName(11), "Na");
  EXPECT_EQ(mAtom::AtomNameToNo("cl1"), 17);
  EXPECT_EQ(FileTypes1::CIF().Extensions, ".cif");
  // Worker tasks show the real progress sheet.
  platform::ProgressPresenter* installed = platform::SetProgressPresenter(nullptr);
  EXPECT_NE(dynamic_cast<platform::QtProgressPresenter*>(installed), nullptr);
  platform::SetProgressPresenter(installed);
  // Every scene gets the real settings window and display-range dialog.
  const std::unique_ptr<ConfigWindowLink> config = scene::NewConfigWindow();
  EXPECT_NE(dynamic_cast<wConfig::wConfig*>(config.get()), nullptr);
  const std::unique_ptr<DispRangeDialogLink> dialog = scene::NewDispRangeDialog();
  EXPECT_NE(dynamic_cast<wDispRange::wDispRange*>(dialog.get()), nullptr);
}

// A file-size limit makes a save fail with a message instead of ending the
// program part way through it.
TEST(StartUp, IgnoresTheFileSizeLimitSignal) {
  struct sigaction current {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &current), 0);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
}

TEST(StartUp, HelpStaysVisibleAndShortcutsUseCtrlAndAlt) {
  QAction* help = HelpMenu();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  ASSERT_NE(FileOpen(), nullptr);
  EXPECT_EQ(FileOpen()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  QAction* axisA = Menu::Instance().FindItem("ViewAxisA");
  ASSERT_NE(axisA, nullptr);
  EXPECT_EQ(axisA->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
}

TEST(Menus, AboutAndOpenAreAlwaysEnabled) {
  AppleAbout()->setEnabled(false);
  FileOpen()->setEnabled(false);
  Menu::Instance().EnableMenuItems();
  EXPECT_TRUE(AppleAbout()->isEnabled());
  EXPECT_TRUE(FileOpen()->isEnabled());
}

TEST(Menus, AboutShowsTheOneAboutBox) {
  App& app = TheApp();
  app.OptionKeyDown = [] { return false; };
  EXPECT_FALSE(Menu::Instance().Dispatch("AppleAbout"));
  aboutBox::aboutBox* box = aboutBox::Instance();
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(app._AppleAbout_Action());
  EXPECT_EQ(VisibleWindows<aboutBox::aboutBox>().size(), 1u);
  EXPECT_EQ(aboutBox::Instance(), box);
  box->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  app.OptionKeyDown = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0; };
}

TEST(Menus, AboutWithOptionOpensANewDescriptionWindowEachTime) {
  App& app = TheApp();
  app.OptionKeyDown = [] { return true; };
  EXPECT_FALSE(app._AppleAbout_Action());
  EXPECT_FALSE(app._AppleAbout_Action());
  const auto windows = VisibleWindows<ErrorLogWindow::ErrorLogWindow>();
  ASSERT_EQ(windows.size(), 2u);
  for (auto* w : windows) {
    EXPECT_EQ(w->windowTitle(), "About Lumivane");
    EXPECT_FALSE(w->isModal());
    // The description alone, once the timer has merged it.
    EXPECT_TRUE(WaitFor([&] { return w->efLog->toPlainText() == "Lumivane test system\n"; }, 4000));
  }
  EXPECT_TRUE(VisibleWindows<aboutBox::aboutBox>().empty());
  for (auto* w : windows) w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  app.OptionKeyDown = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0; };
}

namespace {

// Closes the open dialogs still up: anything modal over them first (a "File
// not found" box runs a modal loop of its own), then the dialogs.  A test
// that went wrong thus fails instead of waiting for an answer forever.
void DismissDialogs(const char* why) {
  ADD_FAILURE() << why;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
      ADD_FAILURE() << "a message box was up: " << box->text().toStdString();
      box->reject();
    }
  }
  if (Window* window = wModelViewOpenGL::Existing())
    for (auto* dialog : window->findChildren<QFileDialog*>()) dialog->reject();
}

// Answers the open dialog once it is up: chooses the file (its folder, then
// its name typed into the name field, as a user would), or cancels when
// there is none.  Whatever is still open some seconds later is dismissed.
void AnswerOpenDialog(const fs::path& choice, QString* filter, int triesLeft = 200) {
  QTimer::singleShot(50, [choice, filter, triesLeft] {
    Window* window = wModelViewOpenGL::Existing();
    auto* dialog = window ? window->findChild<QFileDialog*>() : nullptr;
    if (!dialog || !dialog->isVisible()) {
      if (triesLeft > 0) AnswerOpenDialog(choice, filter, triesLeft - 1);  // not up yet
      else DismissDialogs("the open dialog did not come up");
      return;
    }
    *filter = dialog->nameFilters().join(";;");
    EXPECT_EQ(dialog->parentWidget(), window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (choice.empty() || !name) {
      if (!name) ADD_FAILURE() << "the open dialog has no name field";
      dialog->reject();
      return;
    }
    QTimer::singleShot(5000, dialog, [] { DismissDialogs("the open dialog did not take the file"); });
    dialog->setDirectory(QString::fromStdString(choice.parent_path().string()));
    name->setText(QString::fromStdString(choice.filename().string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

} // namespace

TEST(Menus, OpenLoadsTheChosenCIFAndCancelDoesNothing) {
  App& app = TheApp();
  Scratch s;
  std::ifstream rockSalt(fs::path(LUMIVANE_TEST_DATA) / ".." / ".." / "examples" / "NaCl.cif", std::ios::binary);
  const fs::path cif = s.File("chosen.cif", std::string(std::istreambuf_iterator<char>(rockSalt), {}));
  Window* window = wModelViewOpenGL::Instance();
  app.m_isStandAlone = true;
  window->RecordLoadsOnly = false;  // the routing tests may have left it set
  window->LoadRequests.clear();
  FakeMessages messages;

  QString filter;
  AnswerOpenDialog({}, &filter);
  EXPECT_FALSE(Menu::Instance().Dispatch("FileOpen"));
  EXPECT_TRUE(window->LoadRequests.empty());
  EXPECT_EQ(filter, "CIF (*.cif *.CIF)");

  AnswerOpenDialog(cif, &filter);
  EXPECT_FALSE(app._FileOpen_Action());
  ASSERT_EQ(window->LoadRequests.size(), 1u);
  EXPECT_EQ(window->LoadRequests[0].file, cif);
  EXPECT_EQ(window->Title(), "NaCl");  // the loaded model's name, from its data block
  EXPECT_TRUE(messages.shown.empty());
  window->LoadRequests.clear();
}

TEST(Menus, AtomBrowserAndSymmetryListTheLoadedModel) {
  Window* window = wModelViewOpenGL::Instance();
  window->RecordLoadsOnly = false;
  window->LoadModelWithCIF(fs::path(LUMIVANE_TEST_DATA) / ".." / ".." / "examples" / "NaCl.cif");
  ASSERT_FALSE(window->View().Models.empty());
  const ModelOpenGL& model = *window->View().Models[0];
  QApplication::setActiveWindow(window);
  EXPECT_TRUE(Menu::Instance().Dispatch("ViewBrowser"));
  EXPECT_TRUE(Menu::Instance().Dispatch("ViewSymmetry"));
  auto* browser = window->findChild<wBrowser::wBrowser*>();
  auto* symmetry = window->findChild<wSymmetry::wSymmetry*>();
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(symmetry, nullptr);
  EXPECT_TRUE(browser->isVisible());
  EXPECT_EQ(browser->Model->Count(), static_cast<std::int64_t>(model.Atoms.size()));
  EXPECT_EQ(symmetry->lSymmetry->rowCount(), static_cast<int>(model.Sym.Count()));
  // Closed, then chosen again: the same windows come back.
  browser->close();
  EXPECT_FALSE(browser->isVisible());
  QApplication::setActiveWindow(window);
  EXPECT_TRUE(Menu::Instance().Dispatch("ViewBrowser"));
  EXPECT_EQ(window->findChild<wBrowser::wBrowser*>(), browser);
  EXPECT_TRUE(browser->isVisible());
  browser->hide();
  symmetry->hide();
}

TEST(Menus, ViewOptionsShowsTheSettingsWindowWhoseRedrawRedrawsTheView) {
  Window* window = wModelViewOpenGL::Instance();
  window->RecordLoadsOnly = false;
  window->LoadModelWithCIF(fs::path(LUMIVANE_TEST_DATA) / ".." / ".." / "examples" / "NaCl.cif");
  ASSERT_TRUE(window->ModelShown());
  ModelOpenGL& model = *window->View().Models[0];
  auto drawn = [&] {
    const QImage frame = window->OpenGLSurface1->grabFramebuffer();
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) n += (frame.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  const int before = drawn();

  QApplication::setActiveWindow(window);
  Menu::Instance().Dispatch("ViewViewOption");
  wConfig::wConfig* settings = wConfig::ConfigWindowOf(model);
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isVisible());

  // Larger spheres show only after Redraw, which rebuilds the window's view.
  for (Element& e : model.Elements) e.Size *= 2.0f;
  EXPECT_EQ(drawn(), before);
  settings->pbDraw->click();
  EXPECT_TRUE(window->ModelInit());
  EXPECT_GT(drawn(), before);
  settings->hide();
}

namespace {

// A window that notes, when it is closed, whether the program was quitting.
class Probe : public QWidget {
public:
  bool closed = false;
  bool quittingAtClose = false;

protected:
  void closeEvent(QCloseEvent* event) override {
    closed = true;
    quittingAtClose = TheApp().Quitting;
    QWidget::closeEvent(event);
  }
};

} // namespace

// Last of this file: every window closes.
TEST(Menus, QuitSetsQuittingBeforeTheWindowsClose) {
  App& app = TheApp();
  ASSERT_FALSE(app.Quitting);
  Probe probe;
  probe.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
  QPointer<Window> window = wModelViewOpenGL::Instance();
  ASSERT_TRUE(window->isVisible());

  EXPECT_FALSE(Menu::Instance().Dispatch("FileQuit"));

  EXPECT_TRUE(app.Quitting);
  EXPECT_TRUE(probe.closed);
  EXPECT_TRUE(probe.quittingAtClose);
  EXPECT_TRUE(WaitFor([&] { return window.isNull(); }));  // the main window went too
  // For the tests that follow: a fresh main window, the flag as at start.
  app.Quitting = false;
}
