#pragma once
// Helpers of the window tests: waiting for the event loop, scratch folders,
// small pictures and worksheets on disk, and a stand-in for the application
// object.
#include "platform/Globals.h"
#include "ui/AppServices.h"
#include "worksheet/WorkSheet1.h"

#include <QApplication>
#include <QWidget>
#include <QColor>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace uitest {

namespace fs = std::filesystem;

// Runs the event loop until the condition holds or five seconds have passed.
// The pixels of a frame that are not white.
inline int Drawn(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// A fresh folder, removed when the object goes.
struct Scratch {
  Scratch() {
    static std::atomic<int> counter{0};
    dir = fs::temp_directory_path() /
          ("lumivane-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path File(const std::string& name, const std::string& bytes = "text\n") const {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path Image(const std::string& name, int w, int h, QColor color = Qt::red) const {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    const fs::path p = dir / name;
    EXPECT_TRUE(image.save(QString::fromStdString(p.string()), "PNG"));
    return p;
  }
  // A worksheet written by the worksheet document itself.
  fs::path Worksheet(const std::string& name, bool crystal) const {
    const fs::path saved = mGlobals::gSymmetryFile;
    mGlobals::gSymmetryFile = fs::path(LUMIVANE_SUITE_DIR) / "Resources" / "Symmetry";
    WorkSheet1 ws;
    if (!crystal) {
      ws.m_isCrystal = false;
      ws.m_hasNonCrystal = true;
    }
    const fs::path p = dir / name;
    const bool saved_ok = ws.SaveToFile(p);
    mGlobals::gSymmetryFile = saved;
    EXPECT_TRUE(saved_ok);
    return p;
  }
  fs::path dir;
};

// Records the files handed to the application's open-document entry.
class FakeApp : public AppServices {
public:
  void OpenDocument(const fs::path& item) override { opened.push_back(item); }
  std::vector<fs::path> opened;
};

// The next widget after `w` that Tab moves the focus to.
inline QWidget* NextTabStop(QWidget* w) {
  for (QWidget* next = w->nextInFocusChain(); next != w; next = next->nextInFocusChain())
    if (next->focusPolicy() & Qt::TabFocus) return next;
  return w;
}

// The top-level widgets of class T that are visible.
template <typename T>
std::vector<T*> VisibleWindows() {
  std::vector<T*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found.push_back(t);
  return found;
}

} // namespace uitest
