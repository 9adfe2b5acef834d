// Test main for the Qt layers: one QApplication for the whole run, and a
// deadline for the modal windows its tests open.
#include "ModalDeadline.h"

#include <QApplication>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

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

// What Qt and the program keep per user (the file dialog's history, the
// preferences, caches, Qt's runtime folder when the session names none) goes
// into folders of the test run's own, removed when it ends: a run leaves
// nothing in the user's home or the shared temporary folder.  A process
// the tests start (the program, a death test's child) inherits them.
// Returns the folder to remove, or an empty path when an inherited one is used.
static std::filesystem::path UseOwnUserFolders() {
  if (std::getenv("LUMIVANE_TEST_HOME")) return {};
  std::string pattern = (std::filesystem::temp_directory_path() / "lumivane-test-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const std::filesystem::path home = pattern;
  setenv("LUMIVANE_TEST_HOME", home.c_str(), 1);
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    std::filesystem::create_directories(home / v);
    setenv(v, (home / v).c_str(), 1);
  }
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    const std::filesystem::path runtime = home / "XDG_RUNTIME_DIR";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  return home;
}

// The run's own folder, and the process that made it.
static std::filesystem::path ownHome;
static pid_t ownHomeMaker = 0;
static QtMessageHandler qtHandler = nullptr;

static void RemoveOwnUserFolders() {
  if (ownHome.empty() || ::getpid() != ownHomeMaker) return;  // not in a forked child
  std::error_code ec;
  std::filesystem::remove_all(ownHome, ec);
}

// Qt ends the run with a fatal message (a display it cannot open, say):
// the run's own folder goes first, as at a normal end.
static void RemoveOwnUserFoldersOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) RemoveOwnUserFolders();
  qtHandler(type, context, text);
}

int main(int argc, char** argv) {
  UseHandedDisplay();
  ownHome = UseOwnUserFolders();
  ownHomeMaker = ::getpid();
  qtHandler = qInstallMessageHandler(RemoveOwnUserFoldersOnFatal);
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
  modaldeadline::Start();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  app.reset();
  RemoveOwnUserFolders();
  return result;
}
