// One run of the impatient user inside the program's own application object.
#include "Monkey.h"

#include "X11Windows.h"
#include "app/App.h"
#include "platform/Globals.h"
#include "platform/ProgressWindow.h"
#include "platform/qt/ProgressSheet.h"
#include "scene/ModelOpenGL.h"
#include "ui/ErrorLogWindow.h"
#include "ui/ListWindow.h"
#include "ui/Menu.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"
#include "ui/wDispRange.h"
#include "ui/wModelViewOpenGL.h"
#include "worksheet/WorkSheet1.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <xcb/xcb.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace monkey {

namespace fs = std::filesystem;
using Window = wModelViewOpenGL::wModelViewOpenGL;

namespace {

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ----------------------------------------------------------------- The log

// Every action of the run, in order; each line also goes to standard error
// at once, so that a crash leaves the log up to the action that caused it.
class ActionLog {
public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
    std::fprintf(stderr, "[monkey] %s\n", line.c_str());
    std::fflush(stderr);
  }
  void Dump(const char* heading) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fprintf(stderr, "[monkey] %s; the actions of this run:\n", heading);
    for (const std::string& line : m_lines) std::fprintf(stderr, "  %s\n", line.c_str());
    std::fflush(stderr);
  }

private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

ActionLog g_log;

// ------------------------------------------------------------ The watchdog

// A step hands over to the next one from a timer, in whatever event loop
// runs; when no step begins for `stepSeconds`, the user-interface thread
// is stuck: the log is printed and the thread aborted (its stack is printed
// by the sanitizer, or by the handler below).
class Watchdog {
public:
  Watchdog(const Options& options, std::string current)
      : m_options(options), m_mainThread(pthread_self()), m_current(std::move(current)) {
    m_lastStep = NowMs();
    m_started = m_lastStep.load();
    m_thread = std::thread([this] { Watch(); });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  void StepBegins(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_current = what;
    m_lastStep = NowMs();
  }

private:
  void Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
      m_wake.wait_for(lock, std::chrono::milliseconds(500));
      if (m_stop) return;
      const std::int64_t now = NowMs();
      std::string problem;
      if (now - m_lastStep > m_options.stepSeconds * 1000LL)
        problem = "HANG: no step began for " + std::to_string(m_options.stepSeconds) + " s after \"" + m_current + "\"";
      else if (m_options.runSeconds > 0 && now - m_started > m_options.runSeconds * 1000LL)
        problem = "HANG: the run did not end within " + std::to_string(m_options.runSeconds) + " s (last step \"" +
                  m_current + "\")";
      if (problem.empty()) continue;
      lock.unlock();
      g_log.Dump((problem + ", seed " + std::to_string(m_options.seed)).c_str());
      std::fprintf(stderr, "[monkey] the user-interface thread's stack follows\n");
      std::fflush(stderr);
      pthread_kill(m_mainThread, SIGABRT);
      std::this_thread::sleep_for(std::chrono::seconds(10));
      std::_Exit(3);
    }
  }

  const Options& m_options;
  pthread_t m_mainThread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::string m_current;
  std::atomic<std::int64_t> m_lastStep{0};
  std::int64_t m_started = 0;
  std::thread m_thread;
};

#if !defined(__SANITIZE_ADDRESS__)
// Without a sanitizer, a fatal signal still prints where it happened.
extern "C" void PrintStackAndDie(int signal) {
  void* frames[64];
  const int n = backtrace(frames, 64);
  const char heading[] = "[monkey] fatal signal; stack:\n";
  (void)!write(2, heading, sizeof heading - 1);
  backtrace_symbols_fd(frames, n, 2);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

// ------------------------------------------------------------- A slow disk

// The large model's file, and in suite mode the worksheet's atom database,
// lie as on a slow disk (a network share, say).  Once armed for a file, the
// first read of it on a worker thread waits until the run lets it arrive
// (having done what it meant to do on the load's sheet), or kHoldMs at
// most; every later read of it then takes kLaterReadMs, so that the load
// goes on past its first read, reading and parsing, with its sheet still
// up.  The reads go through the C library's fread and pread, which this
// program provides in front of the library's own.
namespace slowdisk {

constexpr int kHoldMs = 15000;
constexpr int kLaterReadMs = 200;
std::mutex g_mutex;
std::condition_variable g_wake;
std::string g_name;  // the file name armed for
bool g_armed = false;
bool g_arrived = false;  // the first read has gone on
std::atomic<bool> g_armedQuick{false};
std::atomic<bool> g_holdingQuick{false};
pthread_t g_uiThread = pthread_self();

void Arm(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_name = name;
  g_armed = true;
  g_arrived = false;
  g_armedQuick = true;
}

// The held first read goes on; later reads stay slow.
void Arrive() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_arrived = true;
  }
  g_wake.notify_all();
}

// The disk is quick again, and no read waits.
void Disarm() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_armed = false;
    g_armedQuick = false;
  }
  g_wake.notify_all();
}

// The first read of the armed file is held back now.
bool Holding() { return g_holdingQuick.load(); }

// The name of the file open as fd.
std::string FileName(int fd) {
  if (fd < 0) return {};
  char target[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  target[n] = '\0';
  return fs::path(target).filename().string();
}

void WaitIfSlow(int fd) {
  if (!g_armedQuick.load() || pthread_equal(pthread_self(), g_uiThread)) return;
  const std::string name = FileName(fd);
  std::unique_lock<std::mutex> lock(g_mutex);
  if (!g_armed || name != g_name) return;
  if (g_arrived) {
    g_wake.wait_for(lock, std::chrono::milliseconds(kLaterReadMs), [] { return !g_armed; });
    return;
  }
  g_holdingQuick = true;
  g_wake.wait_for(lock, std::chrono::milliseconds(kHoldMs), [] { return g_arrived || !g_armed; });
  g_arrived = true;
  g_holdingQuick = false;
}

} // namespace slowdisk

// ---------------------------------------------------------- A busy machine

// Other programs keep the machine busy while it lives: the program has one
// core left (every thread of this process runs on one core, those started
// meanwhile too), which it shares with kSpinners threads that spin, so that
// its own work takes a while however fast the machine is.  The work itself
// is what the program always does.
class BusyMachine {
public:
  BusyMachine() {
    if (sched_getaffinity(0, sizeof m_saved, &m_saved) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &m_saved)) {
        CPU_SET(cpu, &one);
        break;
      }
    m_pinned = true;
    PinAll(one);
    for (int k = 0; k < kSpinners; ++k)
      m_threads.emplace_back([this] {
        std::uint64_t x = 1;
        while (!m_stop.load(std::memory_order_relaxed)) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        m_sink.fetch_add(x, std::memory_order_relaxed);
      });
  }
  ~BusyMachine() {
    m_stop = true;
    for (std::thread& t : m_threads) t.join();
    if (m_pinned) PinAll(m_saved);
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;

private:
  static constexpr int kSpinners = 8;
  // Every thread of this process on the cores of `set`.
  static void PinAll(const cpu_set_t& set) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
      const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
      sched_setaffinity(tid, sizeof set, &set);
    }
  }

  cpu_set_t m_saved{};
  bool m_pinned = false;
  std::atomic<bool> m_stop{false};
  std::atomic<std::uint64_t> m_sink{0};
  std::vector<std::thread> m_threads;
};

// ---------------------------------------------------------------- Windows

// The window a widget lies on and the windows that window lies on, nearest
// first.
std::vector<QWidget*> WindowChain(QWidget* w) {
  std::vector<QWidget*> chain;
  for (QWidget* x = w ? w->window() : nullptr; x; x = x->parentWidget() ? x->parentWidget()->window() : nullptr)
    chain.push_back(x);
  return chain;
}

