#pragma once
// Checks that a control's text fits the room the control gives it, measured
// with the control's own font, and pictures of windows for a person to look
// at.
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace textfits {

inline ::testing::AssertionResult Fits(const QWidget& control, const QString& text, const QRect& room,
                                       int flags) {
  const QFontMetrics metrics(control.font());
  const QRect needed = metrics.boundingRect(room, flags, text);
  const QRect ink = metrics.boundingRect(text);
  const bool oneLine = !(flags & Qt::TextWordWrap);
  if (room.contains(needed) && (!oneLine || (metrics.horizontalAdvance(text) <= room.width() &&
                                              ink.width() <= room.width())))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << control.objectName().toStdString() << ": \"" << text.toStdString() << "\" needs "
         << needed.width() << " x " << needed.height() << " (advance " << metrics.horizontalAdvance(text)
         << ", ink " << ink.width() << ") in " << control.font().family().toStdString() << " "
         << control.font().pixelSize() << " px, but has " << room.width() << " x " << room.height();
}

// The text (by default the label's own) laid out as the label lays it out.
inline ::testing::AssertionResult LabelFits(const QLabel& label, const QString& text) {
  const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
  return Fits(label, text, label.contentsRect(), flags);
}
inline ::testing::AssertionResult LabelFits(const QLabel& label) { return LabelFits(label, label.text()); }

// The caption within the room the style leaves inside the button's frame.
inline ::testing::AssertionResult ButtonFits(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  const QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  return Fits(button, button.text(), room, Qt::AlignCenter);
}

// A row of the pop-up as it shows when chosen: within the style's text field,
// one pixel in from either side, as the style draws it.
inline ::testing::AssertionResult PopupRowFits(const QComboBox& popup, int row) {
  QStyleOptionComboBox option;
  option.initFrom(&popup);
  option.frame = popup.hasFrame();
  option.editable = popup.isEditable();
  const QRect field =
      popup.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &popup);
  return Fits(popup, popup.itemText(row), field.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter);
}

// Saves the window as painted into the folder named by the environment
// variable LUMIVANE_SCREENSHOTS, when it is set, as NAME.png.
inline void SaveScreenshot(QWidget& window, const char* name) {
  const char* folder = std::getenv("LUMIVANE_SCREENSHOTS");
  if (!folder || !*folder) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  EXPECT_TRUE(window.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name) + ".png")));
}

} // namespace textfits
