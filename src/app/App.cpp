#include "app/App.h"

#include "crystal/mAtom.h"
#include "platform/FileTypes.h"
#include "platform/Globals.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/RuntimeException.h"
#include "platform/qt/AppVersion.h"
#include "ui/BundlePictures.h"
#include "ui/ErrorLogWindow.h"
#include "platform/qt/FileDialogFilter.h"
#include "ui/Menu.h"
#include "platform/qt/ProgressSheet.h"
#include "platform/qt/QtMessagePresenter.h"
#include "platform/qt/StandardFolders.h"
#include "ui/aboutBox.h"
#include "scene/ModelOpenGL.h"
#include "ui/wConfig.h"
#include "ui/wDispRange.h"
#include "ui/wModelViewOpenGL.h"
#include "ui/wPreview.h"
#include "util/FileHelpers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

bool SameText(const QString& a, const char* b) {
  return QString::compare(a, QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// What File > Open's dialog says of a name that is no file it can open.
std::string FileNotFoundMessage(const QString& path) {
  return QCoreApplication::translate("QFileDialog",
                                     "%1\nFile not found.\nPlease verify the correct file name was given.")
      .arg(path)
      .toStdString();
}

} // namespace

// --------------------------------------------------------------- AppleEvent

std::filesystem::path AppleEvent::FolderItemParam(const QString& keyword) const {
  const auto it = parameters.find(keyword);
  if (it == parameters.end() || it->isEmpty()) return {};
  return std::filesystem::path(it->toStdString());
}

// ---------------------------------------------------------------------- App

void App::BeforeApplication() {
  // A file-size limit makes a save fail (and be reported) instead of
  // ending the program in the middle of it.
  platform::IgnoreFileSizeLimitSignal();
  FileTypes1::Initialize();
  typesFiles::Initialize();
}

void App::UseFixedFunctionOpenGL() {
  QSurfaceFormat format;
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  QSurfaceFormat::setDefaultFormat(format);
}

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Lumivane"));
  setApplicationVersion(QString::fromLatin1(kVersion));
  platform::SetLongVersion(QStringLiteral("Lumivane %1, Qt %2").arg(QString::fromLatin1(kVersion),
                                                                     QString::fromLatin1(qVersion())));
  platform::InstallQtMessagePresenter();
  platform::InstallQtProgressPresenter();
  // Every scene gets the real settings window and display-range dialog.
  wConfig::InstallFactory();
  wDispRange::InstallFactory();
  OptionKeyDown = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0; };

  // The shared menu bar, built on this first use, and the three handlers of
  // the application, bound by item name.
  Menu::Menu& bar = Menu::Instance();
  bar.Bind(nullptr, QStringLiteral("AppleAbout"), [this] { return _AppleAbout_Action(); });
  bar.Bind(nullptr, QStringLiteral("FileOpen"), [this] { return _FileOpen_Action(); });
  bar.Bind(nullptr, QStringLiteral("FileQuit"), [this] { return _FileQuit_Action(); });
  bar.BindEnableMenuItems(nullptr, [this] { EnableMenuItems(); });
}

App::~App() {
  // The windows go before the application they live in.
  delete wModelViewOpenGL::Existing();
  gCursMove = gCursRotate = gCursRotateZ = gCursScale = QCursor();
  m_fiWSPath.clear();
  Menu::Instance().Unbind(nullptr);
}

App* App::Instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

int App::Run() {
  QTimer::singleShot(0, this, [this] { Event_Open(); });
  return exec();
}