bool Contains(const std::vector<QWidget*>& list, QWidget* w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// Whether a modal window on screen keeps the user's input from the widget,
// by the rule the windowing system applies: an application-modal window
// blocks every window that does not lie on it, a window-modal one blocks the
// windows it lies on; a modal window is blocked only by those shown after it.
bool Blocked(QWidget* target) {
  QWidget* window = target->window();
  const std::vector<QWidget*> mine = WindowChain(window);
  // The modal window shown last, and what lies on it, are never blocked:
  // a modal window is blocked only by those shown after it.
  if (QWidget* top = QApplication::activeModalWidget(); top && Contains(mine, top)) return false;
  for (QWidget* m : QApplication::topLevelWidgets()) {
    if (!m->isVisible() || m->windowModality() == Qt::NonModal || m == window) continue;
    if (Contains(mine, m)) continue;
    if (m->windowModality() == Qt::ApplicationModal) return true;
    for (QWidget* a : WindowChain(m))
      if (a != m && Contains(mine, a)) return true;
  }
  return false;
}

// A widget the user can reach with the mouse now.
bool Usable(QWidget* w) { return w && w->isVisible() && w->isEnabled() && !Blocked(w); }

template <typename T>
std::vector<T*> Visible() {
  std::vector<T*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found.push_back(t);
  return found;
}

QString Name(QObject* o) {
  if (!o) return QStringLiteral("(none)");
  const QString name = o->objectName();
  return QString::fromLatin1(o->metaObject()->className()) + (name.isEmpty() ? QString() : "/" + name);
}

// ----------------------------------------------------------------- Monkey

const char* const kMenuItems[] = {"FileOpen",      "FileSave",        "FileClose",    "FilePageSetup",
                                  "FilePrint",     "FileQuit",        "ViewAxisA",    "ViewAxisB",
                                  "ViewAxisC",     "ViewProjection",  "ViewGridVisible", "ViewCoordAxis",
                                  "ViewSurface",   "ViewBrowser",     "ViewSymmetry", "ViewViewOption",
                                  "AppleAbout"};

// ------------------------------------------------------------ Action kinds

// What a run counts, in the order its summary prints them.
enum class Kind {
  SheetStep,       // a step that found a progress sheet up
  Cancel,          // Cancel on a sheet
  Escape,          // Escape on a sheet
  CancelLoad,      // of those, on the sheet of a load
  SlowLoad,        // a load from a slow disk: the large model, or the suite's worksheet again
  JobWindowClose,  // during a job: the window system's close of a window the sheet blocks
  JobShortcut,     // during a job: a menu shortcut
  JobClick,        // during a job: a click on a window the sheet blocks
  JobFile,         // during a job: a file handed to the program
  // Each of those again by what the job was doing when it came:
  JobHeld,         //   a load whose first read was held back by the slow disk
  JobLoadWork,     //   a load past its first read (reading and building on)
  JobRedrawWork,   //   a Redraw computing its atoms and draw data
  ClosedAfterJob,  // a window closed during a job was closed once the job had ended
  ModelKept,       // a load cancelled while a model was shown left that model shown
  HugeRefused,     // a range far too large on every axis was refused
  Count
};
const char* const kKindNames[] = {"sheet steps",          "Cancel",          "Escape",
                                  "loads cancelled",      "slow loads",     "job: window close",
                                  "job: shortcut",        "job: click",      "job: file",
                                  "job: while a read was held", "job: during a load past its first read",
                                  "job: during a Redraw",
                                  "closed after the job", "model kept",      "huge range refused"};
static_assert(std::size(kKindNames) == static_cast<std::size_t>(Kind::Count));

// The X11 windows that the window system's close requests were sent to,
// as the program takes them in.
class CloseRequests : public QAbstractNativeEventFilter {
public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
      m_windows.push_back(static_cast<const xcb_client_message_event_t*>(message)->window);
    return false;
  }
  void Forget() { m_windows.clear(); }
  bool Seen(std::uint32_t window) const {
    return std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
  }

private:
  std::vector<std::uint32_t> m_windows;
};

// While the user's input goes to the windows a sheet blocks: what of it
// reached them anyway (a press, a key or a close delivered to a widget
// outside the sheet, a menu item triggered), while the sheet was up.
class BlockedInputWatch : public QObject {
public:
  explicit BlockedInputWatch(QWidget* sheet) : m_sheet(sheet) {
    qApp->installEventFilter(this);
    for (const char* name : {"FileOpen", "FileSave", "FileClose", "FilePageSetup", "FilePrint", "FileQuit",
                             "ViewAxisA", "ViewAxisB", "ViewAxisC", "ViewProjection", "ViewGridVisible",
                             "ViewCoordAxis", "ViewSurface", "ViewBrowser", "ViewSymmetry", "ViewViewOption",
                             "AppleAbout"})
      if (QAction* item = Menu::Instance().FindItem(QString::fromLatin1(name)))
        connect(item, &QAction::triggered, this, [this, name] { Note(QStringLiteral("the menu item %1").arg(name)); });
  }
  ~BlockedInputWatch() override { qApp->removeEventFilter(this); }
  BlockedInputWatch(const BlockedInputWatch&) = delete;
  BlockedInputWatch& operator=(const BlockedInputWatch&) = delete;

  // A nested event loop began: something opened a window.
  void LoopBegan() { Note(QStringLiteral("a nested event loop (a window opened)")); }
  const QString& Reached() const { return m_reached; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::Close:
        if (auto* w = qobject_cast<QWidget*>(watched); w && m_sheet && w->window() != m_sheet)
          Note(QStringLiteral("%1 (event %2)").arg(Name(w)).arg(int(event->type())));
        break;
      default: break;
    }
    return false;
  }

private:
  void Note(const QString& what) {
    // Once the sheet has gone (its job ended meanwhile), the windows take input again.
    if (!m_sheet || !m_sheet->isVisible() || QApplication::activeModalWidget() != m_sheet) return;
    if (!m_reached.isEmpty()) m_reached += "; ";
    m_reached += what;
  }

  QPointer<QWidget> m_sheet;
  QString m_reached;
};

// The window's scene shown now, or none.
ModelOpenGL* ShownModel(wModelViewOpenGL::wModelViewOpenGL* w) {
  return w && w->ModelShown() && !w->View().Models.empty() ? w->View().Models.front().get() : nullptr;
}

class Monkey : public QObject {
public:
  Monkey(const Options& options, App& app) : m_options(options), m_app(app), m_rng(options.seed) {
    for (const auto& e : fs::directory_iterator(options.workDir / "files")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("good_", 0) == 0) m_good.push_back(e.path());
      else if (name.rfind("bad_", 0) == 0) m_bad.push_back(e.path());
      else if (name == kLargeModelFile) m_large = e.path();
      else m_other.push_back(e.path());
    }
    std::sort(m_good.begin(), m_good.end());
    std::sort(m_bad.begin(), m_bad.end());
    std::sort(m_other.begin(), m_other.end());
    QCoreApplication::instance()->installNativeEventFilter(&m_closeRequests);
  }
  ~Monkey() override {
    slowdisk::Disarm();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(&m_closeRequests);
  }

  void Start(Watchdog& watchdog) {
    m_watchdog = &watchdog;
    Schedule(300);
  }

  bool ErrorReportSeen() const { return m_errorReport; }
  int Steps() const { return m_step; }

  // After the program has ended: the count of each kind of action, and what
  // failed (the checks of the run, and the options that did nothing).
  std::string Counts() const {
    std::string line;
    for (int k = 0; k < static_cast<int>(Kind::Count); ++k)
      line += std::string(k ? ", " : " ") + kKindNames[k] + " " + std::to_string(m_counts[static_cast<std::size_t>(k)]);
    return line + ", sheets shown " + std::to_string(platform::ProgressSheet::ShownCount());
  }
  std::vector<std::string> Failures() {
    // The close asked for during a job ended the program, as it should.
    if (m_closeAsked) Count(Kind::ClosedAfterJob);
    m_closeAsked = false;
    std::vector<std::string> failures = m_failures;
    if (LoadWorkOwed())
      failures.push_back("--during-jobs was asked for, but nothing was sent to a window during a load past its first read");
    if (RedrawWorkOwed())
      failures.push_back("--during-jobs was asked for, but nothing was sent to a window during a Redraw that computed");
    if (CancelLoadOwed())
      failures.push_back("--cancel-loads was asked for, but no load was cancelled while a model was shown");
    if (HugeRangeOwed())
      failures.push_back("--huge-ranges was asked for, but no range too large for memory was refused");
    return failures;
  }

