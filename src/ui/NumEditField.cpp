/*
 * Filters keys for a numeric line edit in two passes: pKeyDown decides on each press whether the
 * key may go in, and pKeyUp checks the resulting text on release, putting back m_sLastText when it
 * is not a number. Both work on the one-character key text from KeyText. Tab is taken by focus
 * handling before keyPressEvent, so event() filters it, and m_isTabPassing lets a Tab that passed
 * reach QLineEdit unfiltered.
 */
#include "ui/NumEditField.h"

#include "util/Formatting.h"

#include <QKeyEvent>
#include <QRegularExpression>

NumEditField::NumEditField(QWidget* parent) : QLineEdit(parent) {}

QString NumEditField::KeyText(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QString(QChar(9));
    case Qt::Key_Return: return QString(QChar(13));
    case Qt::Key_Enter: return QString(QChar(3));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Delete: return QString(QChar(127));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    case Qt::Key_Home: return QString(QChar(1));
    case Qt::Key_End: return QString(QChar(4));
    case Qt::Key_PageUp: return QString(QChar(11));
    case Qt::Key_PageDown: return QString(QChar(12));
    default: return event.text();
  }
}

bool NumEditField::IsNumeric(const QString& text) {
  static const QRegularExpression number(
      QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  return number.match(text).hasMatch();
}

bool NumEditField::pKeyDown(const QString& key) {
  const std::string bytes = key.toStdString();
  auto raise = [&] { return KeyDown ? KeyDown(key) : false; };
  if (mSubRoutines::isDigit(bytes) || mSubRoutines::isCntrl(bytes)) return raise();
  // The insertion point: the start of the selection, if any.
  const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
  const QString t = text();
  if (!AbortMinus && key == QLatin1String("-") && selStart == 0 && !t.startsWith(QLatin1Char('-')))
    return raise();
  if (!AbortPeriod && key == QLatin1String(".") && !t.contains(QLatin1Char('.'))) return raise();
  // Every key not let through above is refused, whatever KeyDown would say.
  return true;
}

void NumEditField::pKeyUp(const QString& key) {
  const QString t = text();
  // A lone "." is not numeric, so after "." is typed into an empty field, the text is reset to the
  // last accepted text.
  if (IsNumeric(t))
    m_sLastText = t;
  else if (!AbortMinus && t == QLatin1String("-"))
    m_sLastText = t;
  else if (!t.isEmpty())
    setText(m_sLastText);
  else
    m_sLastText.clear();
  // KeyUp also runs for releases that type nothing, with an empty key.
  if (KeyUp) KeyUp(key);
}

bool NumEditField::event(QEvent* event) {
  // Tab moves the focus before a key press reaches keyPressEvent; the field
  // and its window see it first.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // A refused Tab is consumed, so the focus stays in the field.
      if (pKeyDown(KeyText(*key))) {
        key->accept();
        return true;
      }
      // The flag keeps keyPressEvent from filtering the same Tab a second time if the base class
      // passes it on.
      m_isTabPassing = true;
      const bool result = QLineEdit::event(event);
      m_isTabPassing = false;
      return result;
    }
  }
  return QLineEdit::event(event);
}

void NumEditField::keyPressEvent(QKeyEvent* event) {
  if (m_isTabPassing) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (pKeyDown(KeyText(*event))) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void NumEditField::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  pKeyUp(KeyText(*event));
}
