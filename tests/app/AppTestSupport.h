#pragma once
// The application object of the app tests: the program's own App, made by
// the test main and opened once before the first test.
#include "app/App.h"
#include "platform/qt/ProgressSheet.h"
#include "ui/wModelViewOpenGL.h"
#include "ui/wPreview.h"

#include "../ui/UiTestSupport.h"

#include <QApplication>
#include <QComboBox>

#include <sstream>
#include <string>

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

// Closes every visible preview window and lets them go.
inline void ClosePreviews() {
  for (wPreview::wPreview* p : VisibleWindows<wPreview::wPreview>()) p->close();
  QTest::qWait(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace apptest