App::CommandLine App::ParseCommandLine(const QStringList& arguments) {
  using Action = CommandLine::Action;
  const auto only = [](Action action, const QString& problem = QString()) {
    CommandLine answer;
    answer.action = action;
    answer.problem = problem;
    return answer;
  };
  CommandLine command;
  const QString worksheet = QStringLiteral("--worksheet");
  bool options = true;  // until "--"
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (options && arg == QLatin1String("--")) {
      options = false;
    } else if (options && arg == QLatin1String("--help")) {
      return only(Action::Help);
    } else if (options && arg == QLatin1String("--version")) {
      return only(Action::Version);
    } else if (options && (arg == worksheet || arg.startsWith(worksheet + QLatin1Char('=')))) {
      QString path;
      if (arg == worksheet) {
        if (i + 1 < arguments.size()) path = arguments[++i];
      } else {
        path = arg.mid(worksheet.size() + 1);
      }
      if (path.isEmpty())
        return only(Action::Misuse, QStringLiteral("option '--worksheet' needs a path: --worksheet PATH.WS1"));
      command.events.push_back({LaunchEvent::Kind::SuiteWorksheet, QFileInfo(path).absoluteFilePath()});
    } else if (options && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
      return only(Action::Misuse, QStringLiteral("unknown option '%1'").arg(arg));
    } else if (!arg.isEmpty()) {
      command.events.push_back({LaunchEvent::Kind::OpenDocument, QFileInfo(arg).absoluteFilePath()});
    }
  }
  return command;
}

int App::AnswerCommandLine(const CommandLine& command, std::ostream& out, std::ostream& err) {
  static constexpr const char* kSynopsis = "Usage: lumivane [--worksheet PATH.WS1] [FILE]...\n";
  switch (command.action) {
  case CommandLine::Action::Help:
    out << kSynopsis
        << "Lumivane, a viewer of crystal-structure models.  Each FILE is opened in\n"
           "turn: a CIF file as the model, any other file in a picture preview.  The\n"
           "window shows one model: each CIF file that opens replaces the one before,\n"
           "and one that cannot be opened leaves it, so the last CIF file that opens\n"
           "is the one shown.\n"
           "\n"
           "  --worksheet PATH.WS1  open the Pelmora suite's worksheet PATH.WS1, as\n"
           "                        the suite does when it starts the program\n"
           "  --help                print this help and exit\n"
           "  --version             print the version and exit\n"
           "  --                    every later argument is a FILE\n";
    out.flush();
    return 0;
  case CommandLine::Action::Version:
    out << "Lumivane " << kVersion << "\n";
    out.flush();
    return 0;
  case CommandLine::Action::Misuse:
    err << "lumivane: " << command.problem.toStdString() << "\n"
        << kSynopsis << "Try 'lumivane --help' for more information.\n";
    err.flush();
    return 2;
  case CommandLine::Action::Run:
    break;
  }
  return 0;
}

void App::DeliverLaunchEvents() {
  std::vector<LaunchEvent> events;
  events.swap(LaunchEvents);
  for (const LaunchEvent& e : events) {
    // A load cancelled before any model was shown closes the program: the
    // files after it are not opened.
    if (Quitting) break;
    if (e.kind == LaunchEvent::Kind::OpenDocument) {
      // A name on the command line that is no file gets the message File >
      // Open would give, rather than nothing.
      if (!mFiles::FileExists(e.path.toStdString())) {
        MsgBox(FileNotFoundMessage(e.path));
        continue;
      }
      OpenDocument(e.path.toStdString());
    } else {
      AppleEvent event;
      event.eventClass = QStringLiteral("File");
      event.eventID = QStringLiteral("WSPA");
      event.parameters.insert(QStringLiteral("----"), e.path);
      HandleAppleEvent(event, event.eventClass, event.eventID);
    }
  }
}

// ------------------------------------------------------------------- Open

void App::Event_Open() {
  // The Help menu stays visible: Linux has no application menu to hold About.
  Init();
  m_isStandAlone = true;
  m_fiWSPath.clear();
  wModelViewOpenGL::wModelViewOpenGL* window = wModelViewOpenGL::Instance();
  if (!window->OpenGLInit()) {
    // Nothing could draw the window: it is never shown.
    delete window;
    std::cerr << wModelViewOpenGL::kNoOpenGLMessage << std::endl;
    // A platform without windows shows no box that nobody could answer.
    const QString platform = platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
      MsgBox(wModelViewOpenGL::kNoOpenGLMessage);
    Quitting = true;
    exit(1);
    return;
  }
  window->show();
  window->SetStandAlone(m_isStandAlone);
  // Files and the suite's worksheet from the command line arrive once the
  // window has been painted.
  if (window->IsOpened()) {
    QMetaObject::invokeMethod(this, [this] { DeliverLaunchEvents(); }, Qt::QueuedConnection);
  } else {
    connect(window, &wModelViewOpenGL::wModelViewOpenGL::FirstPainted, this,
            [this] { DeliverLaunchEvents(); }, Qt::QueuedConnection);
  }
}

