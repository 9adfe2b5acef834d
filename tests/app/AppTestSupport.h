#pragma once
// The application object of the app tests: the program's own App, made by
// the test main and opened once before the first test.
#include "app/App.h"
#include "platform/ProgressWindow.h"
#include "platform/qt/ProgressSheet.h"
#include "ui/wModelViewOpenGL.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"
#include "ui/wPreview.h"
#include "scene/ModelOpenGL.h"
#include "platform/Globals.h"

#include "../ui/UiTestSupport.h"
#include "WhenTaskRuns.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>

#include <functional>
#include <memory>

#include <sstream>
#include <string>
#include <vector>

namespace apptest {

using namespace uitest;
using Window = wModelViewOpenGL::wModelViewOpenGL;

const fs::path kExample = fs::path(LUMIVANE_TEST_DATA) / ".." / ".." / "examples" / "NaCl.cif";

// A P1 crystal of n x n x n atoms in one cell: a load long enough to be
// cancelled at each of its steps, or large enough to need real memory.
inline std::string GridCrystal(int n) {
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

inline App& TheApp() {
  App* app = App::Instance();
  EXPECT_NE(app, nullptr);
  return *app;
}

// The program as it starts, for a test case of its own: what earlier cases
// left for after their jobs is carried out, every window they left on the
// screen is closed, and a main window made afresh is shown and painted, in
// stand-alone mode, without a quit under way.  Returns that window, or
// nullptr when it did not open.
inline Window* StartAfresh() {
  App& app = TheApp();
  bool flushed = false;
  platform::AfterJobs(&app, [&] { flushed = true; });
  if (!WaitFor([&] { return flushed; })) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<Window*>(w)) w->close();
  delete wModelViewOpenGL::Existing();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  app.Quitting = false;
  app.LaunchEvents.clear();
  app.Event_Open();
  Window* window = wModelViewOpenGL::Existing();
  if (!window || !WaitFor([&] { return window->IsOpened(); })) return nullptr;
  return window;
}

// A case that starts with the example shown, drawn, in stand-alone mode,
// and looks at the shown model, its settings window and its controls.
class ExampleShown : public ::testing::Test {
protected:
  void SetUp() override {
    app = &TheApp();
    ASSERT_FALSE(platform::JobRunning());
    window = wModelViewOpenGL::Existing();
    ASSERT_TRUE(window && window->IsOpened());
    window->RecordLoadsOnly = false;
    window->OnLoadRequest = nullptr;
    app->m_isStandAlone = true;
    window->SetStandAlone(true);
    app->OpenDocument(kExample);
    ASSERT_TRUE(window->ModelShown());
    ASSERT_TRUE(WaitFor([&] { return Drawn(Frame()) > 0; }));
    exampleTitle = window->Title();
  }
  ModelOpenGL& Scene() { return *window->View().Models[0]; }
  wConfig::wConfig& Settings() { return *wConfig::ConfigWindowOf(Scene()); }
  // The display range 0..hi along a, b and c, typed into the settings window.
  void TypeRange(int hi) {
    for (int k = 0; k < 3; ++k) {
      Settings().efRange[static_cast<std::size_t>(2 * k)]->setText("0");
      Settings().efRange[static_cast<std::size_t>(2 * k + 1)]->setText(QString::number(hi));
    }
  }
  QImage Frame() { return window->OpenGLSurface1->grabFramebuffer(); }
  // Every control of the window's band with its enabled state.
  std::vector<bool> ControlStates() {
    std::vector<bool> states;
    for (QWidget* w : {static_cast<QWidget*>(window->CloseButton), static_cast<QWidget*>(window->sSlider),
                       static_cast<QWidget*>(window->bbDirection[0]), static_cast<QWidget*>(window->tbSwitch[0]),
                       static_cast<QWidget*>(window->OpenGLSurface1)})
      states.push_back(w->isEnabled());
    return states;
  }

  // What the window shows: its scene, its title and its controls' states.
  struct ShownModel {
    std::shared_ptr<ModelOpenGL> scene;
    QString title;
    std::vector<bool> controls;
  };
  ShownModel Shown() { return {window->View().Models[0], window->Title(), ControlStates()}; }
  // The window shows `before` still, and draws it.
  void ExpectStillShown(const ShownModel& before) {
    EXPECT_EQ(window->View().Models[0], before.scene);
    EXPECT_EQ(window->Title(), before.title);
    EXPECT_EQ(ControlStates(), before.controls);
    EXPECT_TRUE(window->View().DrawsModel());
  }

  App* app = nullptr;
  Window* window = nullptr;
  QString exampleTitle;
  Scratch scratch;
};

using testsupport::WhenTaskRuns;

// Closes every visible preview window and lets them go.
inline void ClosePreviews() {
  for (wPreview::wPreview* p : VisibleWindows<wPreview::wPreview>()) p->close();
  QTest::qWait(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace apptest
