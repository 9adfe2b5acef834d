// One job at a time, with the real program: while a load or a Redraw runs
// behind its progress sheets, what the user asks for elsewhere (Close, Quit,
// Open, a second Redraw) neither starts another job nor destroys what the
// job uses; a close waits for the job's end.  Cancel and a failed open keep
// the model that is shown.  Each case starts from the program's window open
// with the example shown, and leaves no job, postponed action or quit behind.
#include "AppTestSupport.h"

#include "FakeMessages.h"
#include "platform/ProgressWindow.h"
#include "platform/qt/ProgressSheet.h"
#include "scene/ModelOpenGL.h"
#include "ui/Menu.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

#include <fstream>
#include <functional>
#include <sstream>

using namespace apptest;

namespace {

const fs::path kOther = fs::path(LUMIVANE_TEST_DATA) / "LaCl3.cif";

class OneJob : public ExampleShown {
protected:
  void TearDown() override {
    // What the case left for after its jobs (a close, a file handed over)
    // has run by the case's end; nothing of the case's jobs runs on.
    bool flushed = false;
    platform::AfterJobs(app, [&] { flushed = true; });
    EXPECT_TRUE(WaitFor([&] { return flushed; }));
    EXPECT_FALSE(platform::JobRunning());
  }
  // Asks the view to paint itself again and waits until that frame is on screen.
  bool Repainted() {
    QSignalSpy swapped(window->OpenGLSurface1, &QOpenGLWidget::frameSwapped);
    window->OpenGLSurface1->update();
    return WaitFor([&] { return swapped.count() > 0; });
  }
};

} // namespace

TEST_F(OneJob, CloseAskedForDuringEachStepOfARedrawClosesTheWindowOnceTheRedrawHasEnded) {
  struct Case {
    const char* task;
    const char* how;
  };
  const Case cases[] = {{"Create Atoms In Range", "Close button"},
                        {"Set Atoms Positions", "window close"},
                        {"Preparing Draw Data for All Atoms", "Quit"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + ", " + c.how);
    if (!window) {
      // The previous case closed the program's window: start it again.
      window = StartAfresh();
      ASSERT_NE(window, nullptr);
      app->OpenDocument(kExample);
      ASSERT_TRUE(window->ModelShown());
    }
    QPointer<Window> alive(window);
    const std::size_t unitAtoms = Scene().RenderAtoms().size();
    TypeRange(20);
    bool openDuringJob = false;
    WhenTaskRuns act(c.task, [&](ProgressWindow::ProgressWindow&) {
      const std::string how = c.how;
      if (how == "Close button") QTest::mouseClick(window->CloseButton, Qt::LeftButton);
      else if (how == "window close") window->close();
      else Menu::Instance().Dispatch(QStringLiteral("FileQuit"));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      openDuringJob = alive && alive->isVisible();
    });
    Settings().pbDraw_Action();
    EXPECT_TRUE(act.Acted());
    EXPECT_TRUE(openDuringJob);
    ASSERT_TRUE(alive);  // nothing was deleted under the Redraw
    EXPECT_GT(Scene().RenderAtoms().size(), 100 * unitAtoms);  // and it ran to its end
    // Then the close is carried out.
    EXPECT_TRUE(WaitFor([&] { return !alive || !alive->isVisible(); }));
    EXPECT_TRUE(app->Quitting);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = wModelViewOpenGL::Existing();
  }
}

TEST_F(OneJob, OpenDuringARedrawWaitsAndASecondRedrawIsNotStarted) {
  TypeRange(20);
  const auto scene = window->View().Models[0];
  bool secondRedrawRan = true;
  float rangeDuringJob = 0.0f;
  bool sameSceneDuringJob = false;
  WhenTaskRuns act("Preparing Draw Data for All Atoms", [&](ProgressWindow::ProgressWindow&) {
    // Open from the menu does nothing; a file handed over waits; Redraw
    // clicked again is not started.
    const auto building = Scene().HQAtoms;
    EXPECT_FALSE(app->_FileOpen_Action());
    app->OpenDocument(kOther);
    QTest::mouseClick(Settings().pbDraw, Qt::LeftButton);
    Settings().pbDraw_Action();
    secondRedrawRan = Scene().HQAtoms != building;
    // An edit of the settings reaches the scene once the job has ended.
    Settings().efRange[1]->setText("3");
    rangeDuringJob = Scene().Range[1];
    sameSceneDuringJob = window->View().Models[0] == scene;
  });
  Settings().pbDraw_Action();
  EXPECT_TRUE(act.Acted());
  EXPECT_TRUE(sameSceneDuringJob);
  EXPECT_FALSE(secondRedrawRan);
  EXPECT_EQ(window->View().Models[0], scene);
  EXPECT_EQ(window->VisibleAtomCount(), scene->HQAtoms->GetVisibleSize());
  EXPECT_EQ(rangeDuringJob, 20.0f);
  EXPECT_TRUE(WaitFor([&] { return scene->Range[1] == 3.0f; }));
  // The file handed over opens once the Redraw has ended.
  EXPECT_TRUE(WaitFor([&] { return window->View().Models[0] != scene && window->ModelShown(); }, 20000));
  EXPECT_EQ(window->Title().toStdString(), window->View().Models[0]->Myname);
  EXPECT_TRUE(window->CloseButton->isEnabled());
}

