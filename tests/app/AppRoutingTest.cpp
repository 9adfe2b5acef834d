// Where the files that reach the program go: model files to the main window
// (a CIF load alone, the suite's worksheet again in suite mode), any other
// file to a picture preview; missing files and folders are ignored, and an
// exception on the way ends in a message.  The suite's "File"/"WSPA" event.
#include "AppTestSupport.h"

#include "FakeMessages.h"
#include "platform/RuntimeException.h"

#include <QMimeData>
#include <QUrl>

using namespace apptest;
using Kind = Window::LoadRequest::Kind;

namespace {

// The message a refused preview shows, compared character for character with what FakeMessages
// records, so it must match the program's text exactly.
const char* const kCannotOpen =
    "Could not open the specified image file.  File may be broken,44 or the memory may not be sufficuent.";

// Each test only records the load requests the routing makes, without running them. TearDown puts
// back the application's mode and worksheet path and the window's mode, worksheet and title, so no
// test depends on another's leftovers.
class Routing : public ::testing::Test {
protected:
  void SetUp() override {
    app = &TheApp();
    window = wModelViewOpenGL::Instance();
    window->RecordLoadsOnly = true;  // routing only: the loads are not run
    window->LoadRequests.clear();
    // Cleared so that a load hook set by an earlier test never fires in this one.
    window->OnLoadRequest = nullptr;
    // Saved because the tests set m_isStandAlone and m_fiWSPath directly, and TearDown restores
    // them.
    savedStandAlone = app->m_isStandAlone;
    savedWSPath = app->m_fiWSPath;
    // Previews left open elsewhere would be counted by VisibleWindows in the checks.
    ClosePreviews();
  }
  void TearDown() override {
    // Fetched again because CommandLineEventsWaitForTheMainWindowsFirstPaint deletes the main
    // window and gets a new one, so the pointer from SetUp may no longer be valid.
    window = wModelViewOpenGL::Instance();
    window->RecordLoadsOnly = true;
    window->OnLoadRequest = nullptr;
    window->LoadRequests.clear();
    // Stand-alone with no worksheet and the default title: the state that the Nothing outcome
    // expects to find untouched.
    window->SetStandAlone(true);
    window->SetWSfile({});
    window->SetTitle("ModelView");
    app->m_isStandAlone = savedStandAlone;
    app->m_fiWSPath = savedWSPath;
    ClosePreviews();
  }

  // Suite mode as the suite's event leaves it.
  void EnterSuiteMode(const fs::path& worksheet) {
    // Only the application's two fields are set here; the window's own mode is not touched.
    app->m_isStandAlone = false;
    app->m_fiWSPath = worksheet;
  }

  App* app = nullptr;
  Window* window = nullptr;
  bool savedStandAlone = true;
  fs::path savedWSPath;
  Scratch s;
};

// The five routes a file can take; each one has its own set of checks in the switch below.
enum class Outcome { CIFLoad, WorksheetLoad, Preview, PreviewRefused, Nothing };

} // namespace

