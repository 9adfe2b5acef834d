/*
 * Shows the suite's message boxes as Qt dialogs parented to the active window. Each box runs on
 * the UI thread, and the calling thread waits until the user closes it. Ask maps the pressed
 * button to an Answer.
 */
#include "platform/qt/QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace platform {
namespace {

// Runs f on the UI thread, blocking the caller until it is done.
template <typename F>
void OnUiThread(F&& f) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object, or when already on its thread, f runs inline.
  if (!app || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  // The caller waits here, so lambdas that capture locals by reference, such as Ask's answer, stay
  // valid until f has returned.
  QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

QWidget* Parent() { return QApplication::activeWindow(); }

} // namespace

void QtMessagePresenter::Show(const std::string& text) {
  OnUiThread([&] {
    QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromStdString(text),
                    QMessageBox::Ok, Parent());
    box.exec();
  });
}

Answer QtMessagePresenter::Ask(const std::string& text, bool withCancel) {
  Answer answer = Answer::No;
  OnUiThread([&] {
    auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, QString(), QString::fromStdString(text), buttons,
                    Parent());
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
      case QMessageBox::Yes: answer = Answer::Yes; break;
      case QMessageBox::Cancel: answer = Answer::Cancel; break;
      // Any result other than Yes or Cancel becomes No.
      default: answer = Answer::No; break;
    }
  });
  return answer;
}

void InstallQtMessagePresenter() {
  static QtMessagePresenter presenter;
  SetMessagePresenter(&presenter);
}

} // namespace platform
