// The worksheet of the suite: reading it into the view, the change test,
// and the write-back of the orientation on real worksheets.
#include "ViewTestSupport.h"

#include "FileTimes.h"
#include "import/Exporter.h"
#include "worksheet/WorkSheetFileWriting.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

namespace {

using viewtest::Bytes;
using viewtest::WorksheetViewTest;
using State = WorkSheet1::eMODELVIEW_STATE;
namespace fs = std::filesystem;

// A drag of dx, dy pixels in mouse mode `mode` (1 zoom, 2 move), then the
// release, as the user makes it.
void Drag(view::ViewState& s, int mode, int dx, int dy) {
  const int saved = s.pViewMode;
  s.pViewMode = mode;
  s.MouseMove(300, 170);
  ASSERT_TRUE(s.MouseDown(300, 170));
  s.MouseDrag(300 + dx, 170 + dy);
  s.MouseUp();
  s.pViewMode = saved;
}

class WriteBack : public WorksheetViewTest {
protected:
  // A drag that turns the view.
  void Turn() {
    state.pViewMode = 0;
    state.MouseMove(300, 170);
    ASSERT_TRUE(state.MouseDown(300, 170));
    state.MouseDrag(320, 160);
    state.MouseUp();
  }
};

TEST_F(WriteBack, SuiteModeRewritesTheWorksheetAsOpenedAtOnce) {
  const fs::path ws = Worksheet("crystal.WS1");
  ShowFromSuite(ws);
  EXPECT_EQ(state.m_clWS->CheckModelViewState(ws), State::OPENED);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
}

struct Outcome {
  const char* name;
  const char* file;
  std::function<void(view::ViewState&)> change;
  enum Close { CancelClose, CloseButton, UseThis } close;
  platform::Answer answer;
  int questions;
  bool saved;
  State state;
  bool orientationWritten;
  bool settingChanged;
};

TEST_F(WriteBack, OutcomesOfClosingAndTakingTheView) {
  const auto none = [](view::ViewState&) {};
  const auto turn = [](view::ViewState& s) {
    s.MouseMove(300, 170);
    ASSERT_TRUE(s.MouseDown(300, 170));
    s.MouseDrag(320, 160);
    s.MouseUp();
  };
  const Outcome outcomes[] = {
      {"stand-alone", "noncrystal.WS1", [&](view::ViewState& s) { turn(s); s.m_isStandAlone = true; },
       Outcome::CancelClose, platform::Answer::Yes, 0, false, State::OPENED, false, false},
      {"crystal unchanged", "crystal.WS1", none, Outcome::CancelClose, platform::Answer::Yes, 0, true,
       State::NOT_CHANGED, false, false},
      {"crystal setting changed", "crystal.WS1",
       [](view::ViewState& s) { s.m_nCrystalSetting = (s.m_nCrystalSetting + 1) % 3; }, Outcome::CancelClose,
       platform::Answer::Yes, 0, true, State::CHANGED, false, true},
      {"crystal turned: no question", "crystal.WS1", turn, Outcome::CancelClose, platform::Answer::Yes, 0, true,
       State::NOT_CHANGED, false, false},
      {"non-crystal untouched", "noncrystal.WS1", none, Outcome::CancelClose, platform::Answer::Yes, 0, true,
       State::NOT_CHANGED, false, false},
      {"non-crystal turned, Yes", "noncrystal.WS1", turn, Outcome::CancelClose, platform::Answer::Yes, 1, true,
       State::CHANGED, true, false},
      {"non-crystal turned, No", "noncrystal.WS1", turn, Outcome::CancelClose, platform::Answer::No, 1, true,
       State::NOT_CHANGED, false, false},
      {"non-crystal slider moved, Close, Yes", "noncrystal.WS1", [](view::ViewState& s) { s.SetSliderValue(3); },
       Outcome::CloseButton, platform::Answer::Yes, 1, true, State::CHANGED, true, false},
      {"use this orientation, untouched", "noncrystal.WS1", none, Outcome::UseThis, platform::Answer::No, 0, true,
       State::CHANGED, true, false},
  };
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.name);
    state.m_bIsClosePushed = state.m_bIsUseThisButtonPushed = false;
    renderer.objects.Reset();  // as every load does
    renderer.grids.Reset();
    messages.asked.clear();
    messages.answers = {o.answer};
    const fs::path ws = Worksheet(o.file);
    const auto original = Read(ws);
    ShowFromSuite(ws);
    const std::string opened = Bytes(ws);
    o.change(state);
    if (o.close == Outcome::CloseButton) state.CloseButtonPushed();
    if (o.close == Outcome::UseThis) state.UseThisOrientation();
    state.CancelClose();  // the closing that follows every path
    state.CancelClose();  // and the one the quit raises
    EXPECT_FALSE(state.m_isLoaded);
    EXPECT_FALSE(state.pInit);
    EXPECT_EQ(messages.asked, std::vector<std::string>(o.questions, view::kUseOrientationQuestion));
    if (!o.saved) {
      EXPECT_EQ(Bytes(ws), opened);
      continue;
    }
    const auto back = Read(ws);
    EXPECT_EQ(back->CheckModelViewState(ws), o.state);
    EXPECT_TRUE(back->hasMW);
    EXPECT_EQ(back->useRotation, !back->m_isCrystal);
    EXPECT_EQ(back->Opt8, o.settingChanged ? (original->Opt8 + 1) % 3 : original->Opt8);
    EXPECT_EQ(back->GetRotatedUnit() != original->GetRotatedUnit(), o.orientationWritten);
    if (o.orientationWritten) {
      EXPECT_TRUE(back->IsTranslate_modelview());
      const CoordBlock t = back->GetModelViewTranslation_modelview();
      EXPECT_NEAR(t.x, state.ModelTranslate().X(), 1e-5);
      EXPECT_NEAR(t.z, state.ModelTranslate().Z(), 1e-5 * std::abs(t.z));
      EXPECT_EQ(back->GetModelViewProjectionForLastView(), state.SliderValue());
    } else {
      EXPECT_EQ(back->IsTranslate_modelview(), original->IsTranslate_modelview());
      EXPECT_EQ(back->GetMatrix()[5], original->GetMatrix()[5]);
      EXPECT_EQ(back->GetModelViewProjectionForLastView(), original->GetModelViewProjectionForLastView());
    }
  }
}

