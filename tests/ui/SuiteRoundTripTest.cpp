// The suite's round trip: the suite hands a worksheet (with its atom
// database) to the window, the user turns the model and takes the view, the
// worksheet holds the new ModelView block, and the next start of the real
// program opens the same view.  A stand-alone run never changes a file.
#include "ui/wModelViewOpenGL.h"

#include "../import/WSTestSupport.h"
#include "FakeMessages.h"
#include "WhenTaskRuns.h"
#include "FileSizeLimit.h"
#include "UiTestSupport.h"
#include "X11Windows.h"
#include "crystal/mAtom.h"
#include "platform/Globals.h"
#include "view/ViewAxes.h"
#include "platform/qt/ProgressSheet.h"
#include "scene/ModelOpenGL.h"
#include "scene/SceneWindows.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"
#include "worksheet/WorkSheetFileWriting.h"

#include <QComboBox>
#include <QProcess>
#include <QStackedWidget>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>

using namespace uitest;
using Window = wModelViewOpenGL::wModelViewOpenGL;
using State = WorkSheet1::eMODELVIEW_STATE;

namespace {

const fs::path kData = LUMIVANE_TEST_DATA;

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of a folder with its bytes.
std::map<fs::path, std::string> Snapshot(const fs::path& dir) {
  std::map<fs::path, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) files[e.path()] = Bytes(e.path());
  return files;
}

// The real program started in a folder of its own for its preferences.
class Program {
public:
  explicit Program(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      environment.insert(v, QString::fromStdString((m_home.dir / v).string()));
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(LUMIVANE_SUITE_DIR "/Programs/lumivane"), arguments);
    EXPECT_TRUE(m_process.waitForStarted(10000)) << m_process.errorString().toStdString();
  }
  ~Program() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished(10000);
  }
  bool Running() const { return m_process.state() == QProcess::Running; }

  // Whether the program shows a window of that title.
  bool Shows(const std::string& title) const {
    const auto titles = ShownWindowTitles(m_process.processId());
    return std::find(titles.begin(), titles.end(), title) != titles.end();
  }
  // The user closes the program's window of that title; true when the
  // program then ends by itself, normally and with exit code 0.
  bool ClosedByTheUser(const std::string& title) {
    if (!CloseWindow(m_process.processId(), title)) {
      ADD_FAILURE() << "no window " << title;
      return false;
    }
    if (!m_process.waitForFinished(30000)) {
      ADD_FAILURE() << "still running 30 s after its window was closed; it printed: "
                    << (m_process.readAllStandardOutput() + m_process.readAllStandardError()).toStdString();
      return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
  }

private:
  Scratch m_home;
  QProcess m_process;
};

class SuiteRoundTrip : public ::testing::Test {
protected:
  void SetUp() override {
    mGlobals::gSymmetryFile = fs::path(LUMIVANE_SUITE_DIR) / "Resources" / "Symmetry";
    mAtom::InitAtom();
  }

  // A copy of a test worksheet with its atom database beside it.
  fs::path Worksheet(const std::string& name) {
    const fs::path ws = folder.dir / name;
    fs::copy_file(kData / "worksheet" / name, ws);
    wstest::WriteRDB(folder.dir / (ws.stem().string() + ".RDB"), wstest::FixtureRows(name == "crystal.WS1"));
    return ws;
  }

  // A window as the program shows it, in the given start mode.
  static std::unique_ptr<Window> Opened(bool standAlone) {
    auto w = std::make_unique<Window>();
    w->OpenGLInit();
    w->show();
    EXPECT_TRUE(WaitFor([&] { return w->IsOpened(); }));
    w->SetStandAlone(standAlone);
    return w;
  }

  // A window opened by the suite on `ws`, as the suite event opens it.
  std::unique_ptr<Window> OpenFromSuite(const fs::path& ws) {
    auto w = Opened(false);
    w->SetWSfile(ws);
    w->LoadModelWithWS(ws);
    EXPECT_TRUE(w->ModelShown());
    return w;
  }

  static void Drag(Window& w) {
    QWidget* s = w.OpenGLSurface1;
    const QPoint c(s->width() / 2, s->height() / 2);
    QTest::mouseMove(s, c);
    QTest::mousePress(s, Qt::LeftButton, {}, c);
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(s, c + QPoint(9 * i, 4 * i));
    QTest::mouseRelease(s, Qt::LeftButton, {}, c + QPoint(45, 20));
    ASSERT_TRUE(w.View().ParameterChanged());
  }

  static MatrixBlock Shown(Window& w) { return w.OpenGLControl()->m_clDrawer.pModelViewMatrix; }
  static std::vector<float> Entries(const MatrixBlock& m) { return std::vector<float>(m.data(), m.data() + 16); }
  static std::vector<float> Rotation(const MatrixBlock& m) {
    std::vector<float> r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.push_back(m(i, j));
    return r;
  }

