// The application object of the test run: made in place of a plain
// QApplication, then opened once, as the program starts.
#include "AppTestSupport.h"

#include "ui/ErrorLogWindow.h"

#include <gtest/gtest.h>

#include <cstdio>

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

// Each test case starts from the program as it starts, whatever the cases
// before it (in any order) did: closed the main window, quit, loaded models,
// left windows open or actions postponed.
class FreshProgram : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo& test) override {
    if (!apptest::StartAfresh())
      std::fprintf(stderr, "%s.%s: the program's main window did not open\n", test.test_suite_name(), test.name());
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
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgram);
  return app;
}
