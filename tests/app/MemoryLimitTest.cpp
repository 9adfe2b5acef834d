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

// The memory check passes whatever the step needs, until the scope ends.
struct CheckMisjudges {
  CheckMisjudges() { util::SetAvailableMemorySource([] { return std::uint64_t{1} << 50; }); }
  ~CheckMisjudges() { util::SetAvailableMemorySource({}); }
};

class MemoryRunsOut : public ExampleShown {
protected:
  // The view still shows the frame it showed before.
  bool ShowsAgain(const QImage& before) {
    window->OpenGLSurface1->update();
    return WaitFor([&] { return Frame() == before; });
  }
  static bool NoErrorReport() {
    QCoreApplication::processEvents();
    return VisibleWindows<ErrorLogWindow::ErrorLogWindow>().empty();
  }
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
  const ShownModel shown = Shown();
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
  ExpectStillShown(shown);
  EXPECT_FALSE(window->IsBusy());
  EXPECT_TRUE(NoErrorReport());
  EXPECT_TRUE(ShowsAgain(before));

  // With the memory there, the same file opens.
  app->OpenDocument(big);
  EXPECT_NE(window->View().Models[0], shown.scene);
  EXPECT_EQ(window->View().Models[0]->Atoms.size(), 64000u);
  EXPECT_EQ(messages.shown.size(), 1u);
}