private:
  // ---- Randomness ----
  int Pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
  template <typename T>
  const T& OneOf(const std::vector<T>& v) { return v[static_cast<std::size_t>(Pick(static_cast<int>(v.size())))]; }

  void Log(const QString& what) {
    const std::string line = "step " + std::to_string(m_step) + " (depth " + std::to_string(m_depth) + "): " +
                             what.toStdString();
    g_log.Add(line);
    if (m_watchdog) m_watchdog->StepBegins(line);
  }

  // ---- Counts and checks ----
  void Count(Kind kind) { ++m_counts[static_cast<std::size_t>(kind)]; }
  int Counted(Kind kind) const { return m_counts[static_cast<std::size_t>(kind)]; }
  void Fail(const QString& what) {
    Log("FAILED: " + what);
    m_failures.push_back("step " + std::to_string(m_step) + ": " + what.toStdString());
  }

  // What the options ask for and has not run yet: the run does it first.
  // During jobs, the user acts on what blocks input while the job really
  // works, not only while a read is held: during a load past its first read
  // and during a Redraw that computes.
  bool NeedsDuringJob(Kind phase) const { return Counted(phase) == 0; }
  bool NeedsCancelLoad() const { return Counted(Kind::CancelLoad) == 0; }
  bool NeedsHugeRange() const { return Counted(Kind::HugeRefused) == 0; }
  // Each is owed where the run can do it: a slow load where a model can be
  // loaded (in suite mode, once the worksheet has been shown), a range
  // refused or a Redraw that computes for a crystal (unless none of the
  // Redraws the run tries lasted until the user acted: a quick machine).
  bool CanLoad() const { return m_standAlone || m_modelShown; }
  bool CanRedraw() const { return m_standAlone || m_crystalSeen; }
  bool LoadWorkOwed() const { return m_options.duringJobs && CanLoad() && NeedsDuringJob(Kind::JobLoadWork); }
  bool RedrawWorkOwed() const {
    return m_options.duringJobs && CanRedraw() && !m_redrawTooQuick && NeedsDuringJob(Kind::JobRedrawWork);
  }
  bool CancelLoadOwed() const { return m_options.cancelLoads && CanLoad() && NeedsCancelLoad(); }
  bool HugeRangeOwed() const { return m_options.hugeRanges && CanRedraw() && NeedsHugeRange(); }
  bool NeedsLargeModel() const { return LoadWorkOwed() || CancelLoadOwed(); }
  bool Owed() const { return NeedsLargeModel() || HugeRangeOwed() || RedrawWorkOwed(); }
  // Until then nothing that may end the program is chosen, and no file that
  // may not open is opened while nothing is shown (a failed load then ends
  // the program as well).
  bool Careful() const {
    Window* w = wModelViewOpenGL::Existing();
    return Owed() && !(w && w->ModelShown());
  }
  bool LargeShown() const {
    Window* w = wModelViewOpenGL::Existing();
    return w && w->Title() == QLatin1String(kLargeModelName);
  }

  // ---- Steps ----
  void Schedule(int delayMs) { QTimer::singleShot(delayMs, this, [this] { Step(); }); }

  int NextDelay() {
    // Quick steps while the run waits for an outcome, or still owes an
    // action to a sheet that is up.
    if (m_closeAsked || !m_closedDuringJob.empty() || (Owed() && platform::JobRunning())) return 10 + Pick(40);
    const double r = std::uniform_real_distribution<double>(0, 1)(m_rng);
    if (r < 0.55) return Pick(60);
    if (r < 0.9) return 60 + Pick(400);
    return 500 + Pick(1200);
  }

  void Step() {
    // A timer also fires while the program waits for a worker with
    // processEvents and user input held back, inside an earlier action and
    // without an event loop of its own.  The user's clicks wait there as
    // well: nothing is done, and the wait does not count as progress (a
    // wait that never ends is a hang).
    const int level = QThread::currentThread()->loopLevel();
    if (!m_levels.empty() && level <= m_levels.back()) {
      Schedule(20);
      return;
    }
    // Input sent to a blocked window began an event loop: it opened something.
    if (m_blockedInput) m_blockedInput->LoopBegan();
    // So does the wait of a job whose sheet is not up yet (it holds the
    // user's input back), unless a window the job opened asks something.
    if (platform::JobRunning() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
      Schedule(20);
      return;
    }
    ++m_step;
    if (m_watchdog) m_watchdog->StepBegins("step " + std::to_string(m_step));
    // The next step first: it fires in whatever loop this action enters.
    Schedule(NextDelay());
    CheckErrorReports();
    ++m_depth;
    m_levels.push_back(level);
    // A run that still owes an option's action goes on a while longer; one
    // that waits for a close goes on until the close or its failure.
    const bool over = m_step > m_options.steps && (!Owed() || m_step > 2 * m_options.steps + 20);
    if (over && !m_closeAsked) End();
    else Act();
    m_levels.pop_back();
    --m_depth;
  }

  // An error report window means an exception that nothing handled.
  void CheckErrorReports() {
    for (ErrorLogWindow::ErrorLogWindow* w : Visible<ErrorLogWindow::ErrorLogWindow>()) {
      QString text;
      for (QPlainTextEdit* e : w->findChildren<QPlainTextEdit*>()) text += e->toPlainText() + "\n";
      for (QTextEdit* e : w->findChildren<QTextEdit*>()) text += e->toPlainText() + "\n";
      if (std::find(m_reported.begin(), m_reported.end(), w) == m_reported.end()) {
        m_reported.push_back(w);
        m_errorReport = true;
        Log("ERROR REPORT shown:\n" + text);
      }
    }
  }

  // After the last step: close everything until the program ends.
  void End() {
    slowdisk::Disarm();
    if (QWidget* popup = QApplication::activePopupWidget()) {
      Log("end: Escape on the pop-up");
      QTest::keyClick(popup, Qt::Key_Escape);
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* sheet = qobject_cast<platform::ProgressSheet*>(modal)) {
        if (Chance(0.5)) CancelSheet(sheet, false, "end: ");
        return;
      }
      ActOnModal(modal, true);
      return;
    }
    Window* w = wModelViewOpenGL::Existing();
    switch (Pick(3)) {
      case 0:
        if (w && Usable(w->CloseButton)) {
          ClickButton(w->CloseButton, "end: Close");
          return;
        }
        [[fallthrough]];
      case 1:
        if (TriggerMenu("FileQuit", "end: ")) return;
        [[fallthrough]];
      default:
        Log("end: close every window");
        QApplication::closeAllWindows();
        if (!wModelViewOpenGL::Existing() || !wModelViewOpenGL::Existing()->isVisible()) QCoreApplication::quit();
    }
  }

  void Act() {
    Window* w = wModelViewOpenGL::Existing();
    WatchLoads(w);
    if (!QApplication::activeModalWidget() && !platform::JobRunning()) {
      if (!m_modelShown) m_modelShown = w && w->ModelShown();
      if (w) m_standAlone = w->IsStandAlone();
      const ModelOpenGL* scene = ShownModel(w);
      m_quietModel = scene;
      m_quietTitle = w ? w->Title() : QString();
      if (scene && !scene->Atoms.empty() && (!scene->WorkSheet1 || scene->WorkSheet1->m_isCrystal)) m_crystalSeen = true;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ActOnPopup(popup);
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* sheet = qobject_cast<platform::ProgressSheet*>(modal)) ActOnSheet(sheet);
      else ActOnModal(modal, m_depth > 6 || m_closeAsked);
      return;
    }
    if (!platform::JobRunning() && !AfterJobs()) return;
    if (m_depth > 6) return;  // deep in nested loops: let them unwind
    ActFree();
  }

  // ---- While a sheet is up ----
  void ActOnSheet(platform::ProgressSheet* sheet) {
    Count(Kind::SheetStep);
    // The slow file's first read comes after a few steps on its sheet (once
    // the user has acted there, when acting during jobs); its later reads
    // stay slow, so that the load goes on with its sheet up.
    if (slowdisk::Holding() && ++m_heldSteps > m_holdFor &&
        !(m_options.duringJobs && NeedsDuringJob(Kind::JobHeld))) {
      Log("the slow file's first read arrives");
      slowdisk::Arrive();
    }
    // Having closed the window, the user waits for it to go.
    if (m_closeAsked || m_depth > 6) return;
    const bool load = m_load.active;
    // What an option asks for comes first, until it has run once.
    const Kind phase = JobPhase();
    if (m_options.duringJobs && ((phase != Kind::Count && NeedsDuringJob(phase)) || Chance(0.35))) {
      DuringJob(sheet);
      return;
    }
    // A load still owes its work past the first read: no Cancel before.
    if (load && slowdisk::Holding() && LoadWorkOwed()) return;
    if (m_options.cancelLoads && NeedsCancelLoad() && load && m_load.shownBefore) {
      CancelSheet(sheet, Chance(0.3));
      return;
    }
    // Cancel during the first load ends the program: rarer, so that most
    // runs get past it (and never while an option's action is owed).
    // Cancel on a load's sheet is rare too unless --cancel-loads.
    const double cancel = Careful() ? 0.0 : !m_modelShown || (load && !m_options.cancelLoads) ? 0.01 : 0.3;
    double r = std::uniform_real_distribution<double>(0, 1)(m_rng);
    if (r < cancel) {
      CancelSheet(sheet, false);
      return;
    }
    r -= cancel;
    if (r < 0.08 && cancel > 0.1) CancelSheet(sheet, true);
    // The rest of the time the user waits.
  }

  // Cancel (the button, or Escape typed to the sheet's window).
  void CancelSheet(platform::ProgressSheet* sheet, bool escape, const QString& prefix = QString()) {
    const QString of = m_load.active ? QStringLiteral(" of the load of ") + QString::fromStdString(m_load.file)
                                     : QStringLiteral(" over ") + Name(sheet->parentWidget());
    if (escape) {
      if (!sheet->windowHandle()) return;
      Log(prefix + "Escape on the progress sheet" + of);
      Count(Kind::Escape);
      QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    } else {
      if (!ClickButton(sheet->pbCancel, prefix + "Cancel on the progress sheet" + of)) return;
      Count(Kind::Cancel);
    }
    if (m_load.active) {
      m_load.cancelled = true;
      Count(Kind::CancelLoad);
    }
  }

  // What a user can send the windows a sheet blocks: the window system's
  // close, the menus' shortcuts (typed to the sheet, which has the keyboard,
  // or to a blocked window), clicks, and files handed to the program.
  void DuringJob(platform::ProgressSheet* sheet) {
    Window* w = wModelViewOpenGL::Existing();
    std::vector<QWidget*> blocked;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t != sheet && t->isVisible() && t->windowHandle() && t->windowType() != Qt::Popup &&
          t->windowType() != Qt::ToolTip && Blocked(t))
        blocked.push_back(t);
    if (blocked.empty()) return;
    std::vector<QWidget*> closable;  // windows that a close hides (the main one's ends the program)
    for (QWidget* t : blocked)
      if (qobject_cast<wConfig::wConfig*>(t) || qobject_cast<ListWindow*>(t)) closable.push_back(t);
    // Closing the main window ends the run once the job is over: rarer.
    const int r = Pick(100);
    if (r < 30) {
      ShortcutDuringJob(sheet, blocked);
    } else if (r < 60) {
      ClickDuringJob(sheet, blocked);
    } else if (r < 72) {
      const fs::path file = Chance(0.7) ? OneOf(m_good) : OneOf(m_bad);
      SendWhileBlocked(sheet, "hand " + QString::fromStdString(file.filename().string()) + " to the program",
                       Kind::JobFile, [this, file] { m_app.OpenDocument(file); });
    } else if (r < 90 && !closable.empty()) {
      CloseDuringJob(OneOf(closable));
    } else if (r >= 90 && w && Contains(blocked, w) && !Owed()) {
      CloseDuringJob(w);
    } else {
      ShortcutDuringJob(sheet, blocked);
    }
  }

  // What the job whose sheet is up is doing: its load's first read is held
  // back (JobHeld), its load goes on past that read (JobLoadWork), or a
  // Redraw computes (JobRedrawWork); Kind::Count for another job.
  Kind JobPhase() const {
    if (slowdisk::Holding()) return Kind::JobHeld;
    if (m_redrawing) return Kind::JobRedrawWork;
    if (m_load.active) return Kind::JobLoadWork;
    return Kind::Count;
  }
  // An action during a job: logged and counted by its kind and by what the
  // job was doing when it came.
  void DuringJobAction(const QString& what, Kind kind) {
    static const char* const phases[] = {"while a read is held", "during a load past its first read",
                                         "during a Redraw"};
    const Kind phase = JobPhase();
    const int p = static_cast<int>(phase) - static_cast<int>(Kind::JobHeld);
    Log(QStringLiteral("during a job (%1): ").arg(phase == Kind::Count ? "another job" : phases[p]) + what);
    Count(kind);
    if (phase != Kind::Count) Count(phase);
  }

  // Sends input to the windows the sheet blocks, and checks that none of it
  // reached them while the sheet was up.
  void SendWhileBlocked(platform::ProgressSheet* sheet, const QString& what, Kind kind,
                        const std::function<void()>& send) {
    DuringJobAction(what, kind);
    QString reached;
    {
      BlockedInputWatch watch(sheet);
      m_blockedInput = &watch;
      send();
      m_blockedInput = nullptr;
      reached = watch.Reached();
    }
    if (!reached.isEmpty()) Fail("during a job, " + what + " reached " + reached);
  }

  void ShortcutDuringJob(platform::ProgressSheet* sheet, const std::vector<QWidget*>& blocked) {
    std::vector<QAction*> items;
    for (const char* name : kMenuItems)
      if (QAction* item = Menu::Instance().FindItem(QString::fromLatin1(name)); item && !item->shortcut().isEmpty())
        items.push_back(item);
    if (items.empty()) return;
    QAction* item = OneOf(items);
    const QKeyCombination keys = item->shortcut()[0];
    // The keyboard is the sheet's; a window system may still hand a key to another window.
    QWidget* to = Chance(0.6) ? static_cast<QWidget*>(sheet) : OneOf(blocked);
    QWindow* window = to->windowHandle();
    if (!window) return;
    SendWhileBlocked(sheet, item->shortcut().toString() + " (" + item->objectName() + ") typed to " + Name(to),
                     Kind::JobShortcut, [window, keys] { TypeKeys(window, keys); });
  }

  void ClickDuringJob(platform::ProgressSheet* sheet, const std::vector<QWidget*>& blocked) {
    QWidget* window = OneOf(blocked);
    std::vector<QWidget*> targets;
    for (QWidget* c : window->findChildren<QWidget*>())
      if (c->isVisible() && c->width() > 0 && c->height() > 0) targets.push_back(c);
    QWidget* target = targets.empty() ? window : OneOf(targets);
    const QPoint at = target->mapTo(window, QPoint(Pick(target->width()), Pick(target->height())));
    QWindow* handle = window->windowHandle();
    const bool twice = Chance(0.2);
    SendWhileBlocked(sheet,
                     QStringLiteral("%1 %2 at (%3, %4) of %5")
                         .arg(twice ? "double-click" : "click", Name(target))
                         .arg(at.x())
                         .arg(at.y())
                         .arg(Name(window)),
                     Kind::JobClick, [this, handle, at, twice] {
                       for (int i = 0; i < (twice ? 2 : 1); ++i) ClickAt(handle, at);
                     });
  }

  // The window system's close of a window the sheet blocks: carried out
  // once the job has ended (the main window's ends the program).
  void CloseDuringJob(QWidget* target) {
    const QPointer<QWidget> window(target);
    const QString name = Name(target);
    const auto id = static_cast<std::uint32_t>(target->winId());
    const bool main = target == wModelViewOpenGL::Existing();
    DuringJobAction("the window system closes " + name, Kind::JobWindowClose);
    m_closeRequests.Forget();
    if (!uitest::CloseWindow(static_cast<std::uint64_t>(id))) {
      Fail("the display cannot be opened to send a close");
      return;
    }
    // The program takes the request in here, while the job runs (the sheet
    // may close meanwhile, as its job ends).
    QElapsedTimer waited;
    waited.start();
    while (!m_closeRequests.Seen(id) && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!m_closeRequests.Seen(id)) {
      Fail("the window system's close of " + name + " did not reach the program in 10 s");
      return;
    }
    m_idleAfterJob = 0;
    if (main) m_closeAsked = true;
    else m_closedDuringJob.push_back({window, name});
  }

  // Keys as the window system delivers them to a window: each goes through
  // the shortcuts and the modality rules as a real key does.
  static void TypeKeys(QWindow* window, QKeyCombination keys) {
    const Qt::KeyboardModifiers mods = keys.keyboardModifiers();
    const std::pair<Qt::KeyboardModifier, Qt::Key> modifierKeys[] = {
        {Qt::ShiftModifier, Qt::Key_Shift}, {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt}};
    QPointer<QWindow> to(window);
    Qt::KeyboardModifiers held;
    for (const auto& [mod, key] : modifierKeys)
      if (mods & mod && to) {
        qt_handleKeyEvent(to, QEvent::KeyPress, key, held);
        held |= mod;
      }
    const QString text = QKeySequence(keys.key()).toString().toLower();
    if (to) qt_handleKeyEvent(to, QEvent::KeyPress, keys.key(), mods, text);
    if (to) qt_handleKeyEvent(to, QEvent::KeyRelease, keys.key(), mods, text);
    for (auto it = std::rbegin(modifierKeys); it != std::rend(modifierKeys); ++it)
      if (mods & it->first && to) {
        held &= ~it->first;
        qt_handleKeyEvent(to, QEvent::KeyRelease, it->second, held);
      }
  }

  // A click as the window system delivers it to a window.
  void ClickAt(QWindow* window, QPoint at) {
    QPointer<QWindow> to(window);
    if (!to) return;
    const QPointF global = to->mapToGlobal(QPointF(at));
    m_mouseTime += 1000;  // never a double-click with an earlier click
    qt_handleMouseEvent(to, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                        static_cast<int>(m_mouseTime));
    if (!to) return;
    qt_handleMouseEvent(to, QPointF(at), global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                        static_cast<int>(m_mouseTime + 50));
  }

  // ---- After a job ----

  // The loads of the main window: what was shown when each began.
  void WatchLoads(Window* w) {
    if (!w || m_watched == w) return;
    m_watched = w;
    w->OnLoadRequest = [this, w](const Window::LoadRequest& request) {
      // The application names the window after the file before the load.
      if (m_load.active) CheckLoad(false);
      m_load = {};
      m_load.active = true;
      m_load.shownBefore = w->ModelShown();
      m_load.model = ShownModel(w);
      // The title of the model shown, as it was when last seen with no job running.
      if (m_load.model && m_load.model == m_quietModel) m_load.title = m_quietTitle;
      m_load.file = request.file.filename().string();
    };
  }

  // A load cancelled while a model was shown leaves that model shown, and
  // (once no other load has begun) its title.
  void CheckLoad(bool title = true) {
    const Load load = m_load;
    m_load = {};
    if (!load.cancelled || !load.shownBefore || m_closeAsked) return;
    Window* w = wModelViewOpenGL::Existing();
    const QString file = QString::fromStdString(load.file);
    if (!w || !w->isVisible()) {
      Fail("the load of " + file + " was cancelled while a model was shown, and the main window closed");
    } else if (ShownModel(w) != load.model) {
      Fail("the load of " + file + " was cancelled while a model was shown, but another one is shown now (\"" +
           w->Title() + "\")");
    } else if (title && !load.title.isEmpty() && w->Title() != load.title) {
      Fail("the load of " + file + " was cancelled while \"" + load.title + "\" was shown, but the title is \"" +
           w->Title() + "\" now");
    } else {
      Log("the cancelled load of " + file + " left \"" + load.title + "\" shown");
      Count(Kind::ModelKept);
    }
  }

  // No job runs and no window is modal: the outcomes of the last job are
  // checked.  False while the user waits for one (a close asked for during
  // the job), doing nothing else.
  bool AfterJobs() {
    slowdisk::Disarm();
    if (m_load.active) CheckLoad();
    // The close runs from the event loop once the job has ended: a few
    // quiet steps give it every chance.
    if (m_closeAsked) {
      if (++m_idleAfterJob <= kQuietSteps) return false;
      Fail("the main window was closed from the window system during a job, but it is still open after the job");
      m_closeAsked = false;
      return false;
    }
    if (!m_closedDuringJob.empty()) {
      if (++m_idleAfterJob <= kQuietSteps) return false;
      for (const auto& [window, name] : m_closedDuringJob) {
        if (window && window->isVisible())
          Fail(name + " was closed from the window system during a job, but it is still open after the job");
        else Count(Kind::ClosedAfterJob);
      }
      m_closedDuringJob.clear();
    }
    return true;
  }
  static constexpr int kQuietSteps = 8;

  // ---- Clicks ----
  bool ClickButton(QAbstractButton* b, const QString& what) {
    if (!Usable(b)) return false;
    Log(what);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    return true;
  }

  bool TriggerMenu(const char* name, const QString& prefix = QString()) {
    Window* w = wModelViewOpenGL::Existing();
    // The menu bar is on the main window: choosing an item brings it to the front.
    if (!w || !Usable(w)) return false;
    QAction* item = Menu::Instance().FindItem(QString::fromLatin1(name));
    if (!item) return false;
    QApplication::setActiveWindow(w);
    Menu::Instance().EnableMenuItems();
    if (!item->isEnabled()) return false;
    Log(prefix + "menu " + QString::fromLatin1(name));
    item->trigger();
    return true;
  }

  void TypeInto(QLineEdit* field, const QString& text, const QString& what) {
    if (!Usable(field)) return;
    Log(what + " \"" + text + "\"");
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }

  // ---- The pop-up ----
  void ActOnPopup(QWidget* popup) {
    auto* combo = qobject_cast<QComboBox*>(popup->parentWidget());
    if (combo && Chance(0.8)) {
      QAbstractItemView* view = combo->view();
      const int row = Pick(combo->count());
      const QModelIndex index = view->model()->index(row, 0);
      const QRect r = view->visualRect(index);
      Log(QStringLiteral("pick row %1 of the pop-up %2").arg(row).arg(Name(combo)));
      // The pointer passes over the row (which makes it current) on its way.
      view->setCurrentIndex(index);
      QTest::mouseMove(view->viewport(), r.center());
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
      return;
    }
    Log("Escape on the pop-up " + Name(popup));
    QTest::keyClick(popup, Qt::Key_Escape);
  }

  // The file's path typed into the dialog's name field, then Return.
  void ChooseInDialog(QFileDialog& dialog, const fs::path& file) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
      dialog.reject();
      return;
    }
    name->setText(QString::fromStdString(file.string()));
    QTest::keyClick(name, Qt::Key_Return);
  }

  // ---- Modal windows ----
  void ActOnModal(QWidget* modal, bool dismissOnly) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (m_expectRefusal && !m_refusalSeen) {
        m_refusalSeen = true;
        if (box->text().contains(QLatin1String(kRangeAdvice))) Count(Kind::HugeRefused);
        else Fail("Redraw with a range too large for memory said \"" + box->text() + "\" instead of refusing it");
      }
      const QList<QAbstractButton*> buttons = box->buttons();
      if (buttons.isEmpty()) {
        Log("close the message box");
        box->close();
        return;
      }
      QAbstractButton* b = buttons[Pick(static_cast<int>(buttons.size()))];
      ClickButton(b, "message \"" + box->text().left(80) + "\": " + b->text());
      return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      if (!dismissOnly && dialog->objectName() == QLatin1String("OpenDialog") && Chance(0.85)) {
        const fs::path file = Chance(0.55) || Careful() ? OneOf(m_good) : OneOf(m_bad);
        Log("open dialog: choose " + QString::fromStdString(file.filename().string()));
        ChooseInDialog(*dialog, file);
        return;
      }
      if (!dismissOnly && dialog->acceptMode() == QFileDialog::AcceptSave && Chance(0.5)) {
        const fs::path file = m_options.workDir / ("image" + std::to_string(m_step) + ".png");
        Log("save dialog: " + QString::fromStdString(file.filename().string()));
        ChooseInDialog(*dialog, file);
        return;
      }
      Log("file dialog: Cancel");
      dialog->reject();
      return;
    }
    if (auto* dialog = qobject_cast<QColorDialog*>(modal)) {
      if (!dismissOnly && Chance(0.6)) {
        const QColor c(Pick(256), Pick(256), Pick(256));
        Log("colour picker: " + c.name());
        dialog->setCurrentColor(c);
        dialog->accept();
      } else {
        Log("colour picker: Cancel");
        dialog->reject();
      }
      return;
    }
    if (auto* dialog = qobject_cast<wDispRange::wDispRange*>(modal)) {
      ActOnDispRange(*dialog, dismissOnly);
      return;
    }
    if (auto* report = qobject_cast<ErrorLogWindow::ErrorLogWindow*>(modal)) {
      Log("close the error report");
      report->close();
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      Log("Escape on the dialog " + Name(dialog));
      dialog->reject();
      return;
    }
    Log("close the modal window " + Name(modal));
    modal->close();
  }

  void ActOnDispRange(wDispRange::wDispRange& d, bool dismissOnly) {
    const int r = dismissOnly ? 3 : Pick(4);
    if (r == 0) {
      const int k = Pick(6);
      TypeInto(d.efRange[static_cast<std::size_t>(k)], RangeText(k % 2 == 1), QStringLiteral("range dialog: field %1").arg(k));
    } else if (r == 1) {
      ClickButton(d.nAtomCheck, "range dialog: count the atoms");
    } else if (r == 2 || Chance(0.5)) {
      ClickButton(d.DispRangeOK, "range dialog: OK");
    } else {
      Log("range dialog: close");
      d.close();
    }
  }

  // ---- Numbers the user types ----
  QString RangeText(bool upper) {
    // The large model fills its cell: a range beyond it would take long.
    if (LargeShown()) return upper ? QStringLiteral("1") : Chance(0.5) ? QStringLiteral("0") : QStringLiteral("0.5");
    static const char* const lower[] = {"0", "0", "-1", "0.5", "1", "-0.5", "2", "0.25"};
    static const char* const higher[] = {"1", "1", "2", "1.5", "3", "0", "0.5", "2.5", "4"};
    // Now and then a range whose filling and drawing take long enough for
    // the progress sheets to show.
    static const char* const large[] = {"8", "12", "16", "20"};
    if (upper && Chance(0.15)) return QString::fromLatin1(large[Pick(4)]);
    return QString::fromLatin1(upper ? higher[Pick(9)] : lower[Pick(8)]);
  }
  QString SizeText() {
    static const char* const sizes[] = {"1", "0.5", "2", "0", "0.1", "1.5", "10", ""};
    return QString::fromLatin1(sizes[Pick(8)]);
  }
  QString ScaleText() {
    static const char* const scales[] = {"1", "1", "0.5", "2", "0", "", "0.01", "5"};
    return QString::fromLatin1(scales[Pick(8)]);
  }

  // ---- Free actions (no modal window up) ----
  void ActFree() {
    Window* w = wModelViewOpenGL::Existing();
    wConfig::wConfig* settings = nullptr;
    for (wConfig::wConfig* c : Visible<wConfig::wConfig>())
      if (Usable(c)) settings = c;
    std::vector<QWidget*> lists;
    for (ListWindow* l : Visible<ListWindow>())
      if (Usable(l)) lists.push_back(l);
    std::vector<QWidget*> others;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && t != w && !qobject_cast<wConfig::wConfig*>(t) && !qobject_cast<ListWindow*>(t) &&
          t->windowType() != Qt::Popup && Usable(t) && !t->isModal())
        others.push_back(t);

    // What an option asks for and has not run yet comes first.
    if (Owed() && Chance(0.6) && Pursue(w)) return;
    // What ends the run is rare, so that most runs go the whole way.
    if (!Owed() && Chance(0.3 / std::max(1, m_options.steps))) {
      EndingAction(w);
      return;
    }
    struct Choice {
      int weight;
      std::function<void()> act;
    };
    std::vector<Choice> choices;
    if (w && Usable(w)) {
      choices.push_back({30, [this] { MenuAction(); }});
      choices.push_back({18, [this, w] { BandAction(*w); }});
      choices.push_back({14, [this, w] { Drag(*w); }});
      choices.push_back({5, [this] { OpenByDrop(); }});
      choices.push_back({2, [this, w] { ResizeWindow(*w); }});
    }
    if (settings) choices.push_back({40, [this, settings] { SettingsAction(*settings); }});
    else if (w && Usable(w)) choices.push_back({8, [this] { TriggerMenu("ViewViewOption"); }});
    if (!lists.empty()) choices.push_back({10, [this, &lists] { ListAction(*OneOf(lists)); }});
    if (!others.empty()) choices.push_back({4, [this, &others] { OtherWindowAction(*OneOf(others)); }});
    if (choices.empty()) return;
    int total = 0;
    for (const Choice& c : choices) total += c.weight;
    int r = Pick(total);
    for (const Choice& c : choices) {
      if (r < c.weight) {
        c.act();
        return;
      }
      r -= c.weight;
    }
  }

  void EndingAction(Window* w) {
    switch (Pick(4)) {
      case 0:
        if (w && w->PagePanel1->currentIndex() == 1 && ClickButton(w->UseThisButton, "Use this orientation")) return;
        [[fallthrough]];
      case 1:
        if (w && ClickButton(w->CloseButton, "Close")) return;
        [[fallthrough]];
      case 2:
        if (TriggerMenu("FileClose")) return;
        [[fallthrough]];
      default:
        TriggerMenu("FileQuit");
    }
  }

  void MenuAction() {
    // Close and Quit are chosen by EndingAction.
    const char* name;
    do name = kMenuItems[Pick(static_cast<int>(std::size(kMenuItems)))];
    while (std::string(name) == "FileClose" || std::string(name) == "FileQuit");
    TriggerMenu(name);
  }

  void BandAction(Window& w) {
    switch (Pick(6)) {
      case 0: {
        const int i = Pick(3);
        ClickButton(w.bbDirection[static_cast<std::size_t>(i)], QStringLiteral("axis button %1").arg("abc"[i]));
        break;
      }
      case 1: {
        const int i = Pick(3);
        ClickButton(w.tbSwitch[static_cast<std::size_t>(i)], QStringLiteral("mode button %1").arg(i));
        break;
      }
      case 2: {
        QSlider* s = w.sSlider;
        if (!Usable(s)) break;
        const QPoint p(Pick(s->width()), s->height() / 2);
        Log(QStringLiteral("click the projection slider at %1").arg(p.x()));
        QTest::mouseClick(s, Qt::LeftButton, {}, p);
        break;
      }
      case 3:
        if (w.PagePanel1->currentIndex() == 0 && Usable(w.CrystalSetting)) {
          Log("open the crystal-setting pop-up");
          QTest::mouseClick(w.CrystalSetting, Qt::LeftButton, {}, w.CrystalSetting->rect().center());
        }
        break;
      case 4:
        if (Usable(w.CrystalSetting) && w.PagePanel1->currentIndex() == 0) {
          const Qt::Key key = Chance(0.5) ? Qt::Key_Down : Qt::Key_Up;
          Log(QStringLiteral("arrow key on the crystal-setting pop-up"));
          w.CrystalSetting->setFocus();
          QTest::keyClick(w.CrystalSetting, key);
        }
        break;
      default:
        Drag(w);
    }
  }

  void Drag(Window& w) {
    QWidget* s = w.OpenGLSurface1;
    if (!Usable(s) || s->width() < 4 || s->height() < 4) return;
    Qt::KeyboardModifiers modifiers;
    const int m = Pick(6);
    if (m == 4) modifiers = Qt::ShiftModifier;
    if (m == 5) modifiers = Qt::ControlModifier;
    QPoint p(Pick(s->width()), Pick(s->height()));
    const int moves = 2 + Pick(8);
    Log(QStringLiteral("drag on the surface from (%1, %2), %3 moves, modifiers %4")
            .arg(p.x())
            .arg(p.y())
            .arg(moves)
            .arg(int(modifiers)));
    QTest::mouseMove(s, p);
    QTest::mousePress(s, Qt::LeftButton, modifiers, p);
    for (int i = 0; i < moves; ++i) {
      p += QPoint(Pick(61) - 30, Pick(61) - 30);
      QTest::mouseMove(s, p);
    }
    QTest::mouseRelease(s, Qt::LeftButton, modifiers, p);
  }

  void OpenByDrop() {
    // A file handed to the program, as a drop on the main window hands it.
    const double r = std::uniform_real_distribution<double>(0, 1)(m_rng);
    const fs::path file = r < 0.5 || Careful() ? OneOf(m_good) : r < 0.85 || m_other.empty() ? OneOf(m_bad) : OneOf(m_other);
    Drop(file);
  }
  void Drop(const fs::path& file) {
    Log("drop " + QString::fromStdString(file.filename().string()) + " on the main window");
    m_app.OpenDocument(file);
  }

  // One step toward what the options ask for: something shown, the large
  // model opened (its load's sheets are where the user acts during a job
  // and cancels a load), a crystal shown with its settings window, and a
  // range too large for memory on every axis.  False when nothing was done.
  bool Pursue(Window* w) {
    if (!w || !Usable(w)) return false;
    if (!w->ModelShown()) {
      Drop(OneOf(m_good));
      return true;
    }
    if (HugeRangeOwed() || RedrawWorkOwed()) {
      ModelOpenGL* scene = ShownModel(w);
      const bool crystal = scene && !scene->Atoms.empty() && (!scene->WorkSheet1 || scene->WorkSheet1->m_isCrystal);
      if (!crystal) {
        if (!m_standAlone) return false;
        Drop(OneOf(m_good));
        return true;
      }
      wConfig::wConfig* settings = wConfig::ConfigWindowOf(*scene);
      if (!settings || !Usable(settings)) return TriggerMenu("ViewViewOption");
      if (HugeRangeOwed()) HugeRange(*settings);
      else WorkingRedraw(*settings);
      return true;
    }
    if (NeedsLargeModel() && Counted(Kind::SlowLoad) < 6) {
      // Stand-alone, the large model; in suite mode every file handed over
      // loads the suite's worksheet again, its atom database read slowly.
      const fs::path file = m_standAlone ? m_large : OneOf(m_good);
      const std::string slow = m_standAlone ? std::string(kLargeModelFile)
                                            : m_options.worksheet.stem().string() + ".RDB";
      if (file.empty()) return false;
      Count(Kind::SlowLoad);
      m_heldSteps = 0;
      m_holdFor = 1 + Pick(4);
      Log(QString::fromStdString("the disk of " + slow + " is slow"));
      slowdisk::Arm(slow);
      Drop(file);
      slowdisk::Disarm();
      return true;
    }
    return false;
  }

  // A range far too large for memory on every axis, then Redraw: refused
  // with a message, and nothing is built.  The range is put back after.
  void HugeRange(wConfig::wConfig& c) {
    ModelOpenGL* scene = c.TargetModel;
    if (!scene || !Usable(c.pbDraw)) return;
    // The range fields take digits and a point only.
    static const char* const lower[] = {"0", "0", "0.5"};
    static const char* const upper[] = {"1000", "500", "2000"};
    TypeInto(c.efScale, QStringLiteral("1"), "scale field");
    for (int k = 0; k < 6; ++k)
      TypeInto(c.efRange[static_cast<std::size_t>(k)], QString::fromLatin1(k % 2 ? upper[Pick(3)] : lower[Pick(3)]),
               QStringLiteral("range field %1 (a range too large for memory)").arg(k));
    for (int axis = 0; axis < 3; ++axis)
      if (std::abs(scene->Range[static_cast<std::size_t>(2 * axis + 1)] - scene->Range[static_cast<std::size_t>(2 * axis)]) < 400) {
        Fail(QStringLiteral("the range typed for axis %1 was not taken (%2 to %3)")
                 .arg(axis)
                 .arg(scene->Range[static_cast<std::size_t>(2 * axis)])
                 .arg(scene->Range[static_cast<std::size_t>(2 * axis + 1)]));
        return;
      }
    m_expectRefusal = true;
    m_refusalSeen = false;
    const bool clicked = Redraw(c, "Redraw with a range too large for memory on every axis");
    m_expectRefusal = false;
    if (clicked && !m_refusalSeen) Fail("Redraw with a range too large for memory on every axis was not refused");
    for (int k = 0; k < 6; ++k)
      TypeInto(c.efRange[static_cast<std::size_t>(k)], k % 2 ? QStringLiteral("1") : QStringLiteral("0"),
               QStringLiteral("range field %1 back").arg(k));
  }

  // Redraw (the button, or Return in a range field): the whole job runs
  // inside the click, and the user's steps on its sheets with it.
  bool Redraw(wConfig::wConfig& c, const QString& what, bool byReturn = false) {
    const bool outer = m_redrawing;
    m_redrawing = true;
    bool done = false;
    if (!byReturn) {
      done = ClickButton(c.pbDraw, what);
    } else if (QLineEdit* field = c.efRange[static_cast<std::size_t>(Pick(6))]; Usable(field)) {
      Log(what);
      QTest::keyClick(field, Qt::Key_Return);
      done = true;
    }
    m_redrawing = outer;
    return done;
  }

  // A Redraw that computes long enough for its sheet to show, where the
  // user then acts during it: a range of about kWorkSpheres spheres on every
  // axis (nearly the most drawn in full detail: more are drawn in less
  // detail, and take less time) while the machine is busy, then the unit
  // cell again; up to kWorkTries times, until the user got to act during
  // one of them.
  void WorkingRedraw(wConfig::wConfig& c) {
    constexpr int kWorkSpheres = 45000;
    constexpr int kWorkTries = 8;
    ModelOpenGL* scene = c.TargetModel;
    if (!scene || !Usable(c.pbDraw)) return;
    // The spheres of one cell: from the last of these Redraws, else from
    // those drawn over the range now (which counts the atoms on the faces);
    // with none drawn now, the unit cell is drawn first.
    if (m_perCell <= 0 && scene->RenderAtoms().empty()) {
      for (int k = 0; k < 6; ++k)
        TypeInto(c.efRange[static_cast<std::size_t>(k)], k % 2 ? QStringLiteral("1") : QStringLiteral("0"),
                 QStringLiteral("range field %1 (the unit cell)").arg(k));
      Redraw(c, "Redraw over the unit cell");
      return;
    }
    if (m_perCell <= 0) {
      double volume = 1;
      for (int axis = 0; axis < 3; ++axis)
        volume *= std::max(0.5, double(std::abs(scene->Range[static_cast<std::size_t>(2 * axis + 1)] -
                                                scene->Range[static_cast<std::size_t>(2 * axis)])));
      m_perCell = std::max(1.0, double(scene->RenderAtoms().size()) / volume);
    }
    const int spheres = kWorkSpheres;
    const double upper = std::max(1.0, std::round(std::cbrt(spheres / m_perCell) * 10) / 10);
    const QString top = QString::number(upper, 'f', 1);
    QPointer<wConfig::wConfig> settings(&c);
    TypeInto(c.efScale, QStringLiteral("1"), "scale field");
    for (int k = 0; k < 6; ++k)
      TypeInto(c.efRange[static_cast<std::size_t>(k)], k % 2 ? top : QStringLiteral("0"),
               QStringLiteral("range field %1 (a Redraw that computes)").arg(k));
    // The user leaves the fields and looks at them before the click: what
    // that has the view repaint is painted first, not while the Redraw
    // computes (a software renderer that competes with the Redraw's threads
    // may take longer than the whole Redraw, and its sheet then never shows).
    c.pbDraw->setFocus();
    QCoreApplication::processEvents();
    bool clicked = false;
    {
      Log("the machine is busy with other programs");
      const BusyMachine busy;
      clicked =
          Redraw(c, QStringLiteral("Redraw over 0 to %1 on every axis (about %2 spheres)").arg(top).arg(spheres));
    }
    const bool built = clicked && ShownModel(wModelViewOpenGL::Existing()) == scene &&
                       std::abs(scene->Range[1] - upper) < 0.01;
    if (built) m_perCell = std::max(1.0, double(scene->RenderAtoms().size()) / (upper * upper * upper));
    if (settings) {
      for (int k = 0; k < 6; ++k)
        TypeInto(c.efRange[static_cast<std::size_t>(k)], k % 2 ? QStringLiteral("1") : QStringLiteral("0"),
                 QStringLiteral("range field %1 back").arg(k));
      Redraw(c, "Redraw over the unit cell again");
    }
    if (!clicked || !NeedsDuringJob(Kind::JobRedrawWork) || ++m_workTries < kWorkTries) return;
    m_redrawTooQuick = true;
    Log(QStringLiteral("none of %1 Redraws of about %2 spheres lasted until the user acted: this machine draws "
                       "them too quickly").arg(kWorkTries).arg(spheres));
  }

  void ResizeWindow(QWidget& w) {
    const QSize size(300 + Pick(900), 250 + Pick(700));
    Log(QStringLiteral("resize %1 to %2 x %3").arg(Name(&w)).arg(size.width()).arg(size.height()));
    w.resize(size);
  }

  void SettingsAction(wConfig::wConfig& c) {
    const int r = Pick(20);
    if (m_options.hugeRanges && Chance(0.04)) {
      const ModelOpenGL* scene = c.TargetModel;
      if (scene && !scene->Atoms.empty() && (!scene->WorkSheet1 || scene->WorkSheet1->m_isCrystal)) {
        HugeRange(c);
        return;
      }
    }
    if (r < 6) {
      // A new range, then Redraw (sometimes twice in quick succession).
      for (int k = 0; k < 6; ++k)
        if (Chance(0.6)) TypeInto(c.efRange[static_cast<std::size_t>(k)], RangeText(k % 2 == 1), QStringLiteral("range field %1").arg(k));
      const bool byReturn = Chance(0.3);
      Redraw(c, byReturn ? "Return in a range field" : "Redraw", byReturn);
    } else if (r < 10) {
      Redraw(c, "Redraw");
    } else if (r < 12) {
      const int i = Pick(4);
      TypeInto(c.efSize[static_cast<std::size_t>(i)], SizeText(), QStringLiteral("size field %1").arg(i));
    } else if (r < 14) {
      TypeInto(c.efScale, ScaleText(), "scale field");
    } else if (r < 16) {
      QScrollBar* s = c.sbElements;
      if (!Usable(s)) return;
      const int v = Pick(s->maximum() + 1);
      Log(QStringLiteral("element scroll bar to %1").arg(v));
      s->setValue(v);
    } else if (r < 18) {
      const int i = Pick(4);
      QWidget* swatch = c.rColors[static_cast<std::size_t>(i)];
      if (!Usable(swatch)) return;
      Log(QStringLiteral("click colour swatch %1").arg(i));
      QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->rect().center());
    } else {
      Log("close the settings window");
      c.close();
    }
  }

  void ListAction(QWidget& list) {
    const std::vector<QTableView*> tables = [&] {
      const QList<QTableView*> found = list.findChildren<QTableView*>();
      return std::vector<QTableView*>(found.begin(), found.end());
    }();
    const int r = Pick(10);
    if (r < 5 && !tables.empty()) {
      QTableView* t = OneOf(tables);
      QAbstractItemModel* model = t->model();
      if (!model || model->rowCount() == 0 || model->columnCount() == 0) return;
      const QModelIndex index = model->index(Pick(model->rowCount()), Pick(model->columnCount()));
      t->scrollTo(index);
      const QRect cell = t->visualRect(index);
      if (!cell.isValid()) return;
      const Qt::KeyboardModifiers modifiers = Chance(0.3) ? Qt::ShiftModifier : Qt::NoModifier;
      Log(QStringLiteral("click row %1 column %2 of %3").arg(index.row()).arg(index.column()).arg(Name(&list)));
      QTest::mouseClick(t->viewport(), Qt::LeftButton, modifiers, cell.center());
    } else if (r < 7 && !tables.empty()) {
      QTableView* t = OneOf(tables);
      QHeaderView* h = t->horizontalHeader();
      if (!Usable(h) || h->count() == 0) return;
      const int section = Pick(h->count());
      const int x = h->sectionViewportPosition(section) + h->sectionSize(section) / 2;
      Log(QStringLiteral("click heading %1 of %2").arg(section).arg(Name(&list)));
      QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    } else if (r < 8) {
      ResizeWindow(list);
    } else {
      Log("close " + Name(&list));
      list.close();
    }
  }

  void OtherWindowAction(QWidget& window) {
    const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
    if (!buttons.isEmpty() && Chance(0.5)) {
      ClickButton(buttons[Pick(static_cast<int>(buttons.size()))], "button of " + Name(&window));
      return;
    }
    if (Chance(0.3)) {
      ResizeWindow(window);
      return;
    }
    Log("close " + Name(&window));
    window.close();
  }

  const Options& m_options;
  App& m_app;
  std::mt19937_64 m_rng;
  Watchdog* m_watchdog = nullptr;
  std::vector<fs::path> m_good, m_bad, m_other;
  fs::path m_large;
  // Steps taken on the sheet of the large model's load while its file is
  // held back, and how many the run takes there.
  int m_heldSteps = 0;
  int m_holdFor = 0;
  // Whether the run can open the large model, and a crystal was shown.
  bool m_standAlone = m_options.worksheet.empty();
  bool m_crystalSeen = false;
  // A Redraw runs (its job runs inside the click).
  bool m_redrawing = false;
  // The Redraws meant to compute while the user acts, the spheres of one
  // cell in them, and whether none lasted until the user acted.
  int m_workTries = 0;
  double m_perCell = 0;
  bool m_redrawTooQuick = false;
  int m_step = 0;
  int m_depth = 0;
  // The event-loop level at which each unfinished step began, outermost first.
  std::vector<int> m_levels;
  bool m_errorReport = false;
  // A model has been on screen with no job running: Cancel no longer ends the program.
  bool m_modelShown = false;
  std::vector<QPointer<QWidget>> m_reported;

  std::array<int, static_cast<std::size_t>(Kind::Count)> m_counts{};
  std::vector<std::string> m_failures;
  // The load running now, from its request to the next quiet step.
  struct Load {
    bool active = false;
    bool shownBefore = false;
    QString title;
    const ModelOpenGL* model = nullptr;
    std::string file;
    bool cancelled = false;
  } m_load;
  QPointer<Window> m_watched;
  // The model shown at the last step with no job running, and its title.
  const ModelOpenGL* m_quietModel = nullptr;
  QString m_quietTitle;
  // A close of the main window sent during a job: the program must end.
  bool m_closeAsked = false;
  // Other windows closed during a job, and the quiet steps since the job.
  std::vector<std::pair<QPointer<QWidget>, QString>> m_closedDuringJob;
  int m_idleAfterJob = 0;
  // Input being sent to the windows a sheet blocks.
  BlockedInputWatch* m_blockedInput = nullptr;
  CloseRequests m_closeRequests;
  std::uint64_t m_mouseTime = 1000000;
  // A Redraw that must be refused runs.
  bool m_expectRefusal = false;
  bool m_refusalSeen = false;
  // The end of every refusal of a range too large for memory.
  static constexpr const char* kRangeAdvice = "Please choose a smaller display range.";
};

} // namespace