  static std::shared_ptr<WorkSheet1> Read(const fs::path& ws) {
    auto doc = std::make_shared<WorkSheet1>();
    doc->LoadFromFile(ws);
    return doc;
  }

  // The real program started by the suite: it opens the worksheet, shows
  // the model and records that it opened it; the stored view stays.
  void SecondStartOfTheProgram(const fs::path& ws) {
    const auto before = Read(ws);
    Program program({"--worksheet", QString::fromStdString(ws.string())});
    EXPECT_TRUE(WaitFor([&] { return WorkSheet1().CheckModelViewState(ws) == State::OPENED; }, 30000));
    EXPECT_TRUE(program.Running());
    const auto after = Read(ws);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after->GetMatrix()[i], before->GetMatrix()[i]) << i;
    EXPECT_EQ(after->Opt8, before->Opt8);
    EXPECT_EQ(after->IsTranslate_modelview(), before->IsTranslate_modelview());
    // The user closes the unchanged view: the stored view stays.
    EXPECT_TRUE(program.ClosedByTheUser(""));
    const auto closed = Read(ws);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(closed->GetMatrix()[i], before->GetMatrix()[i]) << i;
    EXPECT_EQ(closed->Opt8, before->Opt8);
  }

  FakeApp app;
  FakeMessages messages;
  Scratch folder;
};

TEST_F(SuiteRoundTrip, ANonCrystalTakesTheTurnedViewAndTheNextStartShowsIt) {
  const fs::path ws = Worksheet("noncrystal.WS1");
  auto w = OpenFromSuite(ws);
  const view::ViewState* first = &w->View();
  EXPECT_EQ(WorkSheet1().CheckModelViewState(ws), State::OPENED);
  ASSERT_EQ(w->PagePanel1->currentIndex(), 1);
  ASSERT_TRUE(w->UseThisButton->isVisible());
  Drag(*w);
  const MatrixBlock turned = Shown(*w);
  const Vector translation = first->ModelTranslate();
  QTest::mouseClick(w->UseThisButton, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(app.Quitting);

  // The worksheet holds the new ModelView block: the turn relative to the
  // crystal-setting frame, and the translation.
  const auto doc = Read(ws);
  EXPECT_TRUE(doc->hasMW);
  EXPECT_EQ(doc->CheckModelViewState(ws), State::CHANGED);
  EXPECT_TRUE(doc->IsTranslate_modelview());
  MatrixBlock expected;
  OpenGLModule::MultMatrix3x3(first->CViewMatrix(), doc->GetMatrix(), expected);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected(r, c), turned(r, c), 1e-5) << r << c;
  const CoordBlock t = doc->GetModelViewTranslation_modelview();
  EXPECT_NEAR(t.x, translation.X(), 1e-4);
  EXPECT_NEAR(t.z, translation.Z(), 1e-4);
  w.reset();

  SecondStartOfTheProgram(ws);
  auto again = OpenFromSuite(ws);
  const MatrixBlock shown = Shown(*again);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(shown(r, c), turned(r, c), 1e-4) << r << c;
  EXPECT_TRUE(messages.shown.empty());
}

