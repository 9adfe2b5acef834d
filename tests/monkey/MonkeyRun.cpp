// One run of the impatient user inside the program's own application object.
#include "Monkey.h"

#include "app/App.h"
#include "platform/Globals.h"
#include "platform/qt/ProgressSheet.h"
#include "ui/ErrorLogWindow.h"
#include "ui/ListWindow.h"
#include "ui/Menu.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"
#include "ui/wDispRange.h"
#include "ui/wModelViewOpenGL.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <execinfo.h>
#include <pthread.h>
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

class Monkey : public QObject {
public:
  Monkey(const Options& options, App& app) : m_options(options), m_app(app), m_rng(options.seed) {
    for (const auto& e : fs::directory_iterator(options.workDir / "files")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("good_", 0) == 0) m_good.push_back(e.path());
      else if (name.rfind("bad_", 0) == 0) m_bad.push_back(e.path());
      else m_other.push_back(e.path());
    }
    std::sort(m_good.begin(), m_good.end());
    std::sort(m_bad.begin(), m_bad.end());
    std::sort(m_other.begin(), m_other.end());
  }

  void Start(Watchdog& watchdog) {
    m_watchdog = &watchdog;
    Schedule(300);
  }

  bool ErrorReportSeen() const { return m_errorReport; }
  int Steps() const { return m_step; }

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

  // ---- Steps ----
  void Schedule(int delayMs) { QTimer::singleShot(delayMs, this, [this] { Step(); }); }

  int NextDelay() {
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
    ++m_step;
    if (m_watchdog) m_watchdog->StepBegins("step " + std::to_string(m_step));
    // The next step first: it fires in whatever loop this action enters.
    Schedule(NextDelay());
    CheckErrorReports();
    ++m_depth;
    m_levels.push_back(level);
    if (m_step > m_options.steps) End();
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
    if (QWidget* popup = QApplication::activePopupWidget()) {
      Log("end: Escape on the pop-up");
      QTest::keyClick(popup, Qt::Key_Escape);
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* sheet = qobject_cast<platform::ProgressSheet*>(modal)) {
        if (Chance(0.5)) ClickButton(sheet->pbCancel, "end: Cancel on the progress sheet");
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
    if (!m_modelShown && !QApplication::activeModalWidget()) {
      Window* w = wModelViewOpenGL::Existing();
      m_modelShown = w && w->ModelShown();
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ActOnPopup(popup);
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      auto* sheet = qobject_cast<platform::ProgressSheet*>(modal);
      if (sheet) {
        // Cancel during the first load ends the program: rarer, so that
        // most runs get past it.
        // Cancel on a load's sheet may end the program as well (see
        // Options::cancelLoads).
        const bool load = sheet->parentWidget() && sheet->parentWidget()->window() == wModelViewOpenGL::Existing();
        const double cancel = !m_modelShown || (load && !m_options.cancelLoads) ? 0.01 : 0.3;
        double r = std::uniform_real_distribution<double>(0, 1)(m_rng);
        if (r < cancel) {
          ClickButton(sheet->pbCancel, "Cancel on the progress sheet of " + Name(sheet->parentWidget()));
          return;
        }
        r -= cancel;
        if (r < 0.08 && cancel > 0.1) {
          Log("Escape on the progress sheet");
          QTest::keyClick(sheet, Qt::Key_Escape);
          return;
        }
        // The rest of the time the user waits, or acts elsewhere.
        if (!m_options.duringJobs || sheet->windowModality() != Qt::WindowModal || m_depth > 6 || Chance(0.5)) return;
        if (Usable(wModelViewOpenGL::Existing())) {
          // What hurts most while a job runs: Close, Quit, Open, another Redraw.
          const double what = std::uniform_real_distribution<double>(0, 1)(m_rng);
          if (what < 0.15) {
            Log("during a job:");
            EndingAction(wModelViewOpenGL::Existing());
            return;
          }
          if (what < 0.35) {
            Log("during a job:");
            if (Chance(0.5)) OpenByDrop();
            else TriggerMenu("FileOpen");
            return;
          }
        }
      } else {
        ActOnModal(modal, m_depth > 6);
        return;
      }
    }
    if (m_depth > 6) return;  // deep in nested loops: let them unwind
    ActFree();
  }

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
        const fs::path file = Chance(0.55) ? OneOf(m_good) : OneOf(m_bad);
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
    if (m_options.hugeRanges && Chance(0.03)) return upper ? QStringLiteral("1000") : QStringLiteral("0");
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

    // What ends the run is rare, so that most runs go the whole way.
    if (Chance(0.3 / std::max(1, m_options.steps))) {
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
    const fs::path file = r < 0.5 ? OneOf(m_good) : r < 0.85 || m_other.empty() ? OneOf(m_bad) : OneOf(m_other);
    Log("drop " + QString::fromStdString(file.filename().string()) + " on the main window");
    m_app.OpenDocument(file);
  }

  void ResizeWindow(QWidget& w) {
    const QSize size(300 + Pick(900), 250 + Pick(700));
    Log(QStringLiteral("resize %1 to %2 x %3").arg(Name(&w)).arg(size.width()).arg(size.height()));
    w.resize(size);
  }

  void SettingsAction(wConfig::wConfig& c) {
    const int r = Pick(20);
    if (r < 6) {
      // A new range, then Redraw (sometimes twice in quick succession).
      for (int k = 0; k < 6; ++k)
        if (Chance(0.6)) TypeInto(c.efRange[static_cast<std::size_t>(k)], RangeText(k % 2 == 1), QStringLiteral("range field %1").arg(k));
      if (Chance(0.3)) {
        Log("Return in a range field");
        QTest::keyClick(c.efRange[static_cast<std::size_t>(Pick(6))], Qt::Key_Return);
      } else {
        ClickButton(c.pbDraw, "Redraw");
      }
    } else if (r < 10) {
      ClickButton(c.pbDraw, "Redraw");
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
  int m_step = 0;
  int m_depth = 0;
  // The event-loop level at which each unfinished step began, outermost first.
  std::vector<int> m_levels;
  bool m_errorReport = false;
  // A model has been on screen with no job running: Cancel no longer ends the program.
  bool m_modelShown = false;
  std::vector<QPointer<QWidget>> m_reported;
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
            (options.duringJobs ? ", acting during jobs" : ""));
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
  if (monkey.ErrorReportSeen()) {
    g_log.Dump(("FAILED: an error report appeared, seed " + std::to_string(options.seed)).c_str());
    return 4;
  }
  return 0;
}

} // namespace monkey
