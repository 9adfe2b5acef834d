#pragma once
// A one-line text field for entering a number.  While the user types it
// refuses every key that cannot belong to a number; when a key is released it
// puts back the last numeric text if the field no longer holds one.  The
// window holding the field may filter further through KeyDown and KeyUp.
#include <QLineEdit>
#include <QString>

#include <functional>

class QKeyEvent;

class NumEditField : public QLineEdit {
  Q_OBJECT
public:
  explicit NumEditField(QWidget* parent = nullptr);

  // True: the minus key is always refused.
  bool AbortMinus = false;
  // True: the period key is always refused.
  bool AbortPeriod = false;

  // Raised for every key the field lets through, before it is inserted;
  // true keeps the key out.  Unset, the key goes in.
  std::function<bool(const QString& key)> KeyDown;
  // Raised after every key release, after the field's own check.
  std::function<void(const QString& key)> KeyUp;

  // The key of a key event as one character: the typed text, or for the
  // navigation and editing keys their control codes (Backspace 8, Tab 9,
  // Return 13, Enter 3, Escape 27, Delete 127, arrows left 28, right 29,
  // up 30, down 31, Home 1, End 4, Page Up 11, Page Down 12).  Empty for a
  // key that types nothing (a modifier alone, a function key).
  static QString KeyText(const QKeyEvent& event);
  // Whether the text reads as a number: an optional sign, digits with at
  // most one period (at least one digit), and an optional exponent
  // ("e" or "E", an optional sign, digits).  No blanks.
  static bool IsNumeric(const QString& text);

  // The fallback text (the last accepted text).
  const QString& LastText() const { return m_sLastText; }

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  // The field's answer to a key going down: true refuses it.
  bool pKeyDown(const QString& key);
  void pKeyUp(const QString& key);

  QString m_sLastText;
  // Set while a Tab key that the field let through goes on to move the focus.
  bool m_isTabPassing = false;
};