TEST_F(WriteBack, TheBoxOfANanometreWorksheetIsATenthOfTheRotatedPositions) {
  const fs::path ws = Worksheet("noncrystal.WS1");
  ShowFromSuite(ws);
  ASSERT_EQ(state.m_clWS->GetImportConvToFracUnit(), WorkSheet1::eImportConvToFracUnit::Nanometer);
  renderer.scale = 2.0f;  // the drawing scale multiplies the box
  Turn();
  const std::vector<Vector> rotated = state.GetRotatedAtoms();
  ASSERT_EQ(rotated.size(), 4u);
  float xMax = -1e30f, zMin = 1e30f;
  for (const Vector& v : rotated) {
    xMax = std::max(xMax, static_cast<float>(v.X()));
    zMin = std::min(zMin, static_cast<float>(v.Z()));
  }
  state.UseThisOrientation();
  const auto back = Read(ws);
  EXPECT_NEAR(back->GetRotatedUnit()[boxblock::XMax], xMax * 0.1, 1e-6);
  EXPECT_NEAR(back->GetRotatedUnit()[boxblock::ZMin], zMin * 0.1, 1e-6);
  // The positions: the view's rotation times the scale, without translation.
  const Vector& p = renderer.objects.GetElem(1)->Position();
  const MatrixBlock& m = renderer.matrix;
  EXPECT_NEAR(rotated[1].X(), 2 * (m(0, 0) * p.X() + m(0, 1) * p.Y() + m(0, 2) * p.Z()), 1e-5);
}

TEST_F(WriteBack, TurnZoomPanAndTakeTheViewComeBackOnTheNextLoad) {
  const fs::path ws = Worksheet("noncrystal.WS1");
  ShowFromSuite(ws);
  Turn();
  state.pViewMode = 1;
  ASSERT_TRUE(state.MouseDown(100, 200));
  state.MouseDrag(100, 170);
  state.MouseUp();
  state.pViewMode = 2;
  ASSERT_TRUE(state.MouseDown(100, 200));
  state.MouseDrag(130, 215);
  state.MouseUp();
  state.SetSliderValue(30);
  const MatrixBlock shown = renderer.matrix;
  const Vector translation = state.ModelTranslate();
  state.UseThisOrientation();

  viewtest::FakeWindow window2;
  viewtest::FakeRenderer renderer2;
  viewtest::FakeKeys keys2;
  view::ViewState again(window2, renderer2, keys2);
  again.m_isStandAlone = false;
  again.SetWSfile(ws);
  auto scene = std::make_shared<ModelOpenGL>();
  ASSERT_TRUE(scene->InitializeWithWS(nullptr, ws, false));
  again.Models = {scene};
  ASSERT_TRUE(again.Init());
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(renderer2.matrix(r, c), shown(r, c), 1e-6) << r << "," << c;
  EXPECT_NEAR(again.ModelTranslate().X(), translation.X(), 1e-5);
  EXPECT_NEAR(again.ModelTranslate().Y(), translation.Y(), 1e-5);
  EXPECT_NEAR(again.ModelTranslate().Z(), translation.Z(), 1e-5 * std::abs(translation.Z()));
  EXPECT_EQ(again.SliderValue(), 30);
  EXPECT_EQ(window2.slider, 30);
}

