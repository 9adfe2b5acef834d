/*
 * Shows one picture in a canvas with two scroll bars, pans it by a Control-drag, and prints it
 * from the shared menu bar. Init takes the picture, limits the window to the picture plus a bar,
 * and sizes it to fit the primary screen. The resize handlers lay out the canvas and bars and set
 * the bars' maximums. Each scroll-bar change repaints the canvas, whose Redraw centres a smaller
 * picture and otherwise offsets it by the bars' values. The printer is made on first use and
 * shared by Page Setup and Print; closing deletes the window.
 */
#include "ui/wPreview.h"

#include "platform/Globals.h"
#include "platform/MsgBox.h"
#include "ui/Menu.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace wPreview {

namespace {
constexpr int kBar = 16;  // thickness of the scroll bars
} // namespace

// ------------------------------------------------------------ PreviewCanvas

PreviewCanvas::PreviewCanvas(wPreview* owner) : QWidget(owner), m_clOwner(owner) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

void PreviewCanvas::paintEvent(QPaintEvent*) { m_clOwner->Redraw(*this); }

void PreviewCanvas::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // A press without Control is refused, so no pan starts; m_bPanning remembers whether this press
  // began one.
  m_bPanning = m_clOwner->cPreview_MouseDown(p.x(), p.y(), (event->modifiers() & Qt::ControlModifier) != 0);
  event->setAccepted(m_bPanning);
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
  // Moves after a refused press, or without the left button held, do not pan.
  if (!m_bPanning || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint p = event->position().toPoint();
  m_clOwner->cPreview_MouseDrag(p.x(), p.y());
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent*) { m_bPanning = false; }

// ----------------------------------------------------------------- wPreview

wPreview::wPreview() {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setWindowTitle(QString());
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);

  cPreview = new PreviewCanvas(this);
  cPreview->setObjectName(QStringLiteral("cPreview"));
  sbVertical = new QScrollBar(Qt::Vertical, this);
  sbVertical->setObjectName(QStringLiteral("sbVertical"));
  sbHorizontal = new QScrollBar(Qt::Horizontal, this);
  sbHorizontal->setObjectName(QStringLiteral("sbHorizontal"));
  for (QScrollBar* bar : {sbVertical, sbHorizontal}) {
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setSingleStep(1);
    bar->setPageStep(20);
    bar->setTracking(true);  // the picture follows the thumb while it moves
    // The canvas reads both bars' values in Redraw, so any change of either must repaint it.
    connect(bar, &QScrollBar::valueChanged, cPreview, qOverload<>(&QWidget::update));
  }
  setTabOrder(cPreview, sbVertical);
  setTabOrder(sbVertical, sbHorizontal);

  PageSetupDialog = [](QPrinter& printer) { QPageSetupDialog(&printer, nullptr).exec(); };
  // Print goes ahead only when this dialog is accepted.
  PrintDialog = [](QPrinter& printer) { return QPrintDialog(&printer, nullptr).exec() == QDialog::Accepted; };
  Menu::Menu& bar = Menu::Instance();
  bar.Bind(this, QStringLiteral("FileClose"), [this] {
    close();
    return false;
  });
  bar.Bind(this, QStringLiteral("FilePageSetup"), [this] {
    _FilePageSetup_Action();
    return false;
  });
  bar.Bind(this, QStringLiteral("FilePrint"), [this] {
    _FilePrint_Action();
    return false;
  });
  // Items that do not exist are skipped rather than enabled.
  bar.BindEnableMenuItems(this, [] {
    for (MenuItem* item : {FilePageSetup(), FilePrint()})
      if (item != nullptr) item->setEnabled(true);
  });

  resize(300, 300);
  // Lays the canvas and bars out at the starting size; the picture arrives later through Init.
  pLayout();
  show();
}

wPreview::~wPreview() = default;

bool wPreview::cPreview_MouseDown(int x, int y, bool ctrl) {
  if (!ctrl) return false;
  pDownX = x;
  pDownY = y;
  return true;
}

void wPreview::cPreview_MouseDrag(int x, int y) {
  // The view moves against the pointer: a drag from x 50 to 40 raises the horizontal value by 10,
  // so the picture follows the pointer. Storing the new point makes each step add only the move
  // since the last one.
  sbHorizontal->setValue(sbHorizontal->value() + pDownX - x);
  sbVertical->setValue(sbVertical->value() + pDownY - y);
  pDownX = x;
  pDownY = y;
}

