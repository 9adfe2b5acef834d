// Lumivane: a viewer of crystal-structure models.
#include "app/App.h"

#include <QSurfaceFormat>

#include <exception>

int main(int argc, char** argv) {
  // Fixed-function OpenGL: a compatibility-profile context for every surface.
  QSurfaceFormat format;
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  QSurfaceFormat::setDefaultFormat(format);

  // The last resort for an exception that nothing else catches.
  std::set_terminate(&App::Terminate);

  App::BeforeApplication();
  App app(argc, argv);
  return app.Run();
}
