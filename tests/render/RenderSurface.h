#pragma once
// A GL surface for the renderer's pixel tests: the renderer's fixed state is
// set on a new context, and every frame clears to white, sets an orthographic
// projection of one unit per pixel with the origin in the middle, loads the
// identity view matrix and runs the test's drawing.
#include <QImage>
#include <QOpenGLWidget>
#include <QTest>

#include <functional>

#include "render/OpenGLDrawer.h"

namespace rendertest {

class RenderSurface : public QOpenGLWidget {
public:
  RenderSurface() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(0);
    setFormat(format);
  }

  // Paints one frame with `draw` and returns it as the surface shows it.
  QImage Frame(std::function<void()> draw) {
    draw_ = std::move(draw);
    const int before = frames;
    QImage image = grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    draw_ = nullptr;
    if (frames == before) return QImage();
    return image;
  }

  int frames = 0;

protected:
  void initializeGL() override { OpenGLModule::SetFixedState(); }

  void paintGL() override {
    auto& gl = OpenGLModule::CurrentGL();
    const double w = width() * devicePixelRatioF(), h = height() * devicePixelRatioF();
    gl.glClearColor(1, 1, 1, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glOrtho(-w / 2, w / 2, -h / 2, h / 2, -1000, 1000);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    if (draw_) draw_();
    ++frames;
  }

private:
  std::function<void()> draw_;
};

}  // namespace rendertest