int RunOne(const Options& options, int argc, char** argv) {
  (void)argc;
#if !defined(__SANITIZE_ADDRESS__)
  for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, PrintStackAndDie);
#endif
  // The run's own preferences and documents.
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"}) {
    const fs::path dir = options.workDir / "home" / v;
    fs::create_directories(dir);
    setenv(v, dir.c_str(), 1);
  }
  // Qt's own dialogs: a native one is no widget of this process.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  App::UseFixedFunctionOpenGL();
  std::set_terminate(&App::Terminate);

  App::BeforeApplication();
  int appArgc = 1;
  char* appArgv[] = {argv[0], nullptr};
  App app(appArgc, appArgv);
  // A quick system description: the reports need not wait for the real one.
  ErrorLogWindow::ErrorLogWindow::SetDescriptionSource([] { return std::string("Lumivane monkey run\n"); });
  {
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(QString::fromStdString((options.workDir / "files" / "picture.png").string()), "PNG");
  }

  std::mt19937_64 startRng(options.seed ^ 0x5eedULL);
  if (!options.worksheet.empty()) {
    app.LaunchEvents.push_back({App::LaunchEvent::Kind::SuiteWorksheet, QString::fromStdString(options.worksheet.string())});
  } else {
    std::vector<fs::path> good;
    for (const auto& e : fs::directory_iterator(options.workDir / "files"))
      if (e.path().filename().string().rfind("good_", 0) == 0) good.push_back(e.path());
    std::sort(good.begin(), good.end());
    if (!good.empty() && startRng() % 5 != 0)
      app.LaunchEvents.push_back(
          {App::LaunchEvent::Kind::OpenDocument, QString::fromStdString(good[startRng() % good.size()].string())});
  }

  g_log.Add("seed " + std::to_string(options.seed) + ", " + std::to_string(options.steps) + " steps, " +
            (options.worksheet.empty() ? std::string("stand-alone") : "suite mode on " + options.worksheet.string()) +
            (options.duringJobs ? ", acting during jobs" : "") + (options.cancelLoads ? ", cancelling loads" : "") +
            (options.hugeRanges ? ", huge ranges" : ""));
  Watchdog watchdog(options, "start");
  Monkey monkey(options, app);
  QTimer::singleShot(0, &app, [&] {
    app.Event_Open();
    // The suite's tables of this build.
    mGlobals::gSymmetryFile = fs::path(LUMIVANE_SUITE_DIR) / "Resources" / "Symmetry";
    monkey.Start(watchdog);
  });
  const int status = app.exec();
  g_log.Add("the program ended with status " + std::to_string(status) + " at step " + std::to_string(monkey.Steps()));
  const std::vector<std::string> failures = monkey.Failures();
  std::fprintf(stderr, "%s%s\n", kCountsHeading, monkey.Counts().c_str());
  std::fflush(stderr);
  if (monkey.ErrorReportSeen()) {
    g_log.Dump(("FAILED: an error report appeared, seed " + std::to_string(options.seed)).c_str());
    return 4;
  }
  if (!failures.empty()) {
    std::string all;
    for (const std::string& f : failures) all += "\n  " + f;
    g_log.Dump(("FAILED, seed " + std::to_string(options.seed) + ":" + all).c_str());
    return 5;
  }
  return 0;
}

} // namespace monkey

// The C library's fread (and the checked form that fortified builds call),
// in front of the library's own: reads of the large model's file may wait
// (see slowdisk).
extern "C" std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* stream) {
  using Fn = std::size_t (*)(void*, std::size_t, std::size_t, FILE*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fread"));
  monkey::slowdisk::WaitIfSlow(stream ? fileno(stream) : -1);
  return real(buffer, size, count, stream);
}
extern "C" std::size_t __fread_chk(void* buffer, std::size_t length, std::size_t size, std::size_t count,
                                   FILE* stream) {
  using Fn = std::size_t (*)(void*, std::size_t, std::size_t, std::size_t, FILE*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "__fread_chk"));
  monkey::slowdisk::WaitIfSlow(stream ? fileno(stream) : -1);
  return real(buffer, length, size, count, stream);
}
extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  using Fn = ssize_t (*)(int, void*, std::size_t, off_t);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pread"));
  monkey::slowdisk::WaitIfSlow(fd);
  return real(fd, buffer, count, offset);
}
extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off64_t offset) {
  using Fn = ssize_t (*)(int, void*, std::size_t, off64_t);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pread64"));
  monkey::slowdisk::WaitIfSlow(fd);
  return real(fd, buffer, count, offset);
}
