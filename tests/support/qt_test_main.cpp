// Test main for the Qt layers: one QApplication for the whole run.
#include <QApplication>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// A test folder whose tests need the application object of the program's
// own class defines this function and makes it there; the others get a
// plain QApplication.
QApplication* MakeTestApplication(int& argc, char** argv) __attribute__((weak));

// The display CTest handed this test ("id:<number>,slots:1", from the run's
// resource spec) becomes DISPLAY, for the test's windows and the programs
// it starts; without one, DISPLAY stays as it is.
static void UseHandedDisplay() {
  const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
  if (!given) return;
  std::string id(given);
  if (id.rfind("id:", 0) != 0) return;
  id = id.substr(3, id.find(',') == std::string::npos ? std::string::npos : id.find(',') - 3);
  if (!id.empty()) setenv("DISPLAY", (":" + id).c_str(), 1);
}

int main(int argc, char** argv) {
  UseHandedDisplay();
  QSurfaceFormat format;
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
  // Qt's own dialogs, whatever the desktop's platform theme: a native one
  // (GTK, portal) is no widget of this process, so a test could never
  // answer it and would wait for it forever.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  std::unique_ptr<QApplication> app(MakeTestApplication ? MakeTestApplication(argc, argv)
                                                        : new QApplication(argc, argv));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
