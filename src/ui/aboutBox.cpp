/*
 * Builds and runs the about box. The constructor lays out a logo canvas, fixed-geometry labels, a
 * separator and an OK button, fills the two version labels from the platform version strings, and
 * centres the window on the primary screen. The canvas hands its painting to the box, which draws
 * the picture from a replaceable, process-wide logo source, or LOGOPelmora when that source is
 * empty. Instance holds a guarded pointer to the one box. Because the box deletes itself when
 * closed, that pointer turns null and the next call builds a new box.
 */
#include "ui/aboutBox.h"

#include "platform/qt/AppVersion.h"
#include "ui/BundlePictures.h"
#include "platform/qt/Fonts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace aboutBox {

namespace {

// A function-local static, made on first use; SetLogoSource and every paint share this one object.
aboutBox::LogoSource& Source() {
  static aboutBox::LogoSource source;
  return source;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& place, const QString& text, int size,
                  Qt::Alignment alignment, bool multiline) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  label->setFont(platform::FontOfSize(size));
  // Wrapping labels are top-aligned so their first line starts at the top of the box; single-line
  // labels are centred vertically.
  label->setAlignment(alignment | (multiline ? Qt::AlignTop : Qt::AlignVCenter));
  label->setWordWrap(multiline);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  // The text colour is forced to black, whatever palette the application has.
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(pal);
  return label;
}

} // namespace

LogoCanvas::LogoCanvas(aboutBox* owner) : QWidget(owner), m_clOwner(owner) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);  // transparent: the window shows through
}

void LogoCanvas::paintEvent(QPaintEvent*) { m_clOwner->Canvas1_Paint(*this); }

aboutBox::aboutBox() : QWidget(nullptr) {
  // Closing by OK or the close box destroys the widget, which nulls the QPointer kept in Instance.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setFixedSize(362, 186);

  Canvas1 = new LogoCanvas(this);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setGeometry(12, 12, 205, 60);

  StaticText1 = MakeLabel(this, "StaticText1", QRect(230, 12, 120, 26), QStringLiteral("Lumivane"), 20,
                          Qt::AlignRight, false);
  ShortVersion = MakeLabel(this, "ShortVersion", QRect(270, 50, 80, 16), QString(), 11, Qt::AlignRight, false);
  ShortVersion_Open();

  Separator1 = new QFrame(this);
  Separator1->setObjectName(QStringLiteral("Separator1"));
  Separator1->setFrameShape(QFrame::HLine);
  Separator1->setFrameShadow(QFrame::Sunken);
  Separator1->setGeometry(12, 137, 287, 4);
  Separator1->setEnabled(false);

  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(289, 154, 61, 20);
  PushButton1->setFont(platform::FontOfSize(12));
  PushButton1->setAutoDefault(false);
  PushButton1->setDefault(false);
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

  LongVersion = MakeLabel(this, "LongVersion", QRect(220, 93, 130, 32), QString(), 11, Qt::AlignLeft, true);
  LongVersion_Open();
  StaticText5 = MakeLabel(this, "StaticText5", QRect(12, 98, 190, 32),
                          QStringLiteral("A crystal-structure viewer for the Pelmora suite."), 11,
                          Qt::AlignLeft, true);
  lblDisclaimer = MakeLabel(this, "lblDisclaimer", QRect(12, 142, 250, 32), QString(), 11, Qt::AlignLeft, true);
  // 19 high, not 16: a line of 16-pixel DejaVu Sans, Debian's system font,
  // is 19 pixels high.
  StaticText6 = MakeLabel(this, "StaticText6", QRect(12, 70, 205, 19), QStringLiteral("Pelmora"), 16,
                          Qt::AlignHCenter, false);

  setTabOrder(Canvas1, PushButton1);

  // Centred on the main screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // Example: on a 1920 by 1080 screen at the origin the box goes to ((1920 - 362) / 2, (1080 -
    // 186) / 2) = (779, 447).
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  // Sets the title and empties the disclaimer label.
  Event_Open();
}

void aboutBox::Show() {
  show();
  raise();
  activateWindow();
}

void aboutBox::Event_Open() {
  setWindowTitle(QStringLiteral("About Lumivane"));
  lblDisclaimer->setText(QString());
}

void aboutBox::ShortVersion_Open() { ShortVersion->setText(platform::ShortVersion()); }

void aboutBox::LongVersion_Open() { LongVersion->setText(LongVersionText(platform::LongVersion())); }

void aboutBox::PushButton1_Action() { close(); }

QString aboutBox::LongVersionText(const QString& longVersion) {
  const qsizetype at = longVersion.indexOf(QLatin1String(", "));
  // at + 2 skips both the comma and the space: "A, B C" gives "B C", and a text with no ", " comes
  // back whole.
  return at < 0 ? longVersion : longVersion.mid(at + 2);
}

QPoint aboutBox::LogoOrigin(QSize canvas, QSize picture) {
  // Integer division truncates towards zero: a 211 by 64 picture in the 205 by 60 canvas gives
  // (-3, -2), so three columns are cut on each side.
  return {(canvas.width() - picture.width()) / 2, (canvas.height() - picture.height()) / 2};
}

aboutBox::LogoSource aboutBox::SetLogoSource(LogoSource source) {
  // The stored source is moved out first and then replaced, so the caller gets the old one back
  // and can reinstall it later.
  LogoSource previous = std::move(Source());
  Source() = std::move(source);
  return previous;
}

void aboutBox::Canvas1_Paint(QWidget& canvas) {
  const LogoSource& source = Source();
  // The source is asked on every paint, so a replaced source shows at the next repaint; an empty
  // function falls back to LOGOPelmora.
  std::shared_ptr<Picture> logo = source ? source() : LOGOPelmora();
  if (!logo) return;  // no logo in the bundle: an empty canvas
  // This sets the flag on the picture object itself, which every holder of the same shared_ptr
  // sees, before its image is taken.
  logo->Transparent = 1;
  QPainter painter(&canvas);
  painter.drawImage(LogoOrigin(canvas.size(), QSize(logo->Width(), logo->Height())), logo->ImageToDraw());
}

aboutBox* Instance() {
  static QPointer<aboutBox> open;
  // A box that is still open is returned as it is, and this call does not show it; only a deleted
  // one is rebuilt.
  if (!open) open = new aboutBox;
  return open;
}

} // namespace aboutBox
