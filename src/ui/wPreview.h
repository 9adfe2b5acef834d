#pragma once
// The picture preview window: one picture file at its own size in a
// resizable window, with scroll bars for the rest of a larger picture,
// panning by dragging with Ctrl held, and File > Page Setup and Print.  The
// application opens a new one for every file it is handed that is not a
// model file; any number may be open, and each deletes itself when closed.
#include "platform/qt/Picture.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPrinter;
class QScrollBar;

namespace wPreview {

class wPreview;

// The canvas that shows the picture.
class PreviewCanvas : public QWidget {
  Q_OBJECT
public:
  explicit PreviewCanvas(wPreview* owner);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  wPreview* m_clOwner;
  // A press with Ctrl started a drag that has not ended.
  bool m_bPanning = false;
};

class wPreview : public QWidget {
  Q_OBJECT
public:
  // Builds the window (300 by 300, at least 64 by 64, empty title) and shows
  // it at once.
  wPreview();
  ~wPreview() override;

  // Shows the picture.  Without one (the file could not be read as a
  // picture) the window says so and closes.  Otherwise the window's maximum
  // size becomes the picture's size plus the scroll bars' thickness less 1
  // (where the canvas is exactly as large as the picture), and the window
  // takes that size, but no wider than the main screen and no higher than
  // the main screen less 40 pixels.
  void Init(std::shared_ptr<Picture> pic);

  // The top-left corner at which a picture smaller than the canvas is drawn:
  // the larger of 0 and the difference of the truncated halves.
  static int Offset(int canvas, int picture);

  // Panning: a press with Ctrl held starts a drag (true); each movement of
  // the drag moves both bars by the mouse's step the other way, within
  // their ranges, so the picture follows the mouse.
  bool cPreview_MouseDown(int x, int y, bool ctrl);
  void cPreview_MouseDrag(int x, int y);

  // File > Page Setup: the page settings, made on first use, through
  // PageSetupDialog.  File > Print (nothing without a picture): the print
  // dialog on the same settings and, when confirmed, the whole picture at
  // its own size at the page's top-left corner.
  void _FilePageSetup_Action();
  void _FilePrint_Action();
  // Draws the whole picture at its own size at (0, 0) of one page.
  void PrintTo(QPrinter& printer) const;

  // The platform's dialogs, replaceable (tests): page setup, and print,
  // which returns true when the user confirms.
  std::function<void(QPrinter&)> PageSetupDialog;
  std::function<bool(QPrinter&)> PrintDialog;

  std::shared_ptr<Picture> myPicture;
  std::unique_ptr<QPrinter> myPrinter;
  PreviewCanvas* cPreview = nullptr;
  QScrollBar* sbVertical = nullptr;
  QScrollBar* sbHorizontal = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  friend class PreviewCanvas;
  void Redraw(QWidget& canvas);
  void Event_Resized();
  void pLayout();
  QPrinter& pPrinter();

  int pDownX = 0;
  int pDownY = 0;
};

} // namespace wPreview