// The crystal worksheet holds the older translation and a stored rotation,
// so it opens in that rotation whatever its setting; the setting the user
// chooses is written back and shown by the pop-up at the next start.
TEST_F(SuiteRoundTrip, ACrystalKeepsTheChosenSettingAndTheNextStartShowsTheSameView) {
  const fs::path ws = Worksheet("crystal.WS1");
  const int setting = Read(ws)->Opt8;
  const int chosen = setting > 0 ? setting - 1 : setting + 1;
  auto w = OpenFromSuite(ws);
  const MatrixBlock opened = Shown(*w);
  const QImage frame = w->OpenGLSurface1->grabFramebuffer();
  ASSERT_EQ(w->PagePanel1->currentIndex(), 0);
  ASSERT_TRUE(w->CrystalSetting->isEnabled());
  ASSERT_EQ(w->CrystalSetting->currentIndex(), setting);
  Drag(*w);  // a crystal's turn is not kept: its setting is
  // The user steps the pop-up with the keyboard: the view turns at once.
  QTest::keyClick(w->CrystalSetting, chosen > setting ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(w->CrystalSetting->currentIndex(), chosen);
  const auto axes = view::ModelAxes(true, &*w->View().Models[0]->trans);
  EXPECT_EQ(Rotation(Shown(*w)), Rotation(view::AxisViewMatrix(axes[(chosen + 2) % 3], axes[(chosen + 4) % 3])))
      << "the view along the chosen setting's axis";
  QTest::mouseClick(w->CloseButton, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
  const auto doc = Read(ws);
  EXPECT_EQ(doc->CheckModelViewState(ws), State::CHANGED);
  EXPECT_EQ(doc->Opt8, chosen);
  w.reset();

  SecondStartOfTheProgram(ws);
  auto again = OpenFromSuite(ws);
  EXPECT_EQ(again->CrystalSetting->currentIndex(), chosen);
  EXPECT_EQ(Entries(Shown(*again)), Entries(opened));
  EXPECT_EQ(again->OpenGLSurface1->grabFramebuffer(), frame);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SuiteRoundTrip, StandAloneNeverChangesAFile) {
  Worksheet("crystal.WS1");
  const fs::path cif = folder.dir / "NaCl.cif";
  fs::copy_file(kData / ".." / ".." / "examples" / "NaCl.cif", cif);
  const auto before = Snapshot(folder.dir);

  {
    auto w = Opened(true);
    w->LoadModelWithCIF(cif);
    ASSERT_TRUE(w->ModelShown());
    Drag(*w);
    w->UseThisButton->click();  // on the hidden page; still nothing to write
    w->close();
  }
  {
    Program program({QString::fromStdString(cif.string())});
    // Started and loaded: the window's title turns from the file's name to
    // the model's.
    EXPECT_TRUE(WaitFor([&] { return program.Shows("NaCl"); }, 30000));
    EXPECT_TRUE(program.ClosedByTheUser("NaCl"));
  }
  EXPECT_EQ(Snapshot(folder.dir), before);
}

TEST_F(SuiteRoundTrip, AWorksheetCutShortIsShownStandAloneAndNeverWritten) {
  for (const char* name : {"crystal.WS1", "noncrystal.WS1"}) {
    const std::string whole = Bytes(kData / "worksheet" / name);
    for (const std::size_t keep : {std::size_t{700}, whole.size() - 40}) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep));
      fs::remove_all(folder.dir);
      fs::create_directories(folder.dir);
      const fs::path ws = Worksheet(name);
      {
        std::ofstream out(ws, std::ios::binary | std::ios::trunc);
        out << whole.substr(0, keep);
      }
      const auto before = Snapshot(folder.dir);
      messages.shown.clear();
      auto w = Opened(false);
      w->SetWSfile(ws);
      w->LoadModelWithWS(ws);
      ASSERT_FALSE(messages.shown.empty());
      EXPECT_NE(messages.shown[0].find(" workSheet file could not be read, change will not be reflected on the "
                                       "worksheet file."),
                std::string::npos)
          << messages.shown[0];
      EXPECT_FALSE(w->CrystalSetting->isEnabled());
      if (w->ModelShown()) Drag(*w);
      QTest::mouseClick(w->CloseButton, Qt::LeftButton);
      EXPECT_FALSE(w->isVisible());
      w.reset();
      EXPECT_EQ(Snapshot(folder.dir), before);
    }
  }
}

TEST_F(SuiteRoundTrip, ASaveThatFailsOnCloseIsReportedOnceAndTheWindowCloses) {
  const fs::path ws = Worksheet("crystal.WS1");
  auto w = OpenFromSuite(ws);
  const std::string opened = Bytes(ws);
  // The suite's Symmetry file is gone: the header cannot name the space group.
  const fs::path symmetry = mGlobals::gSymmetryFile;
  mGlobals::gSymmetryFile = folder.dir / "no" / "Symmetry";
  messages.shown.clear();
  QTest::keyClick(w->CrystalSetting, w->CrystalSetting->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
  QTest::mouseClick(w->CloseButton, Qt::LeftButton);
  mGlobals::gSymmetryFile = symmetry;
  EXPECT_FALSE(w->isVisible());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("An error ocurred when saving the WS file.\n", 0), 0u) << messages.shown[0];
  EXPECT_EQ(Bytes(ws), opened);
}

