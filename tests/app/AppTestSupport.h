#pragma once
// The application object of the app tests: the program's own App, made by
// the test main and opened once before the first test.
#include "app/App.h"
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

// Closes every visible preview window and lets them go.
inline void ClosePreviews() {
  for (wPreview::wPreview* p : VisibleWindows<wPreview::wPreview>()) p->close();
  QTest::qWait(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace apptest
