/*
 * Shows an uncaught exception's report in a self-deleting dialog. A low-priority thread builds the
 * system description in the background. The thread writes only into a mutex-guarded shared block.
 * A one-second timer on the main thread polls that block, puts the description above the report
 * once it is there, then stops and hides the busy wheel.
 */
#include "ui/ErrorLogWindow.h"

#include "platform/MsgBox.h"
#include "platform/qt/AppVersion.h"
#include "platform/qt/Fonts.h"
#include "util/SystemDescription.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace ErrorLogWindow {

namespace {

constexpr const char* kLineEnd = "\n";

// The one description source shared by every window, made on first use. It stays empty until
// SetDescriptionSource fills it.
ErrorLogWindow::DescriptionSource& Source() {
  static ErrorLogWindow::DescriptionSource source;
  return source;
}

} // namespace

// ---------------------------------------------------------------- BusyWheel

BusyWheel::BusyWheel(QWidget* parent) : QWidget(parent) { startTimer(100); }

void BusyWheel::timerEvent(QTimerEvent*) {
  if (!isVisible()) return;
  // Every 100 ms the step runs through 0 to 7, one full turn per 0.8 s. It advances only while the
  // wheel is visible.
  m_iStep = (m_iStep + 1) % 8;
  update();
}

void BusyWheel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(width() / 2.0, height() / 2.0);
  const double r = std::min(width(), height()) / 2.0;
  for (int i = 0; i < 8; ++i) {
    const double a = (i * 45.0) * M_PI / 180.0;
    // The spoke at the step is darkest and the one behind it is lightest. For example, with
    // m_iStep 2, spoke 2 gets 60, spoke 3 gets 84 and spoke 1 gets 228.
    const int shade = 60 + ((i - m_iStep + 8) % 8) * 24;
    p.setPen(QPen(QColor(shade, shade, shade), std::max(1.5, r / 4.0), Qt::SolidLine, Qt::RoundCap));
    // Each spoke runs outward from 45% to 90% of the radius at a 45-degree angle.
    p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * 0.45, c + QPointF(std::cos(a), std::sin(a)) * r * 0.9);
  }
}

// ----------------------------------------------------------- ErrorLogWindow

ErrorLogWindow::ErrorLogWindow(QWidget* parent) : QDialog(parent) {
  // Qt deletes the window after it closes, so a caller must not touch its pointer once ShowModal
  // has returned.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  setWindowTitle(QStringLiteral("Error"));
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  setSizeGripEnabled(false);

  efLog = new QPlainTextEdit(this);
  efLog->setObjectName(QStringLiteral("efLog"));
  efLog->setReadOnly(true);
  efLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  efLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  efLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  efLog->setTabChangesFocus(true);
  efLog->setFrameShape(QFrame::StyledPanel);
  efLog->setFont(platform::FontOfSize(12, platform::FontKind::Monospaced, platform::kMonaco));
  QPalette pal = efLog->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  efLog->setPalette(pal);

  pbOK = new QPushButton(QStringLiteral("OK"), this);
  pbOK->setObjectName(QStringLiteral("pbOK"));
  pbOK->setFont(platform::FontOfSize(12));
  pbOK->setDefault(true);  // Return presses it; Escape closes the dialog
  connect(pbOK, &QPushButton::clicked, this, [this] { pbOK_Action(); });

  wheel = new BusyWheel(this);
  wheel->setObjectName(QStringLiteral("wheel"));

  setTabOrder(efLog, pbOK);
  setTabOrder(pbOK, wheel);

  TimerForUIUpdate = new QTimer(this);
  TimerForUIUpdate->setInterval(1000);
  TimerForUIUpdate->setSingleShot(false);
  connect(TimerForUIUpdate, &QTimer::timeout, this, [this] { TimerForUIUpdate_Action(); });

  resize(450, 300);
  pLayout();
  // The timer is started before Event_Open sets m_sUname. This is safe because the timeout fires
  // only from the event loop, after the constructor has returned.
  TimerForUIUpdate->start();
  Event_Open();
}