TEST_F(WriteBack, TheOlderTranslationIsTurnedIntoTheView) {
  // crystal.WS1: a non-zero stored matrix S with Translation 0.1 -0.2 -30 1.5 2.25 -3.
  const fs::path ws = Worksheet("crystal.WS1");
  ShowFromSuite(ws);
  MatrixBlock expected;
  OpenGLModule::IdentityMatrix(expected);
  OpenGLModule::MultMatrix3x3(state.CViewMatrix(), state.m_clWS->GetMatrix(), expected);
  EXPECT_EQ(viewtest::Rows(renderer.matrix), viewtest::Rows(expected));
  Vec4Block b;
  OpenGLModule::MultMatrixVect(expected, Vec4Block{1.5f, 2.25f, -3.0f, 0.0f}, b);
  EXPECT_EQ(state.UiTranslateZ(), static_cast<float>(-30.0f + b.z / state.MoveScale()));
  EXPECT_EQ(state.UiTranslateX(), state.ModelToUiTranslateXY(b.x));
  EXPECT_EQ(state.ModelTranslate().X(), b.x);
  EXPECT_EQ(state.ModelTranslate().Z(), state.UiToModelTranslateZ(state.UiTranslateZ()));
  // The first frame already shows the shift.
  EXPECT_NEAR(renderer.matrix(0, 3), b.x, 1e-6);
  EXPECT_NEAR(renderer.matrix(1, 3), b.y, 1e-6);
  EXPECT_EQ(state.SliderValue(), 0);  // a crystal with a block: nearly parallel
}

TEST_F(WriteBack, AModelViewTranslationIsTakenAsItIsForANonCrystalOnly) {
  // noncrystal.WS1: Translation_modelview -0.033333335 0.0000001 7.5, projection 0.5.
  const fs::path ws = Worksheet("noncrystal.WS1");
  ShowFromSuite(ws);
  EXPECT_EQ(state.ModelTranslate().X(), -0.033333335f);
  EXPECT_EQ(state.ModelTranslate().Z(), 7.5f);
  EXPECT_EQ(state.UiTranslateZ(), state.ModelToUiTranslateZ(7.5f));
  MatrixBlock expected;
  OpenGLModule::IdentityMatrix(expected);
  OpenGLModule::MultMatrix3x3(state.CViewMatrix(), state.m_clWS->GetMatrix(), expected);
  EXPECT_EQ(viewtest::Rows(renderer.matrix), viewtest::Rows(expected));

  // A crystal with such a translation: along its axis at the home distance.
  viewtest::FakeWindow w;
  viewtest::FakeRenderer r;
  viewtest::FakeKeys k;
  view::ViewState crystal(w, r, k);
  const fs::path cws = Worksheet("crystal.WS1");
  crystal.SetWSfile(cws);
  crystal.m_clWS->IsTranslate_modelview(true);
  auto scene = std::make_shared<ModelOpenGL>();
  ASSERT_TRUE(scene->InitializeWithWS(nullptr, cws, false));
  crystal.Models = {scene};
  ASSERT_TRUE(crystal.Init());
  EXPECT_EQ(crystal.ModelTranslate().Z(), static_cast<float>(-crystal.HomeZ()));
  EXPECT_EQ(crystal.ModelTranslate().X(), 0.0);
  const auto shownRows = viewtest::Rows(r.matrix);
  crystal.ChangeViewAxis((crystal.m_nCrystalSetting + 2) % 3);
  EXPECT_EQ(shownRows, viewtest::Rows(r.matrix));
}

