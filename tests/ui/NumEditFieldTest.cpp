// The numeric text field under real key events: which keys go in, which
// reach the window, and the fallback to the last numeric text on key release.
#include "ui/NumEditField.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class NumEditFieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    field = new NumEditField(window.get());
    field->setGeometry(10, 10, 120, 24);
    field->KeyDown = [this](const QString& key) {
      seenDown.push_back(key);
      return refuseInWindow;
    };
    field->KeyUp = [this](const QString& key) { seenUp.push_back({key, field->text()}); };
    window->show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  std::unique_ptr<QWidget> window;
  NumEditField* field = nullptr;
  std::vector<QString> seenDown;
  std::vector<std::pair<QString, QString>> seenUp;  // key, text at that moment
  bool refuseInWindow = false;
};

QString Code(int c) { return QString(QChar(c)); }

struct KeyCase {
  const char* name;
  QString text;     // the field's text before the key
  int cursor;       // the insertion point
  int selLength;    // a selection from the insertion point, 0 for none
  bool abortMinus;
  bool abortPeriod;
  Qt::Key key;
  QString typed;    // the text the key types ("" for control keys)
  QString after;    // the field's text after press and release
  QString seen;     // the key the window's KeyDown saw, "<none>" when refused
};

TEST_F(NumEditFieldTest, KeyTable) {
  const QString none = "<none>";
  const std::vector<KeyCase> cases = {
      {"digit", "12", 2, 0, false, false, Qt::Key_3, "3", "123", "3"},
      {"letter", "12", 2, 0, false, false, Qt::Key_A, "a", "12", none},
      {"blank", "12", 2, 0, false, false, Qt::Key_Space, " ", "12", none},
      {"plus", "12", 2, 0, false, false, Qt::Key_Plus, "+", "12", none},
      {"comma", "12", 2, 0, false, false, Qt::Key_Comma, ",", "12", none},
      {"exponent letter", "12", 2, 0, false, false, Qt::Key_E, "e", "12", none},
      {"minus at the start", "12", 0, 0, false, false, Qt::Key_Minus, "-", "-12", "-"},
      {"minus into an empty field", "", 0, 0, false, false, Qt::Key_Minus, "-", "-", "-"},
      {"minus elsewhere", "12", 1, 0, false, false, Qt::Key_Minus, "-", "12", none},
      {"second minus at the start", "-12", 0, 0, false, false, Qt::Key_Minus, "-", "-12", none},
      {"minus when refused by the field", "12", 0, 0, true, false, Qt::Key_Minus, "-", "12", none},
      {"first period", "15", 2, 0, false, false, Qt::Key_Period, ".", "15.", "."},
      {"second period", "1.5", 3, 0, false, false, Qt::Key_Period, ".", "1.5", none},
      {"second period over the selected first", "1.5", 1, 1, false, false, Qt::Key_Period, ".", "1.5", none},
      {"period when refused by the field", "15", 2, 0, false, true, Qt::Key_Period, ".", "15", none},
      {"Backspace", "12", 2, 0, false, false, Qt::Key_Backspace, "", "1", Code(8)},
      {"Delete", "12", 0, 0, false, false, Qt::Key_Delete, "", "2", Code(127)},
      {"Tab", "12", 2, 0, false, false, Qt::Key_Tab, "", "12", Code(9)},
      {"Return", "12", 2, 0, false, false, Qt::Key_Return, "", "12", Code(13)},
      {"Left", "12", 2, 0, false, false, Qt::Key_Left, "", "12", Code(28)},
      {"Right", "12", 0, 0, false, false, Qt::Key_Right, "", "12", Code(29)},
      {"Up", "12", 2, 0, false, false, Qt::Key_Up, "", "12", Code(30)},
      {"Down", "12", 2, 0, false, false, Qt::Key_Down, "", "12", Code(31)},
      {"Home", "12", 2, 0, false, false, Qt::Key_Home, "", "12", Code(1)},
      {"End", "12", 0, 0, false, false, Qt::Key_End, "", "12", Code(4)},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    field->AbortMinus = c.abortMinus;
    field->AbortPeriod = c.abortPeriod;
    field->setText(c.text);
    field->setCursorPosition(c.cursor);
    if (c.selLength > 0) field->setSelection(c.cursor, c.selLength);
    seenDown.clear();
    QTest::keyClick(field, c.key, Qt::NoModifier);
    EXPECT_EQ(field->text(), c.after);
    if (c.seen == none)
      EXPECT_TRUE(seenDown.empty());
    else
      EXPECT_EQ(seenDown, std::vector<QString>{c.seen});
  }
}