TEST_F(Routing, EveryFileGoesWhereItsKindSays) {
  // In suite mode every model file becomes a reload of this worksheet, so the CIF itself is never
  // read.
  const fs::path ws = s.Worksheet("suite.WS1", true);
  std::error_code ec;
  // A folder with a CIF extension, showing that the name alone does not route a path.
  fs::create_directories(s.dir / "folder.cif", ec);
  struct Case {
    bool standAlone;
    fs::path file;
    Outcome outcome;
  };
  // The extension is matched without regard to letter case (a.cif, B.CIF, mixed.Cif). A worksheet,
  // a name without an extension and a bare "cif" fall through to the preview, which refuses them.
  // Folders, missing files and the empty path are ignored in both modes.
  const std::vector<Case> cases = {
      {true, s.File("a.cif"), Outcome::CIFLoad},
      {true, s.File("B.CIF"), Outcome::CIFLoad},
      {true, s.File("mixed.Cif"), Outcome::CIFLoad},
      {true, s.Image("picture.png", 40, 30), Outcome::Preview},
      {true, s.File("sheet.WS1"), Outcome::PreviewRefused},
      {true, s.File("noextension"), Outcome::PreviewRefused},
      {true, s.File("cif"), Outcome::PreviewRefused},
      {true, s.dir / "folder.cif", Outcome::Nothing},
      {true, s.dir / "missing.cif", Outcome::Nothing},
      {true, fs::path(), Outcome::Nothing},
      {false, s.dir / "a.cif", Outcome::WorksheetLoad},
      {false, s.dir / "B.CIF", Outcome::WorksheetLoad},
      {false, s.dir / "picture.png", Outcome::Preview},
      {false, s.dir / "sheet.WS1", Outcome::PreviewRefused},
      {false, s.dir / "folder.cif", Outcome::Nothing},
      {false, s.dir / "missing.cif", Outcome::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.standAlone ? "stand-alone " : "suite ") + c.file.string());
    app->m_isStandAlone = c.standAlone;
    // Suite cases set the worksheet path, because that path, not the file given, is what gets
    // loaded.
    app->m_fiWSPath = c.standAlone ? fs::path() : ws;
    window->LoadRequests.clear();
    window->SetTitle("ModelView");
    // Set beforehand so that loads can be seen to clear it and ignored files to leave it alone.
    window->SetModelInit(true);
    // A new recorder for each case, so each case sees only the messages it caused.
    FakeMessages messages;

    app->OpenDocument(c.file);

    // Taken at once after OpenDocument; the refused case waits instead, because its window may
    // close only later.
    const auto previews = VisibleWindows<wPreview::wPreview>();
    switch (c.outcome) {
      case Outcome::CIFLoad:
        ASSERT_EQ(window->LoadRequests.size(), 1u);
        EXPECT_EQ(window->LoadRequests[0].kind, Kind::CIF);
        EXPECT_EQ(window->LoadRequests[0].file, c.file);
        EXPECT_EQ(window->Title().toStdString(), c.file.filename().string());
        EXPECT_TRUE(window->IsStandAlone());
        EXPECT_FALSE(window->ModelInit());
        EXPECT_TRUE(previews.empty());
        EXPECT_TRUE(messages.shown.empty());
        break;
      case Outcome::WorksheetLoad:
        // The suite's worksheet again; the file itself is not read.
        ASSERT_EQ(window->LoadRequests.size(), 1u);
        EXPECT_EQ(window->LoadRequests[0].kind, Kind::WorkSheet);
        EXPECT_EQ(window->LoadRequests[0].file, ws);
        EXPECT_FALSE(window->IsStandAlone());
        EXPECT_FALSE(window->ModelInit());
        EXPECT_TRUE(previews.empty());
        EXPECT_TRUE(messages.shown.empty());
        break;
      case Outcome::Preview:
        EXPECT_TRUE(window->LoadRequests.empty());
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(previews[0]->windowTitle().toStdString(), c.file.filename().string());
        ASSERT_NE(previews[0]->myPicture, nullptr);
        EXPECT_EQ(previews[0]->myPicture->Width(), 40);
        EXPECT_EQ(previews[0]->size(), QSize(64, 64));  // 55 by 45, held at the minimum
        EXPECT_TRUE(messages.shown.empty());
        break;
      case Outcome::PreviewRefused:
        EXPECT_TRUE(window->LoadRequests.empty());
        EXPECT_EQ(messages.shown, std::vector<std::string>{kCannotOpen});
        // The refused preview may still be visible for a moment; WaitFor keeps the event loop
        // running until it is gone.
        EXPECT_TRUE(WaitFor([] { return VisibleWindows<wPreview::wPreview>().empty(); }));
        break;
      case Outcome::Nothing:
        EXPECT_TRUE(window->LoadRequests.empty());
        EXPECT_TRUE(previews.empty());
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(window->ModelInit());  // untouched
        EXPECT_EQ(window->Title(), "ModelView");
        break;
    }
    // Each case starts with no preview open, so the size checks above count only its own.
    ClosePreviews();
  }
}

TEST_F(Routing, AnExceptionOnTheWayShowsItsMessageAndTheProgramGoesOn) {
  const fs::path cif = s.File("a.cif");
  struct Case {
    std::function<void()> raise;
    std::string shown;
  };
  // The exception's own message is shown when it has one. An empty message, or none at all, shows
  // "Unknown exception!" instead.
  const std::vector<Case> cases = {
      {[] { throw RuntimeException("The file is broken."); }, "The file is broken."},
      {[] { throw IOException("Disk gone."); }, "Disk gone."},
      {[] { throw RuntimeException(); }, "Unknown exception!"},
      {[] { throw NilObjectException(""); }, "Unknown exception!"},
  };
  app->m_isStandAlone = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    FakeMessages messages;
    // The hook stands in for the load, so the exception is raised from inside the routing, which
    // must catch it.
    window->OnLoadRequest = [&](const Window::LoadRequest&) { c.raise(); };
    EXPECT_NO_THROW(app->OpenDocument(cif));
    EXPECT_EQ(messages.shown, std::vector<std::string>{c.shown});
  }
  // In suite mode as well.
  EnterSuiteMode(s.Worksheet("suite.WS1", true));
  FakeMessages messages;
  // The same holds in suite mode, where the request is the worksheet reload.
  window->OnLoadRequest = [](const Window::LoadRequest&) { throw RuntimeException(""); };
  EXPECT_NO_THROW(app->OpenDocument(cif));
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Unknown exception!"});
}