TEST_F(OneJob, CancelAtEachStepOfARedrawLeavesTheViewAsItWas) {
  const char* const tasks[] = {"Create Atoms In Range", "Set Element Size", "Set Atoms Positions",
                               "Preparing Draw Data for All Atoms"};
  for (const char* task : tasks) {
    SCOPED_TRACE(task);
    const QImage before = Frame();
    const auto spheres = Scene().HQAtoms;
    const std::size_t renderAtoms = Scene().RenderAtoms().size();
    const std::int64_t visible = window->VisibleAtomCount();
    TypeRange(20);
    WhenTaskRuns cancel(task, [](ProgressWindow::ProgressWindow& sheet) { sheet.Cancel(); });
    Settings().pbDraw_Action();
    ASSERT_TRUE(cancel.Acted());
    EXPECT_EQ(Scene().HQAtoms, spheres);
    EXPECT_EQ(Scene().RenderAtoms().size(), renderAtoms);
    EXPECT_EQ(window->VisibleAtomCount(), visible);
    EXPECT_TRUE(window->View().DrawsModel());
    EXPECT_TRUE(Repainted());
    EXPECT_EQ(Frame(), before);
  }
  // A Redraw that runs to its end still works afterwards.
  TypeRange(2);
  Settings().pbDraw_Action();
  EXPECT_GT(window->VisibleAtomCount(), 8);
}

TEST_F(OneJob, CancelDuringTheLoadOfASecondFileKeepsTheShownModel) {
  const fs::path big = scratch.File("grid.cif", GridCrystal(40));
  const char* const tasks[] = {"CIF Importer", "Preparing Draw Data for All Atoms"};
  for (const char* task : tasks) {
    SCOPED_TRACE(task);
    const ShownModel shown = Shown();
    const QImage before = Frame();
    WhenTaskRuns cancel(task, [](ProgressWindow::ProgressWindow& sheet) { sheet.Cancel(); });
    app->OpenDocument(big);
    ASSERT_TRUE(cancel.Acted());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app->Quitting);
    ExpectStillShown(shown);
    EXPECT_TRUE(Repainted());
    EXPECT_EQ(Frame(), before);
  }
}

TEST_F(OneJob, AFileThatFailsToOpenChangesNothingShown) {
  const fs::path bad = fs::path(LUMIVANE_TEST_DATA) / "INTENTIONALLY_BAD_CIF.cif";
  std::string whole;
  {
    std::ifstream in(kOther, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path empty = scratch.File("empty.cif", "");
  // Cut short within the last atom's row.
  const fs::path cut = scratch.File("cut.cif", whole.substr(0, whole.rfind("Cl") + 8));
  // Cut short before the atoms: a file with no atom positions.
  const fs::path noAtoms = scratch.File("no-atoms.cif", whole.substr(0, whole.size() / 3));
  // Cartesian positions without a crystal cell: none, or 1 x 1 x 1 Angstrom.
  const fs::path noCell = fs::path(LUMIVANE_TEST_DATA) / "cif-cases" / "em_no_cell.cif";
  const fs::path placeholderCell = fs::path(LUMIVANE_TEST_DATA) / "cif-cases" / "nmr_placeholder_cell.cif";
  for (const fs::path& file : {bad, empty, cut, noAtoms, noCell, placeholderCell}) {
    SCOPED_TRACE(file.string());
    const ShownModel shown = Shown();
    const QImage before = Frame();
    FakeMessages messages;
    app->OpenDocument(file);
    EXPECT_TRUE(window->ModelShown());
    ExpectStillShown(shown);
    EXPECT_FALSE(window->IsBusy());  // presses on the view are taken
    EXPECT_TRUE(Repainted());
    EXPECT_EQ(Frame(), before);
  }
  // A good file after them opens as ever.
  app->OpenDocument(kOther);
  EXPECT_NE(window->Title(), exampleTitle);
  EXPECT_TRUE(window->CloseButton->isEnabled());
}

TEST_F(OneJob, SeveralFilesOnTheCommandLineShowTheLastOneThatOpens) {
  using K = App::LaunchEvent::Kind;
  const fs::path bad = fs::path(LUMIVANE_TEST_DATA) / "INTENTIONALLY_BAD_CIF.cif";
  FakeMessages messages;
  app->LaunchEvents = {{K::OpenDocument, QString::fromStdString(kOther.string())},
                       {K::OpenDocument, QString::fromStdString(kExample.string())}};
  app->DeliverLaunchEvents();
  EXPECT_EQ(window->Title(), exampleTitle);
  const auto shown = window->View().Models[0];
  app->LaunchEvents = {{K::OpenDocument, QString::fromStdString(bad.string())}};
  app->DeliverLaunchEvents();
  EXPECT_EQ(window->View().Models[0], shown);
  EXPECT_EQ(window->Title(), exampleTitle);
  EXPECT_EQ(messages.shown.size(), 1u);
}
