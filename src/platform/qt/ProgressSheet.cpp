#include "platform/qt/ProgressSheet.h"

#include "platform/qt/Fonts.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QEventLoop>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

int gShown = 0;
int gTicks = 0;

// Actions postponed until no job runs (user-interface thread only).
struct Postponed {
  QPointer<QObject> context;
  std::function<void()> action;
};
std::vector<Postponed>& PostponedActions() {
  static std::vector<Postponed> actions;
  return actions;
}

void RunPostponed() {
  std::vector<Postponed>& queue = PostponedActions();
  while (!queue.empty() && !JobRunning()) {
    Postponed next = std::move(queue.front());
    queue.erase(queue.begin());
    if (next.context && next.action) next.action();
  }
}

void SchedulePostponed() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { RunPostponed(); }, Qt::QueuedConnection);
}

// While a sheet is up, Qt drops the window system's requests to close the
// windows it blocks (their close buttons: WM_DELETE_WINDOW): the window
// under it and every other window of the program.  This notes such
// requests, so that the closes are carried out once the job has ended.
// Only the X11 platform sends them.
class CloseRequestsWhileBlocked : public QAbstractNativeEventFilter {
public:
  explicit CloseRequestsWhileBlocked(QWidget* sheet) : sheet_(sheet) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    connection_ = x11->connection();
    protocols_ = Atom("WM_PROTOCOLS");
    delete_ = Atom("WM_DELETE_WINDOW");
    if (protocols_ && delete_) QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~CloseRequestsWhileBlocked() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }
  CloseRequestsWhileBlocked(const CloseRequestsWhileBlocked&) = delete;
  CloseRequestsWhileBlocked& operator=(const CloseRequestsWhileBlocked&) = delete;

  // The windows whose close was asked for, in the order asked.
  const std::vector<QPointer<QWidget>>& Asked() const { return asked_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type != protocols_ || client->format != 32 || client->data.data32[0] != delete_) return false;
    // The sheet's own close is no blocked window's.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != sheet_ && w->internalWinId() && static_cast<xcb_window_t>(w->internalWinId()) == client->window &&
          std::find(asked_.begin(), asked_.end(), w) == asked_.end())
        asked_.emplace_back(w);
    return false;  // Qt's own handling goes on
  }

private:
  xcb_atom_t Atom(const char* name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  QWidget* sheet_;
  xcb_connection_t* connection_ = nullptr;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t delete_ = XCB_ATOM_NONE;
  std::vector<QPointer<QWidget>> asked_;
};

} // namespace

int ProgressSheet::ShownCount() { return gShown; }
int ProgressSheet::TickCount() { return gTicks; }

void AfterJobs(QObject* context, std::function<void()> action) {
  if (!JobRunning() && PostponedActions().empty()) {
    if (context && action) action();
    return;
  }
  PostAfterJobs(context, std::move(action));
}

void PostAfterJobs(QObject* context, std::function<void()> action) {
  PostponedActions().push_back({QPointer<QObject>(context), std::move(action)});
  if (!JobRunning()) SchedulePostponed();
}

ProgressSheet::ProgressSheet(ProgressWindow::ProgressWindow& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), state_(state) {
  // One job at a time: no other window takes input while a sheet is up.
  setWindowModality(Qt::ApplicationModal);
  setSizeGripEnabled(false);

  barProgress = new QProgressBar(this);
  barProgress->setObjectName(QStringLiteral("barProgress"));
  barProgress->setGeometry(20, 25, 120, 12);
  barProgress->setRange(0, 100);
  barProgress->setValue(0);
  barProgress->setTextVisible(false);

  sStatus = new QLabel(this);
  sStatus->setObjectName(QStringLiteral("sStatus"));
  sStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  sStatus->setWordWrap(false);
  sStatus->setTextInteractionFlags(Qt::NoTextInteraction);
  sStatus->setFont(FontOfSize(12, FontKind::Monospaced, kOsakaMono));
  QPalette palette = sStatus->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  sStatus->setPalette(palette);

  // The status label is 130 wide where that holds the longest remaining time
  // in the font at hand, else as wide as that text; the sheet widens with it
  // and the Cancel button keeps its place 20 from the sheet's right edge.
  const int statusWidth = std::max(130, TextWidth(sStatus->font(), QString::fromLatin1(kLongestStatusText)));
  const int sheetWidth = 300 + statusWidth - 130;
  setFixedSize(sheetWidth, 84);
  sStatus->setGeometry(152, 21, statusWidth, 20);

  pbCancel = new QPushButton(QStringLiteral("Cancel"), this);
  pbCancel->setObjectName(QStringLiteral("pbCancel"));
  pbCancel->setGeometry(sheetWidth - 89, 44, 69, 20);
  pbCancel->setAutoDefault(false);
  pbCancel->setDefault(false);
  pbCancel->setFont(FontOfSize(12));
  connect(pbCancel, &QPushButton::clicked, this, [this] { pbCancel_Action(); });

  setTabOrder(barProgress, sStatus);
  setTabOrder(sStatus, pbCancel);

  // Open: the controls are visible and the timer runs.
  barProgress->setVisible(true);
  sStatus->setVisible(true);
  UIUpdateTimer = new QTimer(this);
  UIUpdateTimer->setInterval(kTimerPeriodMs);
  UIUpdateTimer->setSingleShot(false);
  connect(UIUpdateTimer, &QTimer::timeout, this, [this] { UIUpdateTimer_Action(); });
  UIUpdateTimer->start();
}