TEST_F(WriteBack, ParameterChangedComparesMatrixTextsTranslationAndProjectionNumber) {
  struct Case {
    const char* name;
    std::function<void(view::ViewState&, MatrixBlock&)> change;
    bool changed;
  };
  const Case cases[] = {
      {"untouched", [](view::ViewState&, MatrixBlock&) {}, false},
      {"a change the text does not show",
       [](view::ViewState&, MatrixBlock& m) { m(0, 1) = std::nextafter(m(0, 1), 2.0f); }, false},
      {"a matrix entry", [](view::ViewState&, MatrixBlock& m) { m(0, 1) += 0.001f; }, true},
      {"translation x", [](view::ViewState& s, MatrixBlock&) { Drag(s, 2, 1, 0); }, true},
      {"translation y", [](view::ViewState& s, MatrixBlock&) { Drag(s, 2, 0, 1); }, true},
      {"translation z", [](view::ViewState& s, MatrixBlock&) { Drag(s, 1, 0, 1); }, true},
      {"a press without a move", [](view::ViewState& s, MatrixBlock&) { Drag(s, 2, 0, 0); }, false},
      {"slider away and back", [](view::ViewState& s, MatrixBlock&) { s.SetSliderValue(40); s.SetSliderValue(25); }, false},
      {"slider moved", [](view::ViewState& s, MatrixBlock&) { s.SetSliderValue(24); }, true},
      {"stored projection 12.5", [](view::ViewState& s, MatrixBlock&) {
         s.m_clWS->SetModelViewProjectionForLastView(12.5);
         s.SetSliderValue(12);
       }, true},
  };
  EXPECT_FALSE(state.ParameterChanged());  // no view set up yet
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.m_clWS = std::make_shared<WorkSheet1>();
    state.m_clWS->SetModelViewProjectionForLastView(25);
    state.Models.clear();
    state.SetSliderValue(25);
    Show(viewtest::Cubic(4.0));
    c.change(state, renderer.matrix);
    EXPECT_EQ(state.ParameterChanged(), c.changed);
  }
}

TEST_F(WriteBack, AWorksheetThatIsMissingOrUnreadableLeavesTheViewStandAlone) {
  const fs::path missing = folder / "none.WS1";
  state.SetWSfile(missing);
  EXPECT_TRUE(state.m_isStandAlone);
  EXPECT_TRUE(state.WSPath().empty());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0],
            missing.string() + " workSheet file not found, change will not be reflected on the worksheet file.");

  const fs::path folderNamedLikeAWorksheet = folder / "dir.WS1";
  fs::create_directory(folderNamedLikeAWorksheet);
  state.m_isStandAlone = false;
  state.SetWSfile(folderNamedLikeAWorksheet);
  EXPECT_TRUE(state.m_isStandAlone);
  EXPECT_TRUE(state.WSPath().empty());
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_NE(messages.shown[1].find("could not be read"), std::string::npos);

  // No file: a new document, nothing else changes.
  state.m_clWS->Opt8 = 2;
  state.SetWSfile({});
  EXPECT_EQ(state.m_clWS->Opt8, 0);
  EXPECT_TRUE(state.m_isStandAlone);

  const fs::path ws = Worksheet("crystal.WS1");
  state.SetWSfile(ws);
  EXPECT_FALSE(state.m_isStandAlone);
  EXPECT_EQ(state.WSPath(), ws);
  EXPECT_EQ(state.m_clWS->Cell[0], 5.431);
}

TEST_F(WriteBack, NothingIsWrittenForAViewThatWasNeverSetUp) {
  const fs::path ws = Worksheet("noncrystal.WS1");
  const std::string before = Bytes(ws);
  state.SetWSfile(ws);
  state.m_isLoaded = true;
  state.UpdateWS(true);
  state.CancelClose();
  EXPECT_EQ(Bytes(ws), before);
  EXPECT_TRUE(messages.asked.empty());
}

TEST_F(WriteBack, WithoutSpheresTheStoredBoxStaysAndTheRestIsWritten) {
  const fs::path ws = Worksheet("noncrystal.WS1");
  const auto original = Read(ws);
  ShowFromSuite(ws);
  Turn();
  renderer.objects.Reset();  // a later load emptied the renderer and failed
  state.UseThisOrientation();
  const auto back = Read(ws);
  EXPECT_EQ(back->GetRotatedUnit(), original->GetRotatedUnit());
  EXPECT_EQ(back->CheckModelViewState(ws), State::CHANGED);
  EXPECT_NE(back->GetMatrix()[0], original->GetMatrix()[0]);
}

