#pragma once
// The about box: a small floating window with the program's name and
// version, the suite's logo and name, and a credit line.  There is never
// more than one: Instance() returns the open one or builds a new one, and
// closing it (OK or the close box) deletes it.
#include "platform/qt/Picture.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace aboutBox {

class aboutBox;

// The canvas that paints the logo.
class LogoCanvas : public QWidget {
  Q_OBJECT
public:
  explicit LogoCanvas(aboutBox* owner);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  aboutBox* m_clOwner;
};

class aboutBox : public QWidget {
  Q_OBJECT
public:
  // Builds the window (362 by 186, centred on the main screen, floating in
  // front) and its controls; not shown yet (Show).
  aboutBox();

  // Shows the window and brings it to the front.
  void Show();

  // The long version's text after its first ", "; the whole text when it
  // holds none.
  static QString LongVersionText(const QString& longVersion);
  // The top-left corner of a picture centred in a canvas, in whole pixels
  // (halves rounded towards zero, so a larger picture is cut evenly).
  static QPoint LogoOrigin(QSize canvas, QSize picture);

  // Where the logo comes from (LOGOPelmora unless replaced).  Returns the
  // previous source; an empty function restores the default.
  using LogoSource = std::function<std::shared_ptr<Picture>()>;
  static LogoSource SetLogoSource(LogoSource source);

  LogoCanvas* Canvas1 = nullptr;
  QLabel* StaticText1 = nullptr;
  QLabel* ShortVersion = nullptr;
  QFrame* Separator1 = nullptr;
  QPushButton* PushButton1 = nullptr;
  QLabel* LongVersion = nullptr;
  QLabel* StaticText5 = nullptr;
  QLabel* lblDisclaimer = nullptr;
  QLabel* StaticText6 = nullptr;

private:
  friend class LogoCanvas;
  // Paints the logo centred in the canvas, white transparent.  Without a
  // logo it paints nothing.
  void Canvas1_Paint(QWidget& canvas);
  void ShortVersion_Open();
  void PushButton1_Action();
  void LongVersion_Open();
  void Event_Open();
};

// The about box that is open, or a new one.
aboutBox* Instance();

} // namespace aboutBox
