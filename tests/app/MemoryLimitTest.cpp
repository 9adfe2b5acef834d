// Memory that runs out during a load or a Redraw, with the real program
// under a real address-space limit: the step ends as Cancel ends it, the
// user is told that the memory does not suffice, the model shown stays, and
// no error report appears.  The memory check before the step is made to
// misjudge (a test's source of the memory available), so that the
// allocation itself fails.
#include "AppTestSupport.h"

#include "AddressLimit.h"
#include "FakeMessages.h"
#include "platform/Memory.h"
#include "platform/ProgressWindow.h"
#include "scene/ModelOpenGL.h"
#include "ui/ErrorLogWindow.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"
#include "util/MemoryBudget.h"

#include <QSlider>

#include <sstream>

using namespace apptest;

namespace {

const fs::path kExample = fs::path(LUMIVANE_TEST_DATA) / ".." / ".." / "examples" / "NaCl.cif";

// A P1 crystal of n x n x n atoms inside one cell.
std::string GridCrystal(int n) {
  std::ostringstream out;
  out << "data_grid\n_cell_length_a 40\n_cell_length_b 40\n_cell_length_c 40\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
         "_symmetry_space_group_name_H-M 'P 1'\n_symmetry_Int_Tables_number 1\n"
         "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n";
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int l = 0; l < n; ++l) {
        const char* element = ++k % 2 ? "Na" : "Cl";
        out << element << k << ' ' << element << ' ' << (i + 0.5) / n << ' ' << (j + 0.5) / n << ' '
            << (l + 0.5) / n << '\n';
      }
  return out.str();
}

// The memory check passes whatever the step needs, until the scope ends.
struct CheckMisjudges {
  CheckMisjudges() { util::SetAvailableMemorySource([] { return std::uint64_t{1} << 50; }); }
  ~CheckMisjudges() { util::SetAvailableMemorySource({}); }
};

class MemoryRunsOut : public ::testing::Test {
protected:
  void SetUp() override {
    app = &TheApp();
    window = wModelViewOpenGL::Instance();
    window->RecordLoadsOnly = false;
    app->m_isStandAlone = true;
    window->SetStandAlone(true);
    app->OpenDocument(kExample);
    ASSERT_TRUE(window->ModelShown());
    ASSERT_TRUE(WaitFor([&] { return Drawn(Frame()) > 0; }));
  }
  ModelOpenGL& Scene() { return *window->View().Models[0]; }
  wConfig::wConfig& Settings() { return *wConfig::ConfigWindowOf(Scene()); }
  void TypeRange(int hi) {
    for (int k = 0; k < 3; ++k) {
      Settings().efRange[static_cast<std::size_t>(2 * k)]->setText("0");
      Settings().efRange[static_cast<std::size_t>(2 * k + 1)]->setText(QString::number(hi));
    }
  }
  QImage Frame() { return window->OpenGLSurface1->grabFramebuffer(); }
  static int Drawn(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  }
  std::vector<bool> ControlStates() {
    std::vector<bool> states;
    for (QWidget* w : {static_cast<QWidget*>(window->CloseButton), static_cast<QWidget*>(window->sSlider),
                       static_cast<QWidget*>(window->bbDirection[0]), static_cast<QWidget*>(window->tbSwitch[0]),
                       static_cast<QWidget*>(window->OpenGLSurface1)})
      states.push_back(w->isEnabled());
    return states;
  }
  // The view still shows the frame it showed before.
  bool ShowsAgain(const QImage& before) {
    window->OpenGLSurface1->update();
    return WaitFor([&] { return Frame() == before; });
  }
  static bool NoErrorReport() {
    QCoreApplication::processEvents();
    return VisibleWindows<ErrorLogWindow::ErrorLogWindow>().empty();
  }

  App* app = nullptr;
  Window* window = nullptr;
  Scratch scratch;
};

}  // namespace

TEST_F(MemoryRunsOut, DuringARedrawTheShownModelStaysAndTheUserIsTold) {
  const QImage before = Frame();
  const auto spheres = Scene().HQAtoms;
  const std::size_t renderAtoms = Scene().RenderAtoms().size();
  const std::int64_t visible = window->VisibleAtomCount();
  // Rock salt over 200 x 200 x 200 cells: gigabytes of atoms alone.
  TypeRange(200);
  FakeMessages messages;
  {
    const CheckMisjudges misjudged;
    const addresslimit::Scope limit(std::uint64_t{512} << 20);
    ASSERT_TRUE(limit.Set());
    Settings().pbDraw_Action();
  }
  EXPECT_EQ(messages.shown, std::vector<std::string>{platform::kOutOfMemoryMessage});
  EXPECT_EQ(Scene().HQAtoms, spheres);
  EXPECT_EQ(Scene().RenderAtoms().size(), renderAtoms);
  EXPECT_EQ(window->VisibleAtomCount(), visible);
  EXPECT_TRUE(window->View().DrawsModel());
  EXPECT_FALSE(platform::JobRunning());
  EXPECT_TRUE(NoErrorReport());
  EXPECT_TRUE(ShowsAgain(before));

  // A Redraw that fits runs as ever afterwards.
  TypeRange(2);
  Settings().pbDraw_Action();
  EXPECT_GT(window->VisibleAtomCount(), visible);
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(MemoryRunsOut, DuringTheLoadOfASecondFileTheShownModelStaysAndTheUserIsTold) {
  // 64000 spheres: their meshes alone take some 470 MB.
  const fs::path big = scratch.File("grid.cif", GridCrystal(40));
  const auto scene = window->View().Models[0];
  const QString title = window->Title();
  const std::vector<bool> controls = ControlStates();
  const QImage before = Frame();
  FakeMessages messages;
  {
    const CheckMisjudges misjudged;
    const addresslimit::Scope limit(std::uint64_t{160} << 20);
    ASSERT_TRUE(limit.Set());
    app->OpenDocument(big);
  }
  EXPECT_EQ(messages.shown, std::vector<std::string>{platform::kOutOfMemoryMessage});
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(app->Quitting);
  EXPECT_EQ(window->View().Models[0], scene);
  EXPECT_EQ(window->Title(), title);
  EXPECT_EQ(ControlStates(), controls);
  EXPECT_TRUE(window->View().DrawsModel());
  EXPECT_FALSE(window->IsBusy());
  EXPECT_TRUE(NoErrorReport());
  EXPECT_TRUE(ShowsAgain(before));

  // With the memory there, the same file opens.
  app->OpenDocument(big);
  EXPECT_NE(window->View().Models[0], scene);
  EXPECT_EQ(window->View().Models[0]->Atoms.size(), 64000u);
  EXPECT_EQ(messages.shown.size(), 1u);
}