TEST_F(WriteBack, FailedSavesAreReported) {
  // An exception from the writer while the view is set up (no Symmetry file
  // for the header) is a failed save: reported, and the view is ready.
  const fs::path ws = Worksheet("crystal.WS1");
  fs::remove(mGlobals::gSymmetryFile);
  ShowFromSuite(ws);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind(view::kSaveFailedMessage, 0), 0u);
  EXPECT_TRUE(state.ModelInit);
  EXPECT_FALSE(state.pInit);

  // A file that may not be written: the writer's message, then ours.
  folder.WriteBytes("Symmetry", " 227         Fd-3m\n");
  fs::permissions(ws, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  state.CancelClose();
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back(), view::kSaveFailedMessage);
  fs::permissions(ws, fs::perms::owner_all);
}

TEST_F(WriteBack, AWorksheetReadOnlyInPartIsNeverWritten) {
  // Worksheets cut short, as a failed copy or a full disk leaves them: each
  // is treated as one that cannot be read, and no way of closing writes it.
  for (const char* name : {"crystal.WS1", "noncrystal.WS1"}) {
    const std::string whole = Bytes(Worksheet(name));
    for (const std::size_t keep : {std::size_t{300}, std::size_t{700}, whole.size() / 2, whole.size() - 40}) {
      // Closed by Cancel, Close or Use This; or, 3, shown again in suite
      // mode (a later open hands the window the suite's mode once more).
      for (int close = 0; close < 4; ++close) {
        SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep) + " bytes, close " + std::to_string(close));
        const fs::path ws = Worksheet(name);
        folder.WriteBytes(name, whole.substr(0, keep));
        messages.shown.clear();
        messages.asked.clear();
        messages.answers = {platform::Answer::Yes};
        state.m_isStandAlone = false;
        state.m_bIsClosePushed = state.m_bIsUseThisButtonPushed = false;
        state.SetWSfile(ws);
        EXPECT_TRUE(state.m_isStandAlone);
        EXPECT_TRUE(state.WSPath().empty());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].rfind(fs::absolute(ws).string() +
                                              " workSheet file could not be read, change will not be reflected on "
                                              "the worksheet file.\n- ",
                                          0),
                  0u)
            << messages.shown[0];

        // The model still shows from what could be read, stand-alone.
        if (close == 3) state.m_isStandAlone = false;
        renderer.objects.Reset();
        renderer.grids.Reset();
        auto scene = std::make_shared<ModelOpenGL>();
        if (scene->InitializeWithWS(nullptr, ws, state.m_isStandAlone)) {
          Show(scene, false);
          state.m_isLoaded = true;
          Turn();
        }
        if (close == 1) state.CloseButtonPushed();
        if (close == 2) state.UseThisOrientation();
        state.CancelClose();
        state.UpdateWS(true);
        EXPECT_EQ(Bytes(ws), whole.substr(0, keep));
        if (close != 3) {
          EXPECT_TRUE(messages.asked.empty());
        }
        for (const std::string& m : messages.shown) EXPECT_EQ(m.find(view::kSaveFailedMessage), std::string::npos) << m;
      }
    }
  }
}

TEST_F(WriteBack, ASaveThatFailsOnCloseIsReportedAndTheWindowCloses) {
  // A missing Symmetry file (the header names the space group from it) and
  // a value the writer refuses: reported with the reason, the file as it
  // was, and the closing goes on.
  const std::function<void(view::ViewState&)> faults[] = {
      [this](view::ViewState&) { fs::remove(mGlobals::gSymmetryFile); },
      [](view::ViewState& s) { s.m_clWS->Cell[0] = 1.0e9; },
  };
  const std::function<void(view::ViewState&)> closes[] = {
      [](view::ViewState& s) { s.CloseButtonPushed(); },
      [](view::ViewState& s) { s.UseThisOrientation(); },
      [](view::ViewState& s) { s.CancelClose(); },
  };
  for (std::size_t f = 0; f < std::size(faults); ++f) {
    for (std::size_t c = 0; c < std::size(closes); ++c) {
      SCOPED_TRACE("fault " + std::to_string(f) + ", close " + std::to_string(c));
      folder.WriteBytes("Symmetry", "  14         P2_1/c\n 227         Fd-3m\n");
      state.m_bIsClosePushed = state.m_bIsUseThisButtonPushed = false;
      renderer.objects.Reset();
      renderer.grids.Reset();
      const fs::path ws = Worksheet("crystal.WS1");
      ShowFromSuite(ws);
      const std::string opened = Bytes(ws);
      messages.shown.clear();
      faults[f](state);
      ASSERT_NO_THROW(closes[c](state));
      EXPECT_FALSE(state.m_isLoaded);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].rfind(std::string(view::kSaveFailedMessage) + "\n", 0), 0u) << messages.shown[0];
      EXPECT_GT(messages.shown[0].size(), std::string(view::kSaveFailedMessage).size() + 1);
      EXPECT_EQ(Bytes(ws), opened);
    }
  }
}

