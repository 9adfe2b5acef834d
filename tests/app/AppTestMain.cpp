// The application object of the test run: made in place of a plain
// QApplication, then opened once, as the program starts.
#include "AppTestSupport.h"

#include "ui/ErrorLogWindow.h"

#include <gtest/gtest.h>

namespace {

class OpenedApp : public ::testing::Environment {
public:
  void SetUp() override {
    // A quick system description: the reports need not wait for the real one.
    ErrorLogWindow::ErrorLogWindow::SetDescriptionSource([] { return std::string("Lumivane test system\n"); });
    apptest::TheApp().Event_Open();
    apptest::Window* w = wModelViewOpenGL::Existing();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(uitest::WaitFor([&] { return w->IsOpened(); }));
  }
};

} // namespace

QApplication* MakeTestApplication(int& argc, char** argv) {
  (void)argc;
  // The test's own options stay with the tests: the application sees none.
  static int appArgc = 1;
  static char* appArgv[] = {argv[0], nullptr};
  App::BeforeApplication();
  auto* app = new App(appArgc, appArgv);
  ::testing::AddGlobalTestEnvironment(new OpenedApp);
  return app;
}
