#pragma once
// A deadline for the modal windows of the window tests.  A dialog that a
// test opens and that nothing answers would hold the test in the dialog's
// own event loop (below the test's waits on the stack) until CTest's limit
// ends the run.  The test main watches the modal window on top: one that
// stays up longer than the deadline fails the running test, saying what it
// showed, and is closed, so that the test goes on and ends in seconds.
// Progress sheets are not watched: they end with their job, and closing one
// would be a Cancel.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace modaldeadline {

inline constexpr int kDefaultMs = 15000;

namespace detail {

struct Watch {
  QPointer<QWidget> modal;  // the modal window on top when last looked at
  QElapsedTimer since;      // since when it has been on top
  int deadlineMs = kDefaultMs;
};

inline Watch& State() {
  static Watch watch;
  return watch;
}

inline bool IsProgressSheet(const QWidget* w) { return w->inherits("platform::ProgressSheet"); }

} // namespace detail

// What a modal window shows: its class and title, and for a file dialog
// its folder and name field, for a message box its text, else the texts of
// its labels and fields.
inline std::string Describe(QWidget* w) {
  QString text = QString::fromLatin1(w->metaObject()->className()) + " \"" + w->windowTitle() + "\"";
  if (auto* files = qobject_cast<QFileDialog*>(w)) {
    text += " in " + files->directory().absolutePath();
    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      text += ", name field \"" + name->text() + "\"";
  } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
    text += ": " + box->text();
  } else {
    QStringList shown;
    for (auto* label : w->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) shown << label->text();
    for (auto* field : w->findChildren<QLineEdit*>())
      if (field->isVisible()) shown << "\"" + field->text() + "\"";
    if (!shown.isEmpty()) text += ": " + shown.mid(0, 6).join(QStringLiteral(" | "));
  }
  return text.toStdString();
}

// Closes `expired` and whatever modal window lies on it, top first.
inline void CloseDown(const QPointer<QWidget>& expired) {
  for (int i = 0; i < 16 && expired && expired->isVisible(); ++i) {
    QWidget* top = QApplication::activeModalWidget();
    if (!top) top = expired;
    if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->done(QDialog::Rejected);
    else top->close();
  }
}

// Looks at the modal window on top; called every 100 ms from the event
// loop, which a modal window's own loop runs too.
inline void Look() {
  detail::Watch& watch = detail::State();
  QWidget* top = QApplication::activeModalWidget();
  if (top && detail::IsProgressSheet(top)) top = nullptr;
  if (top != watch.modal) {
    watch.modal = top;
    watch.since.start();
    return;
  }
  if (!top || watch.since.elapsed() < watch.deadlineMs) return;
  ADD_FAILURE() << "a modal window was left up for " << QString::number(watch.since.elapsed() / 1000.0, 'f', 1).toStdString()
                << " s with nothing to answer it, and is closed: " << Describe(top);
  const QPointer<QWidget> expired = top;
  watch.modal = nullptr;
  CloseDown(expired);
}

// Starts the watch; once, after the application object is made.
inline void Start() {
  auto* timer = new QTimer(qApp);
  timer->setInterval(100);
  QObject::connect(timer, &QTimer::timeout, &Look);
  timer->start();
}

// Another deadline while the scope lasts (for a test of the watch itself).
class Scope {
public:
  explicit Scope(int deadlineMs) : saved_(detail::State().deadlineMs) { detail::State().deadlineMs = deadlineMs; }
  ~Scope() { detail::State().deadlineMs = saved_; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

private:
  int saved_;
};

} // namespace modaldeadline