// How another program (the suite) changes the worksheet while the window
// shows it: the title edited, and the file saved anew through a file
// renamed into place, or rewritten in place (the same size with a later
// modification time or with the modification time put back, or another
// size); or the file only touched, which is no change.
enum class OtherProgram { RenamedIntoPlace, InPlaceSameSize, InPlaceSameSizeTimePutBack, InPlaceOtherSize, Touched };

// The worksheet's bytes after another program edited its title, as `how` writes them.
std::string EditedByAnotherProgram(const fs::path& ws, OtherProgram how) {
  std::string text = Bytes(ws);
  // A later change time even where files are stamped with a coarse clock.
  testsupport::WaitPastChangeTime(ws);
  if (how == OtherProgram::Touched) {
    fs::last_write_time(ws, fs::last_write_time(ws) + std::chrono::seconds(1));
    return text;
  }
  const std::size_t start = text.find('\n') + 1;
  const std::size_t end = text.find('\n', start);
  std::string title = std::string(53, ' ') + "Edited by the suite Title";
  if (how == OtherProgram::InPlaceOtherSize) title += " (and its label)";
  text.replace(start, end - start, title);
  if (how == OtherProgram::RenamedIntoPlace) {
    const fs::path saving = ws.parent_path() / "suite-saving.tmp";
    std::ofstream(saving, std::ios::binary) << text;
    fs::rename(saving, ws);
  } else {
    const auto modified = fs::last_write_time(ws);
    std::ofstream(ws, std::ios::binary | std::ios::trunc) << text;
    // The clock's next tick: a rewrite within the same tick and of the same
    // size cannot be told from the file the window wrote.
    if (how == OtherProgram::InPlaceSameSize) fs::last_write_time(ws, modified + std::chrono::seconds(1));
    if (how == OtherProgram::InPlaceSameSizeTimePutBack) fs::last_write_time(ws, modified);
  }
  return text;
}

// A worksheet that another program changed after the window read or last
// wrote it keeps the other program's bytes, whichever way the window
// closes, and the user is told; a worksheet nobody else touched is written.
TEST_F(WriteBack, AWorksheetChangedByAnotherProgramIsNotWrittenOver) {
  const std::function<void(view::ViewState&)> closes[] = {
      [](view::ViewState& s) { s.CancelClose(); },
      [](view::ViewState& s) { s.CloseButtonPushed(); },
      [](view::ViewState& s) { s.UseThisOrientation(); },
  };
  const std::optional<OtherProgram> changes[] = {std::nullopt, OtherProgram::RenamedIntoPlace,
                                                 OtherProgram::InPlaceSameSize, OtherProgram::InPlaceSameSizeTimePutBack,
                                                 OtherProgram::InPlaceOtherSize};
  for (std::size_t c = 0; c < std::size(closes); ++c) {
    for (const auto& change : changes) {
      SCOPED_TRACE("close " + std::to_string(c) + ", change " +
                   (change ? std::to_string(static_cast<int>(*change)) : std::string("none")));
      state.m_bIsClosePushed = state.m_bIsUseThisButtonPushed = false;
      renderer.objects.Reset();
      renderer.grids.Reset();
      const fs::path ws = Worksheet("noncrystal.WS1");
      ShowFromSuite(ws);
      ASSERT_EQ(state.m_clWS->CheckModelViewState(ws), State::OPENED);
      Turn();
      messages.shown.clear();
      messages.answers = {platform::Answer::Yes};
      const std::string others = change ? EditedByAnotherProgram(ws, *change) : std::string();
      closes[c](state);
      state.CancelClose();  // the closing that follows
      EXPECT_FALSE(state.m_isLoaded);
      if (change) {
        EXPECT_EQ(Bytes(ws), others);
        EXPECT_EQ(messages.shown, std::vector<std::string>{fs::absolute(ws).string() + view::kChangedByAnotherProgram});
      } else {
        EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
        EXPECT_EQ(Read(ws)->CheckModelViewState(ws), State::CHANGED);
        EXPECT_EQ(Read(ws)->Title, "Gold nanoparticle, non-crystal test");
      }
    }
  }
}