TEST_F(Routing, TheSuiteEventLoadsTheWorksheetWhateverTheLetterCase) {
  const fs::path ws = s.Worksheet("specimen.WS1", true);
  // The event class and id are matched without regard to letter case, so all three spellings load
  // the worksheet.
  for (auto [cls, id] : std::vector<std::pair<QString, QString>>{{"File", "WSPA"}, {"file", "wspa"}, {"FILE", "WsPa"}}) {
    SCOPED_TRACE((cls + "/" + id).toStdString());
    app->m_isStandAlone = true;
    app->m_fiWSPath.clear();
    window->SetStandAlone(true);
    window->SetWSfile({});
    window->LoadRequests.clear();
    FakeMessages messages;
    // "----" is the direct-parameter keyword; its value is the worksheet path.
    AppleEvent event{cls, id, {{"----", QString::fromStdString(ws.string())}}};

    // The result is false even though the event was acted on, as the later checks show.
    EXPECT_FALSE(app->HandleAppleEvent(event, cls, id));  // never reported as handled

    EXPECT_FALSE(app->m_isStandAlone);
    EXPECT_EQ(app->m_fiWSPath, ws);
    EXPECT_FALSE(window->IsStandAlone());
    EXPECT_EQ(window->WSPath(), ws);
    // Enabled in suite mode; after the fall-back to stand-alone it is disabled (see
    // AWindowThatFellBackToStandAloneStaysSoForTheFilesOpenedLater).
    EXPECT_TRUE(window->CrystalSetting->isEnabled());
    ASSERT_EQ(window->LoadRequests.size(), 1u);
    EXPECT_EQ(window->LoadRequests[0].kind, Kind::WorkSheet);
    EXPECT_EQ(window->LoadRequests[0].file, ws);
    EXPECT_EQ(window->Title(), "specimen.WS1");
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(Routing, OtherEventsAndSuiteEventsWithoutAFileChangeNothing) {
  const QString ws = QString::fromStdString(s.Worksheet("specimen.WS1", true).string());
  std::error_code ec;
  fs::create_directories(s.dir / "folder.WS1", ec);
  struct Case {
    QString cls, id;
    QHash<QString, QString> parameters;
  };
  // Only File/WSPA with a direct parameter naming an existing file acts. Each case breaks one of
  // these points: the id, the class, the event kind, a missing or empty parameter, another
  // keyword, or a folder.
  const std::vector<Case> cases = {
      {"File", "WSPB", {{"----", ws}}},
      {"Fil", "WSPA", {{"----", ws}}},
      {"aevt", "odoc", {{"----", ws}}},
      {"File", "WSPA", {}},                     // no direct parameter
      {"File", "WSPA", {{"----", ""}}},         // an empty one
      {"File", "WSPA", {{"file", ws}}},         // under another keyword
      {"File", "WSPA", {{"----", QString::fromStdString((s.dir / "folder.WS1").string())}}},  // a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.cls + "/" + c.id).toStdString());
    app->m_isStandAlone = true;
    app->m_fiWSPath.clear();
    window->SetStandAlone(true);
    window->SetTitle("ModelView");
    // Kept so the check can prove the worksheet the window holds was not replaced.
    const auto document = window->WorkSheet();
    FakeMessages messages;

    EXPECT_FALSE(app->HandleAppleEvent(AppleEvent{c.cls, c.id, c.parameters}, c.cls, c.id));

    EXPECT_TRUE(app->m_isStandAlone);
    EXPECT_TRUE(app->m_fiWSPath.empty());
    EXPECT_TRUE(window->IsStandAlone());
    EXPECT_EQ(window->WorkSheet(), document);
    EXPECT_TRUE(window->LoadRequests.empty());
    EXPECT_EQ(window->Title(), "ModelView");
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(Routing, AMissingSuiteWorksheetIsReportedAndStillLoaded) {
  const fs::path missing = s.dir / "gone.WS1";
  FakeMessages messages;
  AppleEvent event{"File", "WSPA", {{"----", QString::fromStdString(missing.string())}}};
  EXPECT_FALSE(app->HandleAppleEvent(event, "File", "WSPA"));
  // A missing worksheet is named in a message but still requested, and both the application and
  // the window drop to stand-alone mode.
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{missing.string() +
                                     " workSheet file not found, change will not be reflected on the worksheet file."});
  // The window has fallen back to stand-alone, and the application with it.
  EXPECT_TRUE(app->m_isStandAlone);
  EXPECT_TRUE(app->m_fiWSPath.empty());
  EXPECT_TRUE(window->IsStandAlone());
  EXPECT_TRUE(window->WSPath().empty());
  // The load is still requested for the missing path.
  ASSERT_EQ(window->LoadRequests.size(), 1u);
  EXPECT_EQ(window->LoadRequests[0].file, missing);
}

TEST_F(Routing, AWindowThatFellBackToStandAloneStaysSoForTheFilesOpenedLater) {
  const fs::path missing = s.dir / "gone.WS1";
  FakeMessages messages;
  AppleEvent event{"File", "WSPA", {{"----", QString::fromStdString(missing.string())}}};
  // The result is not needed here; only the fall-back the event causes matters.
  app->HandleAppleEvent(event, "File", "WSPA");
  ASSERT_EQ(messages.shown.size(), 1u);
  ASSERT_TRUE(window->IsStandAlone());

  // File > Open CIF afterwards, twice: each CIF itself, stand-alone.
  for (const char* name : {"later.cif", "again.cif"}) {
    SCOPED_TRACE(name);
    window->LoadRequests.clear();
    const fs::path cif = s.File(name);
    app->OpenDocument(cif);
    // Suite mode does not come back: each CIF loads itself rather than a worksheet.
    EXPECT_TRUE(window->IsStandAlone());
    EXPECT_FALSE(window->CrystalSetting->isEnabled());
    ASSERT_EQ(window->LoadRequests.size(), 1u);
    EXPECT_EQ(window->LoadRequests[0].kind, Window::LoadRequest::Kind::CIF);
    EXPECT_EQ(window->LoadRequests[0].file, cif);
    EXPECT_EQ(window->Title(), name);
  }
  // Only the one message from the missing worksheet; the later opens add none.
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(Routing, AFileDroppedOnTheMainWindowIsOpened) {
  const fs::path cif = s.File("dropped.cif");
  app->m_isStandAlone = true;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(cif.string()))});
  // The drag enter must be accepted, or the window would not take the drop that follows.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  ASSERT_TRUE(enter.isAccepted());
  // The dropped URL goes through the same routing as OpenDocument, so a stand-alone CIF loads as a
  // CIF and titles the window.
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  ASSERT_EQ(window->LoadRequests.size(), 1u);
  EXPECT_EQ(window->LoadRequests[0].kind, Kind::CIF);
  EXPECT_EQ(window->LoadRequests[0].file, cif);
  EXPECT_EQ(window->Title(), "dropped.cif");
}

TEST_F(Routing, CommandLineEventsAreDeliveredInOrder) {
  using K = App::LaunchEvent::Kind;
  const fs::path cif = s.File("first.cif");
  const fs::path ws = s.Worksheet("suite.WS1", true);
  const fs::path later = s.File("later.cif");
  app->m_isStandAlone = true;
  FakeMessages messages;
  // The first suite event has no file and changes nothing, so first.cif still loads as a CIF. Once
  // ws arrives, suite mode holds, so later.cif becomes a second reload of ws. That makes three
  // requests for four events.
  app->LaunchEvents = {
      {K::SuiteWorksheet, QString()},  // no file: nothing changes
      {K::OpenDocument, QString::fromStdString(cif.string())},
      {K::SuiteWorksheet, QString::fromStdString(ws.string())},
      {K::OpenDocument, QString::fromStdString(later.string())},
  };
  app->DeliverLaunchEvents();
  EXPECT_TRUE(app->LaunchEvents.empty());
  ASSERT_EQ(window->LoadRequests.size(), 3u);
  EXPECT_EQ(window->LoadRequests[0].kind, Kind::CIF);  // still stand-alone
  EXPECT_EQ(window->LoadRequests[0].file, cif);
  EXPECT_EQ(window->LoadRequests[1].kind, Kind::WorkSheet);
  EXPECT_EQ(window->LoadRequests[1].file, ws);
  EXPECT_EQ(window->LoadRequests[2].kind, Kind::WorkSheet);  // suite mode from then on
  EXPECT_EQ(window->LoadRequests[2].file, ws);
  EXPECT_FALSE(app->m_isStandAlone);
  EXPECT_TRUE(messages.shown.empty());
  // The first delivery emptied the queue, so a second call adds no requests.
  app->DeliverLaunchEvents();  // once only
  EXPECT_EQ(window->LoadRequests.size(), 3u);
}

TEST_F(Routing, CommandLineNamesThatAreNoFileGetTheOpenDialogsMessage) {
  using K = App::LaunchEvent::Kind;
  const fs::path cif = s.File("present.cif");
  const fs::path missing = cif.parent_path() / "missing.cif";
  const fs::path folder = cif.parent_path() / "folder.cif";
  fs::create_directory(folder);
  FakeMessages messages;
  app->LaunchEvents = {{K::OpenDocument, QString::fromStdString(missing.string())},
                       {K::OpenDocument, QString::fromStdString(folder.string())},
                       {K::OpenDocument, QString::fromStdString(cif.string())}};
  // The missing name and the folder each get the message File > Open's dialog gives, in order, and
  // neither stops the file after them.
  app->DeliverLaunchEvents();
  // Each is said once, as File > Open's dialog says it; the file that
  // exists still opens.
  const auto message = [](const fs::path& p) {
    return p.string() + "\nFile not found.\nPlease verify the correct file name was given.";
  };
  EXPECT_EQ(messages.shown, (std::vector<std::string>{message(missing), message(folder)}));
  ASSERT_EQ(window->LoadRequests.size(), 1u);
  EXPECT_EQ(window->LoadRequests[0].file, cif);
}

TEST_F(Routing, CommandLineEventsWaitForTheMainWindowsFirstPaint) {
  using K = App::LaunchEvent::Kind;
  const fs::path cif = s.File("first.cif");
  const fs::path ws = s.Worksheet("suite.WS1", true);
  // Start-up once more, with a command line and a main window not yet made.
  delete wModelViewOpenGL::Existing();
  app->LaunchEvents = {{K::OpenDocument, QString::fromStdString(cif.string())},
                       {K::SuiteWorksheet, QString::fromStdString(ws.string())}};
  FakeMessages messages;
  app->Event_Open();
  // Taken again, because the old pointer points at the deleted window.
  window = wModelViewOpenGL::Existing();
  window->RecordLoadsOnly = true;
  ASSERT_NE(window, nullptr);
  // Shown and painted (its surface renders as soon as it is shown) when
  // each load starts; nothing is delivered while Open runs.
  std::vector<bool> paintedAtLoad;
  // Records, for each load as it starts, whether the window was shown and painted by then.
  window->OnLoadRequest = [&](const Window::LoadRequest&) {
    paintedAtLoad.push_back(window->isVisible() && window->IsOpened());
  };
  // Event_Open only queues: both launch events are still waiting, and none has been delivered.
  EXPECT_TRUE(window->LoadRequests.empty());
  EXPECT_EQ(app->LaunchEvents.size(), 2u);

  // WaitFor runs the event loop, which delivers the queued events once the window has painted.
  ASSERT_TRUE(WaitFor([&] { return window->LoadRequests.size() == 2; }));
  EXPECT_EQ(paintedAtLoad, (std::vector<bool>{true, true}));
  EXPECT_EQ(window->LoadRequests[0].kind, Kind::CIF);
  EXPECT_EQ(window->LoadRequests[0].file, cif);
  EXPECT_EQ(window->LoadRequests[1].kind, Kind::WorkSheet);
  EXPECT_EQ(window->LoadRequests[1].file, ws);
  EXPECT_TRUE(app->LaunchEvents.empty());
  EXPECT_FALSE(app->m_isStandAlone);
  EXPECT_EQ(app->m_fiWSPath, ws);
  EXPECT_EQ(window->Title(), "suite.WS1");
  EXPECT_TRUE(messages.shown.empty());
  // Exactly one main window is visible, the new one, so start-up made no second window.
  EXPECT_EQ(VisibleWindows<Window>(), std::vector<Window*>{window});
}
