#pragma once
// The application object: start-up, the two modes in which the program runs
// (stand-alone, where the user opens CIF files, and suite mode, where the
// suite hands over a worksheet), the routing of every file that reaches the
// program, the menu handlers About, Open and Quit, and the report of every
// exception that nothing else caught.
//
// Events from outside:
//   lumivane FILE...               each FILE is an open-document event;
//   lumivane --worksheet PATH.WS1  the suite's event of class "File", id
//                                  "WSPA", with PATH as its direct parameter.
// They are delivered in command-line order once the main window has been
// shown and painted.  Files dropped on the main window are open-document
// events as well.  --help and --version answer on standard output, and a
// command line that cannot be read gets its message on standard error,
// before the application object exists (ParseCommandLine, AnswerCommandLine).
#include "ui/AppServices.h"

#include <QApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <vector>

namespace wModelViewOpenGL {
class wModelViewOpenGL;
}

// An event sent to the program by another program: its class, its id and
// its parameters by keyword ("----" is the direct parameter).
struct AppleEvent {
  QString eventClass;
  QString eventID;
  QHash<QString, QString> parameters;

  // The parameter of that keyword taken as a file; empty when the event has
  // no such parameter or it is empty.
  std::filesystem::path FolderItemParam(const QString& keyword) const;
};

class App : public QApplication, public AppServices {
  Q_OBJECT
public:
  // Makes the application object with the shared menu bar and binds the
  // handlers of About, Open CIF and Quit.  The file-type sets are built
  // first (BeforeApplication).
  App(int& argc, char** argv);
  ~App() override;

  // The application object, or nullptr when there is none (or the
  // QApplication is of another class).
  static App* Instance();

  // The start-up steps that come before the application object: SIGXFSZ
  // ignored (a file-size limit is a write error), the file-type sets,
  // FileTypes1 first.
  static void BeforeApplication();
  // Fixed-function OpenGL: a compatibility-profile context, double-buffered
  // with a 24-bit depth buffer, for every surface made from here on.
  static void UseFixedFunctionOpenGL();
  // Runs Event_Open from the event loop, then the loop until it ends;
  // returns the exit code.
  int Run();

  // ---- Events -----------------------------------------------------------

  // Once, at start-up: the cursors, the suite's folders, the element table,
  // stand-alone mode, and the model-view window set up and shown.  Without
  // a usable OpenGL the window is not shown: the program says so (on
  // standard error, and in a message box where the platform shows windows)
  // and ends with status 1.
  void Event_Open();
  // A file handed to the program (launch, later, or dropped on the window).
  void OpenDocument(const std::filesystem::path& item) override;
  // An event from another program.  The suite's "File"/"WSPA" event (letter
  // case ignored) switches to suite mode and loads its worksheet; an event
  // without a usable file changes nothing.  Always false (not handled).
  bool HandleAppleEvent(const AppleEvent& event, const QString& eventClass, const QString& eventID);
  // An exception nothing caught: shown in a new error report window, modally.
  // False (not handled).
  bool UnhandledException(std::exception_ptr error);
  // Enables About and Open CIF whenever the menu states are decided.
  void EnableMenuItems();

  // ---- Menu handlers (each returns false: not handled) -------------------

  bool _AppleAbout_Action();
  bool _FileOpen_Action();
  bool _FileQuit_Action();

  // ---- Start-up steps -----------------------------------------------------

  void Init();
  void InitMouseCursor();

  // The suite's worksheet: the file of the last "File"/"WSPA" event; empty
  // in stand-alone mode.
  std::filesystem::path m_fiWSPath;
  // True while no suite worksheet has been handed over.
  bool m_isStandAlone = false;

  // Whether the Option (Alt) key is held at this moment.
  std::function<bool()> OptionKeyDown;

  // ---- Command line -------------------------------------------------------

  // The program's version (the project's, from the build), also before the
  // application object exists.
  static constexpr const char* kVersion = LUMIVANE_VERSION;

  struct LaunchEvent {
    enum class Kind { OpenDocument, SuiteWorksheet };
    Kind kind;
    QString path;  // absolute
  };
  // What a command line asks for.
  struct CommandLine {
    enum class Action { Run, Help, Version, Misuse };
    Action action = Action::Run;
    std::vector<LaunchEvent> events;  // Run: the events it stands for, in order
    QString problem;                  // Misuse: what is wrong with it
  };
  // Reads a command line (without the program's name) as Linux programs do:
  // "--help", "--version", "--worksheet PATH" or "--worksheet=PATH", "--"
  // before files whose names begin with "-", and every other argument a
  // file.  An unknown option, or "--worksheet" without a path, is a misuse.
  // The first of --help, --version and a misuse decides.
  static CommandLine ParseCommandLine(const QStringList& arguments);
  // Answers a command line that does not run the program: the usage or the
  // version on `out`, or the problem and a short usage on `err`.  Returns
  // the exit status: 0, or 2 for a misuse.
  static int AnswerCommandLine(const CommandLine& command, std::ostream& out, std::ostream& err);

  // The command line's events not yet delivered.
  std::vector<LaunchEvent> LaunchEvents;
  // Delivers them now, in order: a document to OpenDocument, a worksheet as
  // the suite's event to HandleAppleEvent.  Open has this done once the main
  // window has been painted.
  void DeliverLaunchEvents();

  bool notify(QObject* receiver, QEvent* event) override;

  // The last resort for an exception that leaves everything: its report
  // goes to standard error (and, on the user-interface thread, into an
  // error report window), then the program aborts.
  [[noreturn]] static void Terminate();

private:
  void InitModelViewWindow(const std::filesystem::path& item);
  void pShowPendingReports();

  std::vector<std::exception_ptr> m_aPendingReports;
  bool m_bReportScheduled = false;
  bool m_bReporting = false;
};