// Another program saves the worksheet while the window's own save is under
// way, after the window's check and before its text replaces the file (or,
// in place, overwrites it): the other program's file is kept and the user
// told.  A file only touched meanwhile is written.
TEST_F(WriteBack, AChangeMadeWhileTheWindowSavesIsNotWrittenOver) {
  struct Case {
    OtherProgram how;
    bool kept;
  };
  const Case cases[] = {{OtherProgram::RenamedIntoPlace, true},
                        {OtherProgram::InPlaceSameSizeTimePutBack, true},
                        {OtherProgram::Touched, false}};
  struct HookGuard {
    ~HookGuard() { worksheet::SetSaveMomentHook({}); }
  } guard;
  for (const bool inPlace : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(inPlace ? "in place" : "through a new file") + ", change " +
                   std::to_string(static_cast<int>(c.how)));
      state.m_bIsUseThisButtonPushed = false;
      renderer.objects.Reset();
      renderer.grids.Reset();
      fs::remove(folder / "other name.WS1");
      const fs::path ws = Worksheet("noncrystal.WS1");
      if (inPlace) fs::create_hard_link(ws, folder / "other name.WS1");
      ShowFromSuite(ws);
      Turn();
      messages.shown.clear();
      std::string others;
      int moments = 0;
      worksheet::SetSaveMomentHook([&](worksheet::SaveMoment m) {
        if (m == worksheet::SaveMoment::BeforeReplacing && moments++ == 0) others = EditedByAnotherProgram(ws, c.how);
      });
      state.UseThisOrientation();
      worksheet::SetSaveMomentHook({});
      EXPECT_EQ(moments, 1);
      if (c.kept) {
        EXPECT_EQ(Bytes(ws), others);
        EXPECT_EQ(messages.shown, std::vector<std::string>{fs::absolute(ws).string() + view::kChangedByAnotherProgram});
      } else {
        EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
        EXPECT_EQ(Read(ws)->CheckModelViewState(ws), State::CHANGED);
        if (inPlace) {
          EXPECT_EQ(Bytes(folder / "other name.WS1"), Bytes(ws));
        }
      }
      for (const auto& e : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(e.path().filename().string().rfind(".lumivane-saving-", 0), std::string::npos) << e.path();
    }
  }
}

// A change made while the model is being loaded: the save that records the
// opening is left out without a word, and the closing tells of it.  The
// file as the window last wrote it is written again.
TEST_F(WriteBack, TheWorksheetIsComparedWithWhatTheViewLastReadOrWrote) {
  const fs::path ws = Worksheet("noncrystal.WS1");
  state.m_isStandAlone = false;
  state.SetWSfile(ws);
  const std::string others = EditedByAnotherProgram(ws, OtherProgram::RenamedIntoPlace);
  auto scene = std::make_shared<ModelOpenGL>();
  ASSERT_TRUE(scene->InitializeWithWS(nullptr, ws, false));
  Show(scene, false);
  state.m_isLoaded = true;
  EXPECT_EQ(Bytes(ws), others);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
  state.UseThisOrientation();
  EXPECT_EQ(Bytes(ws), others);
  EXPECT_EQ(messages.shown, std::vector<std::string>{fs::absolute(ws).string() + view::kChangedByAnotherProgram});

  // Read again (the suite hands it over once more): the window's own saves
  // follow each other, each compared with the one before.
  messages.shown.clear();
  state.m_bIsUseThisButtonPushed = false;
  renderer.objects.Reset();
  renderer.grids.Reset();
  ShowFromSuite(ws);
  for (int i = 0; i < 3; ++i) {
    state.m_isLoaded = true;
    Turn();
    state.UpdateWS(true);
    EXPECT_EQ(Read(ws)->Title, "Edited by the suite");
  }
  EXPECT_EQ(Read(ws)->CheckModelViewState(ws), State::CHANGED);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
}

