// The scene of one structure: its state after construction, the range
// sorting, its settings window (made hidden on the scene, closed for good
// when the scene goes) and the display-range offer of a very large
// non-crystal.
#include "SceneTestSupport.h"

#include "scene/ModelOpenGL.h"
#include "worksheet/WorkSheet1.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ModelOpenGL, NewSceneHasTheDefaultRangeAndScaleAndNoRenderData) {
  const ModelOpenGL s;
  EXPECT_EQ(s.Range, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(s.Scale, 1.0f);
  EXPECT_FALSE(s.HQAtoms);
  EXPECT_FALSE(s.Grid);
  EXPECT_FALSE(s.GridPlane);
  EXPECT_FALSE(s.trans);
  EXPECT_FALSE(s.m_clNonCrystalBox);
  EXPECT_FALSE(s.ConfigWindow);
  EXPECT_FALSE(s.ManyAtoms);
  EXPECT_FALSE(s.DisplaceModel);
  EXPECT_TRUE(s.RenderAtoms().empty());
  ASSERT_TRUE(s.WorkSheet1);
  EXPECT_TRUE(s.WorkSheet1->m_isCrystal);
}

TEST(ModelOpenGL, AdjustRangeSortsEachPair) {
  ModelOpenGL s;
  s.Range = {1, 0, 2, -1, 0.5f, 0.5f};
  s.AdjustRange();
  EXPECT_EQ(s.Range, (std::array<float, 6>{0, 1, -1, 2, 0.5f, 0.5f}));
}

// What the settings windows of the tests were told, kept beyond the windows.
struct ConfigLog {
  std::vector<std::string> calls;
};

class RecordingConfigWindow : public ConfigWindowLink {
public:
  explicit RecordingConfigWindow(ConfigLog& log) : log_(log) {}
  ~RecordingConfigWindow() override { log_.calls.push_back("destroyed"); }
  void SetTargetModel(ModelOpenGL* scene) override {
    log_.calls.push_back(scene ? "target " + scene->Myname : "target none");
  }
  void Init() override { log_.calls.push_back("Init"); }
  void SetDisposing(bool disposing) override { log_.calls.push_back(disposing ? "disposing" : "not disposing"); }
  void Close() override { log_.calls.push_back("Close"); }

private:
  ConfigLog& log_;
};

TEST(ModelOpenGL, SettingsWindowIsMadeOnTheSceneAndClosedForGoodWithIt) {
  ConfigLog log;
  const scene::ConfigWindowFactory previous =
      scene::SetConfigWindowFactory([&log] { return std::make_unique<RecordingConfigWindow>(log); });
  {
    ModelOpenGL s;
    s.Myname = "NaCl";
    s.CreateConfigWindow();
    ASSERT_TRUE(s.ConfigWindow);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"target NaCl", "Init"}));
    log.calls.clear();
  }
  EXPECT_EQ(log.calls, (std::vector<std::string>{"disposing", "Close", "destroyed"}));
  scene::SetConfigWindowFactory(previous);

  // Without a user interface the stand-in stays hidden and does nothing.
  ModelOpenGL s;
  s.CreateConfigWindow();
  EXPECT_NE(dynamic_cast<HiddenConfigWindow*>(s.ConfigWindow.get()), nullptr);
}

// A display-range dialog that checks what it is given and answers a range.
class NonCrystalDialog : public DispRangeDialogLink {
public:
  NonCrystalDialog(int& shown, const ModelOpenGL& scene) : shown_(shown), scene_(scene) {}
  void ShowModal() override {
    ++shown_;
    EXPECT_FALSE(isCrystal);
    EXPECT_EQ(Atoms, &scene_.Atoms);
    EXPECT_EQ(HQAtoms, scene_.HQAtoms);
    EXPECT_EQ(trans, &*scene_.trans);
    EXPECT_EQ(m_dXmin, -1.0);
    EXPECT_EQ(m_dZmin, -3.0);
    EXPECT_EQ(Range, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
    Range = {0, 0.5f, 0, 1, 0, 1};
  }

private:
  int& shown_;
  const ModelOpenGL& scene_;
};

TEST(NonCrystalVisibility, VeryLargeModelsAreOfferedTheDisplayRangeDialogWhenAsked) {
  ModelOpenGL s;
  int shown = 0;
  const scene::DispRangeDialogFactory previous =
      scene::SetDispRangeDialogFactory([&] { return std::make_unique<NonCrystalDialog>(shown, s); });
  Exporter& box = s.m_clNonCrystalBox.emplace();
  box.m_dXmin = -1;
  box.m_dYmin = -2;
  box.m_dZmin = -3;
  s.trans.emplace();
  s.trans->Init(2, 4, 6, 90, 90, 90, 2);
  s.Atoms.resize(2000001);
  s.HQAtoms = std::make_shared<GroupElem3D>();
  s.HQAtoms->SetElemSize(2000001);
  s.HQAtoms->GetElem(0)->Position(Vector(-0.5, 0, 0));  // inside the box
  s.HQAtoms->GetElem(1)->Position(Vector(0.5, 0, 0));   // beyond the first half of x

  s.SetAtomsVisibility4NonCrystal(true);  // last index 2,000,000: no dialog
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(s.ManyAtoms);
  EXPECT_EQ(s.HQAtoms->GetElem(1)->GetVisibility(), 1);

  s.Atoms.resize(2000002);
  s.SetAtomsVisibility4NonCrystal(true);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(s.ManyAtoms);
  EXPECT_EQ(s.Range, (std::array<float, 6>{0, 0.5f, 0, 1, 0, 1}));
  EXPECT_EQ(s.HQAtoms->GetElem(0)->GetVisibility(), 1);
  EXPECT_EQ(s.HQAtoms->GetElem(1)->GetVisibility(), 0);

  s.SetAtomsVisibility4NonCrystal(false);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(s.ManyAtoms);
  scene::SetDispRangeDialogFactory(previous);
}

}  // namespace
