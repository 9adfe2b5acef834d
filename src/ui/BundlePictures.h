#pragma once
// The pictures that ship with the program: the four cursor icons of the 3-D
// view and the suite's logo.  Each accessor reads its file from the bundle's
// resources folder on first use and keeps the picture for the rest of the
// run: every call returns the same object, so a change made through one
// reference (the cursor preparation makes the icons transparent) is seen by
// all.  A picture that cannot be read gives nullptr, and the next call tries
// the file again.  Main thread only.
#include "platform/qt/Picture.h"

#include <QCursor>
#include <QString>

#include <memory>

// The bundle's resources folder: the Qt resources compiled into the program.
QString BundleResourcesFolder();

// One cached picture: a file name in a resources folder and the picture read
// from it, empty until the file could be read.
class PictureSlot {
public:
  explicit PictureSlot(QString fileName) : m_sFileName(std::move(fileName)) {}
  // The cached picture, or the file read now from the folder when nothing is
  // cached yet; nullptr when there is no folder or the file cannot be read.
  std::shared_ptr<Picture> Get(const QString& folder);

private:
  QString m_sFileName;
  std::shared_ptr<Picture> m_clPicture;
};

std::shared_ptr<Picture> IconMove();     // "IconMove.bmp"
std::shared_ptr<Picture> IconRotate();   // "IconRotate.bmp"
std::shared_ptr<Picture> iconRotateZ();  // "iconRotateZ.bmp"
std::shared_ptr<Picture> IconScale();    // "IconScale.bmp"
std::shared_ptr<Picture> LOGOPelmora();  // "LOGOPelmora.bmp"

// Gives the black strokes of a 16 by 16 cursor picture a near-white rim:
// every pure white pixel next to (or on) a pure black pixel among columns and
// rows 1 to 14 becomes RGB (254, 254, 254); then the picture's transparency
// mode becomes 1, so that the remaining pure white is transparent.  The
// picture is changed in place.  A missing picture (nullptr) is left alone.
void InitIconPicture(Picture* picture);

// A mouse cursor made from the picture as drawn (its transparency applied)
// with the given hot spot; the standard arrow cursor when the picture is
// missing, so the program goes on without its own cursor.
QCursor CursorFromPicture(const Picture* picture, int hotX, int hotY);