void ProgressSheet::pbCancel_Action() { state_.Cancel(); }

void ProgressSheet::WorkerFinished() {
  UIUpdateTimer->stop();
  closing_ = true;
  if (delayLoop_) delayLoop_->quit();
  if (isVisible()) done(QDialog::Accepted);
}

void ProgressSheet::UIUpdateTimer_Action() {
  ++gTicks;
  if (state_.IsFinished()) {
    WorkerFinished();
    return;
  }
  barProgress->setValue(state_.Progress());
  sStatus->setText(QString::fromStdString(state_.Text()));
  repaint();
}

void ProgressSheet::showEvent(QShowEvent* e) {
  ++gShown;
  QDialog::showEvent(e);
}

bool ProgressSheet::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) state_.Activate();
  return QDialog::event(e);
}

void ProgressSheet::closeEvent(QCloseEvent* e) {
  // Only the timer closes the sheet, after the worker has finished.  The
  // sheet has no close button; where a window manager still offers a close,
  // it means Cancel.
  if (!closing_ && !state_.IsFinished()) {
    e->ignore();
    pbCancel_Action();
    return;
  }
  closing_ = true;  // closing after Finish is not a Cancel
  UIUpdateTimer->stop();
  QDialog::closeEvent(e);
}

void ProgressSheet::reject() {
  // Escape presses Cancel; it does not close the sheet.
  if (closing_) {
    QDialog::reject();
    return;
  }
  pbCancel->click();
}

void QtProgressPresenter::ShowModalWithin(ProgressWindow::ProgressWindow& sheet, Window* parent) {
  // Off the user-interface thread no sheet can be shown: the owner just waits.
  if (!OnUiThread() || sheet.IsFinished()) return;
  std::vector<QPointer<QWidget>> closeAsked;
  {
    ProgressSheet dialog(sheet, AsWidget(parent));
    CloseRequestsWhileBlocked closeRequests(&dialog);
    dialog.setWindowTitle(QString::fromStdString(sheet.Title));
    // The worker's Finish reaches the sheet at once, through the event loop
    // of this thread; the hook is removed before the sheet goes.
    struct Unhook {
      ProgressWindow::ProgressWindow& sheet;
      ~Unhook() { sheet.SetFinishNotifier({}); }
    } unhook{sheet};
    ProgressSheet* target = &dialog;
    sheet.SetFinishNotifier([target] {
      QMetaObject::invokeMethod(target, [target] { target->WorkerFinished(); }, Qt::QueuedConnection);
    });
    // A short task ends before a person could see its sheet: it is shown only
    // once the task has run kShowDelayMs.  Meanwhile the user's input waits.
    if (!sheet.IsFinished()) {
      QEventLoop waiting;
      dialog.delayLoop_ = &waiting;
      QTimer::singleShot(ProgressSheet::kShowDelayMs, &waiting, &QEventLoop::quit);
      if (!sheet.IsFinished()) waiting.exec(QEventLoop::ExcludeUserInputEvents);
      dialog.delayLoop_ = nullptr;
    }
    if (!sheet.IsFinished()) dialog.exec();
    closeAsked = closeRequests.Asked();
  }
  // The user closed windows during the job: they close once the job is over.
  for (const QPointer<QWidget>& window : closeAsked)
    PostAfterJobs(window, [window] {
      if (window && window->isVisible()) window->close();
    });
}

void QtProgressPresenter::WaitForWorker(const std::function<bool()>& ended) {
  if (!OnUiThread()) return;
  while (!ended()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void InstallQtProgressPresenter() {
  static QtProgressPresenter presenter;
  SetProgressPresenter(&presenter);
  // What was postponed during a job runs from the event loop once the last
  // job has ended.
  SetJobsEndedNotifier([] { SchedulePostponed(); });
}

} // namespace platform
