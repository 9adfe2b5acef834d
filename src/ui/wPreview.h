#pragma once
// The picture preview window: one picture file at its own size in a
// resizable window, with scroll bars for the rest of a larger picture.  The
// application opens a new one for every file it is handed that is not a
// model file; any number may be open, and each deletes itself when closed.
#include "platform/qt/Picture.h"

#include <QWidget>

#include <memory>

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

private:
  wPreview* m_clOwner;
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

  std::shared_ptr<Picture> myPicture;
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
};

} // namespace wPreview