// The suite edits the worksheet's title while the window shows it and
// saves it, through a file renamed into place or over the file itself (a
// later modification time then tells it from the window's own save), before
// the window's own save or while it is made (after the window's check,
// before its text replaces the file).
TEST_F(SuiteRoundTrip, AWorksheetTheSuiteChangedMeanwhileKeepsTheSuitesChange) {
  const std::string title = std::string(53, ' ') + "Edited by the suite Title";
  struct HookGuard {
    ~HookGuard() { worksheet::SetSaveMomentHook({}); }
  } guard;
  for (const auto& [renamed, duringTheSave] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
    for (const bool useThis : {false, true}) {
      SCOPED_TRACE(std::string(renamed ? "renamed into place" : "rewritten in place") +
                   (duringTheSave ? " during the window's save" : "") + (useThis ? ", Use this orientation" : ", Close"));
      fs::remove_all(folder.dir);
      fs::create_directories(folder.dir);
      const fs::path ws = Worksheet("noncrystal.WS1");
      auto w = OpenFromSuite(ws);
      ASSERT_EQ(WorkSheet1().CheckModelViewState(ws), State::OPENED);
      Drag(*w);

      std::string text = Bytes(ws);
      const std::size_t start = text.find('\n') + 1;
      text.replace(start, text.find('\n', start) - start, title);
      const auto suiteSaves = [&] {
        const auto modified = fs::last_write_time(ws);
        if (renamed) {
          std::ofstream(folder.dir / "suite-saving.tmp", std::ios::binary) << text;
          fs::rename(folder.dir / "suite-saving.tmp", ws);
        } else {
          std::ofstream(ws, std::ios::binary | std::ios::trunc) << text;
          fs::last_write_time(ws, modified + std::chrono::seconds(1));
        }
      };
      int saves = 0;
      if (duringTheSave) {
        worksheet::SetSaveMomentHook([&](worksheet::SaveMoment m) {
          if (m == worksheet::SaveMoment::BeforeReplacing && saves++ == 0) suiteSaves();
        });
      } else {
        suiteSaves();
      }

      messages.shown.clear();
      messages.answers = {platform::Answer::Yes};
      QTest::mouseClick(useThis ? w->UseThisButton : w->CloseButton, Qt::LeftButton);
      worksheet::SetSaveMomentHook({});
      EXPECT_EQ(saves, duringTheSave ? 1 : 0);
      EXPECT_FALSE(w->isVisible());
      EXPECT_EQ(messages.asked.size(), useThis ? 0u : 1u);
      messages.asked.clear();
      EXPECT_EQ(Bytes(ws), text);
      EXPECT_EQ(messages.shown, std::vector<std::string>{fs::absolute(ws).string() +
                                                         " was changed by another program; the orientation was "
                                                         "not written to it."});
      w.reset();
    }
  }
}

// The file-size limit (a full disk stops a save the same way) cuts the
// write-back short, through a new file and in place (a second hard link):
// the worksheet keeps its bytes under every name, no new file stays beside
// it, the failure is reported, and the window closes.
TEST_F(SuiteRoundTrip, AWriteBackCutShortKeepsTheWorksheetAndIsReported) {
  for (const bool secondLink : {false, true}) {
    SCOPED_TRACE(secondLink ? "in place" : "through a new file");
    fs::remove_all(folder.dir);
    fs::create_directories(folder.dir);
    const fs::path ws = Worksheet("noncrystal.WS1");
    if (secondLink) fs::create_hard_link(ws, folder.dir / "other name.WS1");
    auto w = OpenFromSuite(ws);
    Drag(*w);
    const auto before = Snapshot(folder.dir);
    ASSERT_GT(before.at(ws).size(), 2048u);
    messages.shown.clear();
    {
      testsupport::FileSizeLimitScope limit(2048);
      ASSERT_TRUE(limit.Held());
      QTest::mouseClick(w->UseThisButton, Qt::LeftButton);
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Snapshot(folder.dir), before);
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{"Writing to a file was failed.", "An error ocurred when saving the WS file."}));
    w.reset();
  }
}

} // namespace

TEST_F(SuiteRoundTrip, ACloseDuringARedrawWritesTheWorksheetOnlyOnceTheRedrawHasEnded) {
  const fs::path ws = Worksheet("crystal.WS1");
  wConfig::InstallFactory();  // the real settings window, as the program has it
  auto w = OpenFromSuite(ws);
  ModelOpenGL& scene = *w->View().Models[0];
  wConfig::wConfig* settings = wConfig::ConfigWindowOf(scene);
  ASSERT_NE(settings, nullptr);
  for (int k = 0; k < 3; ++k) {
    settings->efRange[static_cast<std::size_t>(2 * k)]->setText("0");
    settings->efRange[static_cast<std::size_t>(2 * k + 1)]->setText("16");
  }
  const std::string opened = Bytes(ws);
  // The user turns the view, then closes the window while the range is
  // being filled.
  Drag(*w);
  bool unchangedDuringJob = false, openDuringJob = false;
  platform::InstallQtProgressPresenter();
  FakeMessages messages;
  {
    const testsupport::WhenTaskRuns act("Create Atoms In Range", [&](ProgressWindow::ProgressWindow&) {
      QTest::mouseClick(w->CloseButton, Qt::LeftButton);
      w->close();
      unchangedDuringJob = Bytes(ws) == opened;
      openDuringJob = w->isVisible();
    });
    settings->pbDraw_Action();
    ASSERT_TRUE(act.Acted());
  }
  EXPECT_TRUE(unchangedDuringJob);
  EXPECT_TRUE(openDuringJob);
  EXPECT_GT(scene.RenderAtoms().size(), 1000u);  // the Redraw ran to its end
  // Then the window closes, with the write-back of a close.
  EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }));
  EXPECT_NE(Bytes(ws), opened);
  EXPECT_TRUE(messages.shown.empty());
  scene::SetConfigWindowFactory({});
}