QPrinter& wPreview::pPrinter() {
  // Kept after first use, so a Page Setup choice carries over to the next Print.
  if (!myPrinter) myPrinter = std::make_unique<QPrinter>();
  return *myPrinter;
}

void wPreview::_FilePageSetup_Action() {
  if (PageSetupDialog) PageSetupDialog(pPrinter());
}

void wPreview::_FilePrint_Action() {
  if (!myPicture) return;
  QPrinter& printer = pPrinter();
  if (PrintDialog && PrintDialog(printer)) PrintTo(printer);
}

void wPreview::PrintTo(QPrinter& printer) const {
  if (!myPicture) return;
  QPainter painter;
  // A printer that cannot be opened is reported and nothing is drawn.
  if (!painter.begin(&printer)) {
    MsgBox("The picture could not be printed.");
    return;
  }
  painter.drawImage(QPoint(0, 0), myPicture->ImageToDraw());
  painter.end();
}

// Centres a smaller picture: canvas 400 and picture 250 give 200 - 125 = 75; a picture at least as
// large as the canvas gives 0.
int wPreview::Offset(int canvas, int picture) { return std::max(0, canvas / 2 - picture / 2); }

void wPreview::Init(std::shared_ptr<Picture> pic) {
  if (!pic) {
    MsgBox("Could not open the specified image file.  File may be broken,44 or the memory may not be sufficuent.");
    close();
    return;
  }
  myPicture = std::move(pic);
  // Room for the picture plus the other axis's bar: a 500 by 300 picture with 16-pixel bars allows
  // at most 515 by 315.
  const int maxWidth = myPicture->Width() + sbVertical->width() - 1;
  const int maxHeight = myPicture->Height() + sbHorizontal->height() - 1;
  // The minimum size (64 by 64) still holds for a smaller picture, which
  // then stands centred in a larger canvas.
  setMaximumSize(std::max(maxWidth, minimumWidth()), std::max(maxHeight, minimumHeight()));
  int screenWidth = maxWidth;
  // Without a screen the 40-pixel allowance cancels below, leaving the picture's full height.
  int screenHeight = maxHeight + 40;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    screenWidth = screen->geometry().width();
    screenHeight = screen->geometry().height();
  }
  // Keeps 40 pixels of screen height free and never grows past the picture.
  resize(std::min(maxWidth, screenWidth), std::min(maxHeight, screenHeight - 40));
  // A size that did not change raises no resize: set the ranges in any case.
  Event_Resized();
  cPreview->update();
}

void wPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pLayout();
  Event_Resized();
}

void wPreview::pLayout() {
  // The canvas follows all four edges, 15 pixels short of the right and
  // bottom; the bars follow the right and bottom edges.
  const int w = width();
  const int h = height();
  cPreview->setGeometry(0, 0, std::max(0, w - 15), std::max(0, h - 15));
  sbVertical->setGeometry(w - 15, -1, kBar, std::max(0, h - 13));
  sbHorizontal->setGeometry(0, h - 16, std::max(0, w - 13), kBar);
}

void wPreview::Event_Resized() {
  if (!myPicture) return;
  // The range is the hidden part of the picture: 800 wide in a 585-wide canvas gives 215; when it
  // fits, 0 keeps it from scrolling.
  if (width() < myPicture->Width() + sbVertical->width())
    sbHorizontal->setMaximum(myPicture->Width() - cPreview->width());
  else
    sbHorizontal->setMaximum(0);
  if (height() < myPicture->Height() + sbHorizontal->height())
    sbVertical->setMaximum(myPicture->Height() - cPreview->height());
  else
    sbVertical->setMaximum(0);
}

void wPreview::Redraw(QWidget& canvas) {
  if (!myPicture) return;
  const int x0 = Offset(canvas.width(), myPicture->Width());
  const int y0 = Offset(canvas.height(), myPicture->Height());
  const QImage image = myPicture->ImageToDraw();
  QPainter painter(&canvas);
  // The source rectangle starts at the bars' values, so scrolling shifts which part of the picture
  // lands at the canvas's corner.
  painter.drawImage(QPoint(x0, y0), image,
                    QRect(sbHorizontal->value(), sbVertical->value(), canvas.width() - x0, canvas.height() - y0));
}

void wPreview::closeEvent(QCloseEvent* event) {
  // Runs the program's quit check before the window closes.
  mGlobals::QuitChecking();
  QWidget::closeEvent(event);
}

} // namespace wPreview