ErrorLogWindow::DescriptionSource ErrorLogWindow::SetDescriptionSource(DescriptionSource source) {
  // The previous source is moved out before the new one is stored, so the caller gets it back.
  DescriptionSource previous = std::move(Source());
  Source() = std::move(source);
  return previous;
}

void ErrorLogWindow::Event_Open() {
  m_sUname = std::make_shared<UnameShared>();
  // The worker gets its own copy, so a later SetDescriptionSource does not affect a thread that is
  // already running.
  DescriptionSource source = Source();
  if (!source) {
    const std::string version = platform::ShortVersion().toStdString();
    // The short version is turned into a std::string here on the main thread. The worker only ever
    // sees that copy.
    source = [version] { return mSubRoutines::GetUname(version); };
  }
  // The worker holds the shared state, never the window: whatever it writes
  // after the window has gone is simply dropped with that state.
  std::shared_ptr<UnameShared> shared = m_sUname;
  QThread* thread = QThread::create([shared, source] {
    std::string text;
    try {
      text = source();
    } catch (...) {
      text.clear();  // no description; the report stays complete without it
    }
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->text = std::move(text);
  });
  thread->setObjectName(QStringLiteral("UnameThread"));
  // The QThread object deletes itself once the lambda has run, so no one has to join it.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start(QThread::LowestPriority);
}

void ErrorLogWindow::TimerForUIUpdate_Action() {
  std::string uname;
  {
    std::lock_guard<std::mutex> guard(m_sUname->lock);
    uname = m_sUname->text;
  }
  // An empty text, including the one left by a source that threw, looks the same as no description
  // yet. The timer keeps polling and the wheel keeps turning.
  if (uname.empty()) return;
  TimerForUIUpdate->stop();
  // The description goes in front of the report that is already shown.
  efLog->setPlainText(QString::fromStdString(uname) + efLog->toPlainText());
  wheel->hide();
}

void ErrorLogWindow::pbOK_Action() { close(); }

std::string ErrorLogWindow::Report(const ExceptionInfo& info) {
  std::string text = "  Exception: " + info.ClassName + kLineEnd;
  if (!info.Message.empty()) text += "Description: " + info.Message + kLineEnd;
  text += std::string("      Stack: ") + kLineEnd;
  for (std::size_t i = 0; i < info.Stack.size(); ++i) {
    const std::string index = "   " + std::to_string(i);
    // The index is padded to at least four characters and its last four are kept. Index 7 gives "
    // 7", and index 12345 gives "2345".
    text += index.substr(index.size() - 4) + " " + info.Stack[i] + kLineEnd;
  }
  return text;
}

void ErrorLogWindow::ShowModal(std::exception_ptr error) {
  if (!error) {
    // Nothing to report: the message only.  The window itself stays open
    // without a report, as a window made for the description alone.
    MsgBox("unknown exception!");
    show();
    return;
  }
  ShowModal(DescribeException(error));
}

void ErrorLogWindow::ShowModal(const ExceptionInfo& info) {
  efLog->setPlainText(QString::fromStdString(Report(info)));
  // Showing restarts the one-second poll in case the timer had already stopped.
  TimerForUIUpdate->setInterval(1000);
  TimerForUIUpdate->start();
  exec();  // deletes the window once it has closed
}

void ErrorLogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  pLayout();
}

void ErrorLogWindow::pLayout() {
  // efLog follows all four edges, 52 pixels above the bottom; OK keeps 20
  // pixels from the right and bottom edges; the wheel stays where it is.
  const int w = width();
  const int h = height();
  // The height is clamped at zero, so a window shorter than 52 pixels does not give the log a
  // negative height.
  efLog->setGeometry(0, 0, w, std::max(0, h - 52));
  // In the starting 450 by 300 window, OK sits at (350, 260) and its 80 by 20 box ends at 430 and
  // 280, which is 20 pixels in from the right and bottom edges.
  pbOK->setGeometry(w - 100, h - 40, 80, 20);
  wheel->setGeometry(20, 264, 16, 16);
}

} // namespace ErrorLogWindow