void App::Init() {
  InitMouseCursor();
  platform::UseQtStandardFolders();
  mGlobals::InitGlobals();
  mAtom::InitAtom();
}

void App::InitMouseCursor() {
  // The cached pictures themselves: the window's mode buttons show them as
  // prepared here.
  const std::shared_ptr<Picture> move = IconMove();
  const std::shared_ptr<Picture> rotate = IconRotate();
  const std::shared_ptr<Picture> scale = IconScale();
  const std::shared_ptr<Picture> rotateZ = iconRotateZ();
  for (const auto& picture : {move, rotate, scale, rotateZ}) {
    if (!picture) throw NilObjectException("A cursor picture is missing from the program's resources.");
    InitIconPicture(picture.get());
  }
  gCursMove = CursorFromPicture(move.get(), 7, 7);
  gCursRotate = CursorFromPicture(rotate.get(), 7, 7);
  gCursScale = CursorFromPicture(scale.get(), 7, 7);
  gCursRotateZ = CursorFromPicture(rotateZ.get(), 7, 7);
}

// ---------------------------------------------------------- Opening files

void App::OpenDocument(const std::filesystem::path& item) {
  // One job at a time: a file handed over while a job runs is opened once
  // the job has ended.
  if (platform::JobRunning()) {
    platform::PostAfterJobs(this, [this, item] { OpenDocument(item); });
    return;
  }
  InitModelViewWindow(item);
}

void App::InitModelViewWindow(const std::filesystem::path& item) {
  try {
    if (!mFiles::FileExists(item)) return;  // none, missing or a folder
    const std::string path = item.string();
    if (platform::IsModelFile(path)) {
      wModelViewOpenGL::wModelViewOpenGL* window = wModelViewOpenGL::Instance();
      window->SetStandAlone(m_isStandAlone);
      // A load that does not replace the shown model (cancelled, failed)
      // leaves its title too; so does a load that fails with no model shown.
      struct KeepTitle {
        QPointer<wModelViewOpenGL::wModelViewOpenGL> window;
        QString title;
        std::shared_ptr<ModelOpenGL> shown;
        int exceptions = std::uncaught_exceptions();
        static std::shared_ptr<ModelOpenGL> Shown(wModelViewOpenGL::wModelViewOpenGL& w) {
          return w.View().Models.empty() ? nullptr : w.View().Models[0];
        }
        ~KeepTitle() {
          const bool failed = std::uncaught_exceptions() > exceptions;
          if (window && Shown(*window) == shown && (shown || failed)) window->SetTitle(title);
        }
      } keep{window, window->Title(), KeepTitle::Shown(*window)};
      if (m_isStandAlone) {
        window->SetTitle(QString::fromStdString(item.filename().string()));
        window->LoadModelWithCIF(item);
      } else {
        // Suite mode: the suite's worksheet is loaded again; the file
        // itself is not read.
        window->LoadModelWithWS(m_fiWSPath);
      }
    } else {
      auto* preview = new wPreview::wPreview;
      preview->setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName());
      preview->Init(Picture::Open(QString::fromStdString(path)));
    }
  } catch (const RuntimeException& e) {
    MsgBox(e.Message.empty() ? std::string("Unknown exception!") : e.Message);
  } catch (const std::exception& e) {
    const std::string message = e.what() ? e.what() : "";
    MsgBox(message.empty() ? std::string("Unknown exception!") : message);
  }
}

