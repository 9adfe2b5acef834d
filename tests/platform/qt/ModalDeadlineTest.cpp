// The deadline the test main gives modal windows: a dialog left up with
// nothing to answer it fails the test in seconds, saying what it showed,
// and is closed; a dialog answered in time is no failure.
#include "ModalDeadline.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The failures `body` raised, in place of failing this test.
std::vector<std::string> FailuresOf(const std::function<void()>& body) {
  ::testing::TestPartResultArray results;
  {
    // Failures raised on this thread go into results instead of the running test, so the deadline
    // must report on this thread, where exec runs its event loop.
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // The reporter lives only in this block, so failures after it reach the test again.
    body();
  }
  std::vector<std::string> failures;
  // Successes and skips land in the array too; only failed parts are kept.
  for (int i = 0; i < results.size(); ++i)
    if (results.GetTestPartResult(i).failed()) failures.emplace_back(results.GetTestPartResult(i).message());
  return failures;
}

TEST(ModalDeadline, ADialogLeftUpFailsTheTestInSecondsSayingWhatItShowedAndIsClosed) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    std::vector<QString> said;  // what the failure names
  };
  const std::vector<Case> cases = {
      {"a message box",
       [] {
         auto box = std::make_unique<QMessageBox>();
         box->setText(QStringLiteral("Nobody reads this."));
         return box;
       },
       {"QMessageBox", "Nobody reads this."}},
      {"a file dialog with a name typed",
       [&] {
         auto files = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Open"), folder.path());
         // The dialog's name field is found by its object name; the text typed there must appear
         // quoted in the failure.
         files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("typed.cif"));
         return files;
       },
       {"QFileDialog \"Open\" in " + folder.path(), "name field \"typed.cif\""}},
      {"a dialog of the program's own",
       [] {
         auto dialog = std::make_unique<QDialog>();
         dialog->setWindowTitle(QStringLiteral("Range"));
         (new QLabel(QStringLiteral("From"), dialog.get()))->move(0, 0);
         (new QLineEdit(QStringLiteral("0.5"), dialog.get()))->move(0, 30);
         return dialog;
       },
       {"QDialog \"Range\": From | \"0.5\""}},
  };
  // A 1000 ms deadline holds for dialogs opened while this scope lives; each case below must fail
  // and close within it.
  const modaldeadline::Scope deadline(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QDialog> dialog = c.make();
    int result = -1;
    QElapsedTimer clock;
    clock.start();
    const std::vector<std::string> failures = FailuresOf([&] { result = dialog->exec(); });
    // Ten seconds leaves slack over the one-second deadline while still catching a dialog that
    // waits for nobody.
    EXPECT_LT(clock.elapsed(), 10000);
    // The deadline closes the dialog as rejected, so exec returns Rejected, not the -1 preset.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    // Exactly one failure is expected per dialog left up.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("left up"), std::string::npos) << failures[0];
    for (const QString& part : c.said)
      EXPECT_NE(failures[0].find(part.toStdString()), std::string::npos) << failures[0];
  }
}

TEST(ModalDeadline, ADialogAnsweredInTimeIsNoFailure) {
  const modaldeadline::Scope deadline(1000);
  QMessageBox box;
  box.setText(QStringLiteral("Answered."));
  // Answered at 300 ms, inside the 1000 ms deadline, with Accepted, so the result shows the answer
  // came from this timer and not the deadline.
  QTimer::singleShot(300, &box, [&] { box.done(QDialog::Accepted); });
  int result = -1;
  EXPECT_TRUE(FailuresOf([&] { result = box.exec(); }).empty());
  EXPECT_EQ(result, QDialog::Accepted);
}

}  // namespace
