#pragma once
// What the windows use of the application object: its mouse cursors, its
// quitting flag and its open-document entry.  The application object
// (src/app/App.h) is the one implementation; it registers itself while it
// exists.  Tests of the windows may register one of their own.
#include <QCursor>

#include <filesystem>

class AppServices {
public:
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  // The registered application object, or nullptr when there is none.
  static AppServices* Instance();

  // Opens a file handed to the program: a model file goes to the model-view
  // window, any other file to a picture preview; a missing file or a folder
  // is ignored.
  virtual void OpenDocument(const std::filesystem::path& item) = 0;

  // The cursors of the 3-D view's mouse modes (set at start-up).
  QCursor gCursMove;
  QCursor gCursRotate;
  QCursor gCursRotateZ;
  QCursor gCursScale;
  // The program is quitting: goes from false to true once.  While it is
  // false, closing the settings window or the display-range dialog only
  // hides it.
  bool Quitting = false;

protected:
  // Registers this object (replacing any earlier one) ...
  AppServices();
  // ... and unregisters it when it is the registered one.
  virtual ~AppServices();
};