bool App::HandleAppleEvent(const AppleEvent& event, const QString& eventClass, const QString& eventID) {
  if (!SameText(eventClass, "File") || !SameText(eventID, "WSPA")) return false;
  const std::filesystem::path file = event.FolderItemParam(QStringLiteral("----"));
  // Without a file there is nothing to hand over: the program stays as it is.
  std::error_code ec;
  if (file.empty() || std::filesystem::is_directory(file, ec)) return false;
  if (platform::JobRunning()) {
    platform::PostAfterJobs(this, [this, event] { HandleAppleEvent(event, event.eventClass, event.eventID); });
    return false;
  }
  m_fiWSPath = file;
  m_isStandAlone = false;
  wModelViewOpenGL::wModelViewOpenGL* window = wModelViewOpenGL::Instance();
  window->SetStandAlone(m_isStandAlone);
  window->SetWSfile(m_fiWSPath);
  // A worksheet that could not be read leaves the window stand-alone, and
  // so it stays for the files opened later.
  if (window->IsStandAlone()) {
    m_isStandAlone = true;
    m_fiWSPath.clear();
  }
  window->SetTitle(QString::fromStdString(file.filename().string()));
  window->LoadModelWithWS(file);
  return false;
}

// ------------------------------------------------------------------ Menus

void App::EnableMenuItems() {
  if (AppleMenuItem* about = AppleAbout()) about->setEnabled(true);
  if (MenuItem* open = FileOpen()) open->setEnabled(true);
}

bool App::_AppleAbout_Action() {
  if (OptionKeyDown && OptionKeyDown()) {
    auto* window = new ErrorLogWindow::ErrorLogWindow;
    window->setWindowTitle(QStringLiteral("About Lumivane"));
    window->show();
  } else {
    aboutBox::Instance()->Show();
  }
  return false;
}

bool App::_FileOpen_Action() {
  if (platform::JobRunning()) return false;  // one job at a time
  QFileDialog dialog(wModelViewOpenGL::Instance());
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(platform::NameFilter(FileTypes1::CIF()));
  dialog.setWindowModality(Qt::WindowModal);  // a sheet of the main window
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  InitModelViewWindow(chosen.first().toStdString());
  return false;
}

bool App::_FileQuit_Action() {
  // The framework's quit follows: it closes the windows and quits.
  Quitting = true;
  return false;
}

// ------------------------------------------------------------- Exceptions

bool App::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // The report is shown from the event loop, once the event's own
    // handling has been left.  While a report is on screen, further ones
    // (a window that fails at every paint) go to standard error only.
    const std::exception_ptr error = std::current_exception();
    if (m_bReporting) {
      std::cerr << ErrorLogWindow::ErrorLogWindow::Report(DescribeException(error));
      return false;
    }
    m_aPendingReports.push_back(error);
    if (!m_bReportScheduled) {
      m_bReportScheduled = true;
      QMetaObject::invokeMethod(this, [this] { pShowPendingReports(); }, Qt::QueuedConnection);
    }
    return false;
  }
}

void App::pShowPendingReports() {
  m_bReportScheduled = false;
  while (!m_aPendingReports.empty()) {
    const std::exception_ptr error = m_aPendingReports.front();
    m_aPendingReports.erase(m_aPendingReports.begin());
    UnhandledException(error);
  }
}

bool App::UnhandledException(std::exception_ptr error) {
  m_bReporting = true;
  try {
    auto* window = new ErrorLogWindow::ErrorLogWindow;
    window->ShowModal(error);
  } catch (...) {
    m_bReporting = false;
    throw;
  }
  m_bReporting = false;
  return false;
}

void App::Terminate() {
  static bool inside = false;
  if (!inside) {
    inside = true;
    const std::exception_ptr error = std::current_exception();
    std::cerr << "Lumivane: an exception ended the program\n";
    if (error) {
      try {
        std::cerr << ErrorLogWindow::ErrorLogWindow::Report(DescribeException(error));
      } catch (...) {
      }
      QCoreApplication* app = QCoreApplication::instance();
      if (app && QThread::currentThread() == app->thread()) {
        try {
          auto* window = new ErrorLogWindow::ErrorLogWindow;
          window->ShowModal(error);
        } catch (...) {
        }
      }
    }
    std::cerr.flush();
  }
  std::abort();
}
