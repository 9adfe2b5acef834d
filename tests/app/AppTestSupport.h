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

namespace apptest {

using namespace uitest;
using Window = wModelViewOpenGL::wModelViewOpenGL;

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
