// OpenGL smoke test: a compatibility-profile QOpenGLWidget clears to white
// and draws one lit red sphere with the fixed-function pipeline and
// gluPerspective; the framebuffer is read back and checked pixel by pixel.
#include <QColor>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QTest>

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

class SphereWidget : public QOpenGLWidget {
public:
  // The format is set before the widget is shown, so the context is created with these settings.
  // The 24-bit depth buffer backs the depth test that initializeGL enables.
  SphereWidget() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    setFormat(format);
  }

  bool initialised = false;
  bool painted = false;
  bool compatibility = false;
  bool hasFixedFunctions = false;
  GLenum glError = GL_NO_ERROR;
  QString renderer;

protected:
  void initializeGL() override {
    initialised = true;
    QOpenGLContext* ctx = context();
    // Any profile other than core counts here, so a context that reports no profile also passes
    // the compatibility check.
    compatibility = ctx->format().profile() != QSurfaceFormat::CoreProfile;
    gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(ctx);
    // If the 1.1 functions are missing or fail to initialise, hasFixedFunctions stays false.
    // resizeGL and paintGL then return at once and painted stays false, which the test reports.
    if (gl_ == nullptr) return;
    hasFixedFunctions = gl_->initializeOpenGLFunctions();
    if (!hasFixedFunctions) return;
    renderer = QString::fromLatin1(
        reinterpret_cast<const char*>(gl_->glGetString(GL_RENDERER)));

    gl_->glShadeModel(GL_SMOOTH);
    gl_->glEnable(GL_DEPTH_TEST);
    gl_->glDepthFunc(GL_LEQUAL);
    gl_->glClearDepth(1.0);
    // One directional light from the upper left front, with a grey ambient part.
    const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat diffuse[] = {0.7f, 0.7f, 0.7f, 1.0f};
    // A w of 0 makes this a direction rather than a point. It is transformed by the modelview
    // matrix current at this call.
    const GLfloat direction[] = {-1.0f, 1.0f, 1.0f, 0.0f};
    gl_->glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    gl_->glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    gl_->glLightfv(GL_LIGHT0, GL_POSITION, direction);
    gl_->glEnable(GL_LIGHT0);
    // With colour material on, the glColor3f in paintGL sets both the ambient and the diffuse
    // colour, so the sphere comes out red.
    gl_->glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    gl_->glEnable(GL_COLOR_MATERIAL);
    gl_->glEnable(GL_LIGHTING);
    gl_->glEnable(GL_NORMALIZE);
  }

  void resizeGL(int w, int h) override {
    if (!hasFixedFunctions) return;
    gl_->glViewport(0, 0, w, h);
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glLoadIdentity();
    // The aspect ratio falls back to 1 when h is 0. For 320x240 it is 1.333 with a 30 degree
    // vertical field. The near and far planes at 1 and 100 enclose the sphere at z = -10.
    gluPerspective(30.0, h > 0 ? double(w) / double(h) : 1.0, 1.0, 100.0);
    gl_->glMatrixMode(GL_MODELVIEW);
  }

  void paintGL() override {
    if (!hasFixedFunctions) return;
    gl_->glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glLoadIdentity();
    gl_->glTranslatef(0.0f, 0.0f, -10.0f);
    gl_->glColor3f(1.0f, 0.0f, 0.0f);
    DrawSphere(1.5f, 48, 24);
    // The error is read once, after the sphere is drawn, so it covers every call since the last
    // read.
    glError = gl_->glGetError();
    painted = true;
  }

