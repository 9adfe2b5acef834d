// Lumivane: a viewer of crystal-structure models.
#include <QApplication>
#include <QMainWindow>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include "platform/qt/QtMessagePresenter.h"

namespace {
class Surface : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
  void initializeGL() override { initializeOpenGLFunctions(); }
  void paintGL() override {
    glClearColor(1.f, 1.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
};
} // namespace

int main(int argc, char** argv) {
  QSurfaceFormat format;
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Lumivane");
  platform::InstallQtMessagePresenter();
  QMainWindow window;
  window.setCentralWidget(new Surface);
  window.resize(800, 660);
  window.show();
  return app.exec();
}
