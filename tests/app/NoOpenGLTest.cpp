// Without a usable OpenGL the program never shows its window: it says that
// OpenGL is not available and ends with status 1, on a platform without
// windows at once, on a display after the user has read the message box.
#include "X11Windows.h"
#include "ui/wModelViewOpenGL.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString kProgram = QStringLiteral(LUMIVANE_SUITE_DIR "/Programs/lumivane");
const QString kExample = QStringLiteral(LUMIVANE_TEST_DATA "/../../examples/NaCl.cif");

QProcessEnvironment Environment(const char* platform, bool withOpenGL) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", platform);
  // The X11 platform without any OpenGL integration (neither GLX nor EGL).
  if (!withOpenGL) environment.insert("QT_XCB_GL_INTEGRATION", "none");
  return environment;
}

struct Ended {
  bool finished = false;
  bool crashed = true;
  int status = -1;
  std::string err;
};

Ended WaitForEnd(QProcess& process) {
  Ended end;
  end.finished = process.waitForFinished(30000);
  if (end.finished) {
    end.crashed = process.exitStatus() != QProcess::NormalExit;
    end.status = process.exitCode();
  } else {
    process.kill();
    process.waitForFinished();
  }
  end.err = process.readAllStandardError().toStdString();
  return end;
}

TEST(NoOpenGL, WithoutWindowsTheProgramSaysSoAndEndsWithStatusOne) {
  // With the test's display and without one: offscreen has no windows to
  // show either way, and QOpenGLWidget does not draw there.
  for (const bool display : {true, false}) {
    SCOPED_TRACE(display ? "display" : "no display");
    QProcess process;
    QProcessEnvironment environment = Environment("offscreen", true);
    if (!display) environment.remove("DISPLAY");
    process.setProcessEnvironment(environment);
    process.start(kProgram, {kExample});
    const Ended end = WaitForEnd(process);
    ASSERT_TRUE(end.finished) << "no message box may wait for an answer; it printed: " << end.err;
    EXPECT_FALSE(end.crashed) << end.err;
    EXPECT_EQ(end.status, 1);
    EXPECT_NE(end.err.find(std::string(wModelViewOpenGL::kNoOpenGLMessage) + "\n"), std::string::npos) << end.err;
  }
}

TEST(NoOpenGL, OnADisplayWithoutOpenGLTheMessageBoxShowsAndTheProgramEndsWithStatusOne) {
  QProcess process;
  process.setProcessEnvironment(Environment("xcb", false));
  process.start(kProgram, {kExample});
  ASSERT_TRUE(process.waitForStarted());
  const std::int64_t pid = process.processId();
  // The message box, and never the model-view window.
  std::vector<std::string> shown;
  const bool boxShown = QTest::qWaitFor(
      [&] {
        shown = uitest::ShownWindowTitles(pid);
        return !shown.empty() || process.state() == QProcess::NotRunning;
      },
      30000);
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(shown.size(), 1u);
  for (const std::string& title : shown) EXPECT_NE(title, "ModelView");
  // The user closes the box; the program then ends.
  EXPECT_TRUE(uitest::CloseWindow(pid, ""));
  const Ended end = WaitForEnd(process);
  ASSERT_TRUE(end.finished) << "it printed: " << end.err;
  EXPECT_FALSE(end.crashed) << end.err;
  EXPECT_EQ(end.status, 1);
  EXPECT_NE(end.err.find(std::string(wModelViewOpenGL::kNoOpenGLMessage) + "\n"), std::string::npos) << end.err;
}

}  // namespace