private:
  // A UV sphere in quad strips, normals pointing outwards.
  void DrawSphere(float radius, int slices, int stacks) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < stacks; ++i) {
      // Latitude runs from -pi/2 to pi/2. With 24 stacks, stack 0 spans -pi/2 up to -pi/2 + pi/24.
      const double t0 = pi * i / stacks - pi / 2;
      const double t1 = pi * (i + 1) / stacks - pi / 2;
      gl_->glBegin(GL_QUAD_STRIP);
      // j reaches slices inclusive, so p = 2 pi repeats p = 0 and closes the seam of each strip.
      for (int j = 0; j <= slices; ++j) {
        const double p = 2 * pi * j / slices;
        // Emitting t1 before t0 at each column fixes the strip's winding.
        for (double t : {t1, t0}) {
          // On the unit sphere the outward normal equals the point itself, so the vertex is just
          // radius times the normal.
          const float nx = float(std::cos(t) * std::cos(p));
          const float ny = float(std::sin(t));
          const float nz = float(std::cos(t) * std::sin(p));
          gl_->glNormal3f(nx, ny, nz);
          gl_->glVertex3f(radius * nx, radius * ny, radius * nz);
        }
      }
      gl_->glEnd();
    }
  }

  QOpenGLFunctions_1_1* gl_ = nullptr;
};

// The sum ranges from 0 for black to 765 for white.
double Brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

TEST(GLSmoke, CompatibilityContextDrawsLitRedSphere) {
  SphereWidget widget;
  widget.resize(320, 240);
  widget.show();
  // Waiting for exposure lets initializeGL and resizeGL run before the grab, which then triggers
  // paintGL.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

  // Format_RGB32 makes pixel() return 0xffRRGGBB, so the checks below can mask off alpha.
  const QImage image = widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(widget.initialised);
  ASSERT_TRUE(widget.isValid());
  EXPECT_TRUE(widget.compatibility);
  ASSERT_TRUE(widget.hasFixedFunctions) << "no OpenGL 1.1 functions in the context";
  ASSERT_TRUE(widget.painted);
  EXPECT_EQ(widget.glError, GLenum(GL_NO_ERROR));
  ASSERT_FALSE(image.isNull());
  ASSERT_GE(image.width(), 320);
  ASSERT_GE(image.height(), 240);
  std::printf("OpenGL renderer: %s\n", qPrintable(widget.renderer));

  const int w = image.width(), h = image.height();
  // The corners are the clear colour.
  for (QPoint p : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)}) {
    EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0xFFFFFFu) << "corner " << p.x() << "," << p.y();
  }

  // The centre is clearly red.
  const QRgb centre = image.pixel(w / 2, h / 2);
  EXPECT_GT(qRed(centre), 120) << std::hex << centre;
  EXPECT_LT(qGreen(centre), 40) << std::hex << centre;
  EXPECT_LT(qBlue(centre), 40) << std::hex << centre;

  // The sphere (half-height about 1.5 / (10 tan 15 deg) = 0.56 of the view) is
  // lit from the upper left: along the diagonal from upper left to lower right
  // it grows darker, and every sampled point inside it stays red.
  const double r = 0.30 * h;
  double previous = 1e9;
  for (int k = -2; k <= 2; ++k) {
    // k = -2 is upper left, since image y grows downward. k = ±2 offsets 72 x 2 / 2.5 / 1.414 ≈ 41
    // px on each axis, about 58 px from the centre, which is inside the sphere.
    const int x = int(w / 2 + k * r / 2.5 / std::sqrt(2.0));
    const int y = int(h / 2 + k * r / 2.5 / std::sqrt(2.0));
    const QRgb c = image.pixel(x, y);
    EXPECT_GT(qRed(c), qGreen(c) + 30) << "at " << x << "," << y;
    EXPECT_LT(qGreen(c), 60);
    const double b = Brightness(c);
    // Brightness must fall strictly at every step, and the first step always passes against 1e9.
    EXPECT_LT(b, previous) << "no brightness gradient at " << x << "," << y;
    previous = b;
  }
  // These samples lie at the same ±41 px diagonal offsets as k = ±2 above.
  const double bright = Brightness(image.pixel(int(w / 2 - r / std::sqrt(2.0) / 1.25),
                                               int(h / 2 - r / std::sqrt(2.0) / 1.25)));
  const double dark = Brightness(image.pixel(int(w / 2 + r / std::sqrt(2.0) / 1.25),
                                             int(h / 2 + r / std::sqrt(2.0) / 1.25)));
  EXPECT_GT(bright - dark, 80.0);
}

} // namespace
