// The command line: files and the suite's worksheet become launch events;
// --help, --version and a misuse are answered by the program itself, before
// any window, as Linux programs answer them.
#include "app/App.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = App::CommandLine::Action;
using Kind = App::LaunchEvent::Kind;

// Each argument becomes one launch event, in command-line order. Relative paths are joined to the
// working folder. Both the separate and the "=" forms of --worksheet give a suite event. After
// "--", anything that looks like an option is still a document.
TEST(CommandLine, FilesAreDocumentsAndWorksheetIsTheSuiteEvent) {
  const QString cwd = QDir::currentPath();
  const App::CommandLine command = App::ParseCommandLine(
      {"/data/NaCl.cif", "--worksheet", "/suite/Documents/x.WS1", "picture.png", "--worksheet=/suite/y.WS1", "--",
       "--help", "-"});
  ASSERT_EQ(command.action, Action::Run);
  const std::vector<std::pair<Kind, QString>> expected = {
      {Kind::OpenDocument, "/data/NaCl.cif"},
      {Kind::SuiteWorksheet, "/suite/Documents/x.WS1"},
      {Kind::OpenDocument, cwd + "/picture.png"},  // relative to the working folder
      {Kind::SuiteWorksheet, "/suite/y.WS1"},
      {Kind::OpenDocument, cwd + "/--help"},  // after "--" every argument is a file
      {Kind::OpenDocument, cwd + "/-"},
  };
  ASSERT_EQ(command.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(command.events[i].kind, expected[i].first) << i;
    EXPECT_EQ(command.events[i].path, expected[i].second) << i;
  }
  // An empty command line runs the program with no launch events.
  EXPECT_EQ(App::ParseCommandLine({}).action, Action::Run);
  EXPECT_TRUE(App::ParseCommandLine({}).events.empty());
}

TEST(CommandLine, HelpVersionAndMisuse) {
  struct Case {
    QStringList arguments;
    Action action;
    const char* problem;
  };
  // Only the long options are known, so "-h" is refused. "--worksheetx" is refused rather than
  // read as --worksheet. A missing path and an empty path give the same problem. The first of
  // --help and --version decides the action.
  const Case cases[] = {
      {{"--help"}, Action::Help, ""},
      {{"a.cif", "--version", "--help"}, Action::Version, ""},  // the first decides
      {{"--worksheet"}, Action::Misuse, "option '--worksheet' needs a path: --worksheet PATH.WS1"},
      {{"--worksheet="}, Action::Misuse, "option '--worksheet' needs a path: --worksheet PATH.WS1"},
      {{"--worksheet", ""}, Action::Misuse, "option '--worksheet' needs a path: --worksheet PATH.WS1"},
      {{"a.cif", "--open", "--help"}, Action::Misuse, "unknown option '--open'"},
      {{"-h"}, Action::Misuse, "unknown option '-h'"},
      {{"--worksheetx"}, Action::Misuse, "unknown option '--worksheetx'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const App::CommandLine command = App::ParseCommandLine(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.problem, c.problem);
    // Whenever the action is not Run, no events are kept, even for files named before the option.
    EXPECT_TRUE(command.events.empty());
  }
}

// The built program, run with a command line, without a display: a program
// that opened a window, or made its application object, would fail at once.
struct Finished {
  // The defaults describe a run that never finished, so a timeout leaves a failing result.
  int status = -1;
  bool crashed = true;
  std::string out, err;
};

Finished RunProgram(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With both display variables removed and the platform fixed to xcb, there is no display to
  // reach.
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.insert("QT_QPA_PLATFORM", "xcb");
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(LUMIVANE_SUITE_DIR "/Programs/lumivane"), arguments);
  Finished run;
  // On timeout the process is killed and then reaped, so it does not outlive the test. Its output
  // so far goes into the failure message.
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "the program did not end in 20 s and has been ended; it printed: "
                  << (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
    return run;
  }
  run.status = process.exitCode();
  // A crash is judged by the exit status, separately from the exit code.
  run.crashed = process.exitStatus() != QProcess::NormalExit;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// The help output must begin with this line. Each misuse message ends with it, followed by a
// pointer to --help.
const std::string kSynopsis = "Usage: lumivane [--worksheet PATH.WS1] [FILE]...\n";

TEST(CommandLine, TheProgramPrintsItsUsageAndItsVersion) {
  const Finished help = RunProgram({"--help"});
  EXPECT_FALSE(help.crashed);
  EXPECT_EQ(help.status, 0);
  // rfind starting at position 0 returns 0 only when the output begins with the synopsis.
  EXPECT_EQ(help.out.rfind(kSynopsis, 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  --worksheet PATH.WS1  "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("  --version  "), std::string::npos) << help.out;
  // What several CIF files do.
  EXPECT_NE(help.out.find("so the last CIF file that opens\nis the one shown."), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");

  const Finished version = RunProgram({"--version"});
  EXPECT_FALSE(version.crashed);
  EXPECT_EQ(version.status, 0);
  // The version output is exactly "Lumivane", the version constant and a newline, with nothing on
  // standard error.
  EXPECT_EQ(version.out, std::string("Lumivane ") + App::kVersion + "\n");
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, TheProgramRefusesAMisuseWithStatusTwo) {
  struct Case {
    QStringList arguments;
    std::string problem;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"NaCl.cif", "-x"}, "unknown option '-x'"},
      {{"--worksheet"}, "option '--worksheet' needs a path: --worksheet PATH.WS1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Finished run = RunProgram(c.arguments);
    EXPECT_FALSE(run.crashed);
    // A misuse exits with status 2 and prints nothing on standard output. Standard error gets the
    // problem, prefixed with the program's name, then the synopsis and the --help hint.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "lumivane: " + c.problem + "\n" + kSynopsis + "Try 'lumivane --help' for more information.\n");
  }
}

} // namespace