TEST_F(WriteBack, AnUntouchedViewNeverAsksWhateverTheStoredTranslation) {
  // Stored translations of every size: the first frame turns each into
  // window units and back, and the view as shown is the one compared with.
  std::mt19937 rng(1818);
  std::uniform_real_distribution<float> xy(-50.0f, 50.0f);
  std::uniform_real_distribution<float> z(-400.0f, -1.0f);
  for (int i = 0; i < 48; ++i) {
    const fs::path ws = Worksheet("noncrystal.WS1");
    std::string text = Bytes(ws);
    const std::string from = "Translation_modelview\n-0.033333335 0.0000001 7.5 \n";
    std::ostringstream values;
    values.precision(9);
    values << xy(rng) << " " << xy(rng) << " " << z(rng) << " ";
    SCOPED_TRACE(values.str());
    text.replace(text.find(from), from.size(), "Translation_modelview\n" + values.str() + "\n");
    folder.WriteBytes("noncrystal.WS1", text);
    renderer.objects.Reset();
    renderer.grids.Reset();
    state.m_bIsClosePushed = state.m_bIsUseThisButtonPushed = false;
    ShowFromSuite(ws);
    EXPECT_FALSE(state.ParameterChanged());
    messages.asked.clear();
    state.CancelClose();
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_EQ(state.m_clWS->CheckModelViewState(ws), State::NOT_CHANGED);
  }
}

}  // namespace

namespace {

// The positions the write-back bounds: the renderer's spheres turned by the
// view matrix's 3 x 3 part times the drawing scale, as a frame turns them.
TEST(RotatedPositions, TurnAndScaleButIgnoreTheTranslationAndRoundToFloatAsTheyGo) {
  viewtest::FakeRenderer renderer;
  viewtest::FakeWindow window;
  viewtest::FakeKeys keys;
  view::ViewState state(window, renderer, keys);
  EXPECT_TRUE(state.GetRotatedAtoms().empty());  // nothing handed over yet

  GroupElem3D spheres;
  spheres.SetElemSize(3);
  const Vector at[4] = {{1, 2, 3}, {-0.1, 0.7, 1e-3}, {4, 5, 6}, {1, std::ldexp(1.0, -24), std::ldexp(1.0, -24)}};
  for (std::int64_t i = 0; i < 4; ++i) {
    spheres.GetElem(i)->Position(at[i]);
    spheres.GetElem(i)->Type(Elem3DType::Sphere);
  }
  spheres.GetElem(1)->SetVisibility(0);                  // hidden spheres count too
  spheres.GetElem(2)->Type(Elem3DType::Untranslated);    // other kinds stay at the origin
  renderer.Append(spheres);

  auto diagonal = [](float s) {
    MatrixBlock m;
    m(0, 0) = m(1, 1) = m(2, 2) = s;
    m(3, 3) = 1;
    return m;
  };
  MatrixBlock translated = diagonal(1);
  translated(0, 3) = 5;
  MatrixBlock quarterTurn = diagonal(1);  // 90 degrees about z: (x, y, z) -> (-y, x, z)
  quarterTurn(0, 0) = quarterTurn(1, 1) = 0;
  quarterTurn(0, 1) = -1;
  quarterTurn(1, 0) = 1;
  MatrixBlock rowOfOnes = diagonal(1);
  rowOfOnes(0, 1) = rowOfOnes(0, 2) = 1;
  struct Case {
    const char* name;
    MatrixBlock m;
    float scale;
    Vector first;
    double lastX;
  };
  const Case cases[] = {
      {"identity", diagonal(1), 1.0f, {1, 2, 3}, 1.0},
      {"translation", translated, 1.0f, {1, 2, 3}, 1.0},
      {"matrix scale 2", diagonal(2), 1.0f, {2, 4, 6}, 2.0},
      {"drawing scale 2", diagonal(1), 2.0f, {2, 4, 6}, 2.0},
      {"quarter turn", quarterTurn, 1.0f, {-2, 1, 3}, -std::ldexp(1.0, -24)},
      // 1 + 2^-24 + 2^-24 stays 1 in float, where a double sum gives 1 + 2^-23.
      {"rounded per term", rowOfOnes, 1.0f, {6, 2, 3}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer.matrix = c.m;
    renderer.scale = c.scale;
    const std::vector<Vector> rotated = state.GetRotatedAtoms();
    ASSERT_EQ(rotated.size(), 4u);
    EXPECT_TRUE(rotated[0].Compare(c.first)) << rotated[0].X() << " " << rotated[0].Y() << " " << rotated[0].Z();
    EXPECT_NE(rotated[1].Y(), 0.0);
    EXPECT_TRUE(rotated[2].Compare(Vector(0, 0, 0)));
    EXPECT_EQ(rotated[3].X(), c.lastX);
  }
  EXPECT_TRUE(spheres.GetElem(0)->Position().Compare(Vector(1, 2, 3)));  // the spheres stay
}

}  // namespace