TEST_F(NumEditFieldTest, NavigationKeysMoveTheInsertionPoint) {
  field->setText("123");
  field->setCursorPosition(3);
  QTest::keyClick(field, Qt::Key_Left);
  EXPECT_EQ(field->cursorPosition(), 2);
  QTest::keyClick(field, Qt::Key_Home);
  EXPECT_EQ(field->cursorPosition(), 0);
  QTest::keyClick(field, Qt::Key_End);
  EXPECT_EQ(field->cursorPosition(), 3);
}

TEST_F(NumEditFieldTest, TheWindowMayKeepALetThroughKeyOut) {
  refuseInWindow = true;
  field->setText("12");
  field->setCursorPosition(2);
  QTest::keyClick(field, Qt::Key_7);
  EXPECT_EQ(field->text(), "12");
  EXPECT_EQ(seenDown, std::vector<QString>{"7"});
}

TEST_F(NumEditFieldTest, KeyUpFallsBackToTheLastNumericText) {
  // An empty field: digits go in and become the fallback.
  QTest::keyClicks(field, "42");
  EXPECT_EQ(field->LastText(), "42");
  // A non-numeric text that reaches the field (set by the program) is
  // replaced on the next release, and KeyUp sees the restored text.
  field->setText("4x2");
  seenUp.clear();
  QTest::keyClick(field, Qt::Key_Left);
  EXPECT_EQ(field->text(), "42");
  ASSERT_EQ(seenUp.size(), 1u);
  EXPECT_EQ(seenUp[0], std::make_pair(Code(28), QString("42")));

  // A lone minus is kept where minus is allowed ...
  field->setText("");
  QTest::keyClick(field, Qt::Key_Minus);
  EXPECT_EQ(field->text(), "-");
  EXPECT_EQ(field->LastText(), "-");
  // ... and replaced where it is not.
  field->setText("7");
  QTest::keyClick(field, Qt::Key_Right);
  field->AbortMinus = true;
  field->setText("-");
  QTest::keyClick(field, Qt::Key_Right);
  EXPECT_EQ(field->text(), "7");
}

TEST_F(NumEditFieldTest, AnEmptiedFieldStaysEmptyAndBecomesTheFallback) {
  QTest::keyClicks(field, "5");
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->LastText(), "");
  field->setText("abc");
  QTest::keyClick(field, Qt::Key_Right);
  EXPECT_EQ(field->text(), "");
  QTest::keyClicks(field, "3.5");
  EXPECT_EQ(field->LastText(), "3.5");
}

TEST_F(NumEditFieldTest, AProgramTextBecomesTheFallbackOnlyAfterAKey) {
  field->setText("42");
  EXPECT_EQ(field->LastText(), "");
  QTest::keyClick(field, Qt::Key_End);
  EXPECT_EQ(field->LastText(), "42");
}

TEST(NumEditFieldNumbers, WhichTextsAreNumbers) {
  for (const char* yes : {"0", "42", "-7", "+7", "3.5", "5.", ".5", "-.5", "1e5", "1.5E-3"})
    EXPECT_TRUE(NumEditField::IsNumeric(yes)) << yes;
  for (const char* no : {"", "-", ".", "-.", "e5", "1e", "1.2.3", " 5", "5 ", "1,5", "--1", "abc"})
    EXPECT_FALSE(NumEditField::IsNumeric(no)) << no;
}

} // namespace
