// The capture of the surface: the row conversion of the read-back, and the
// capture of a real frame.
#include "render/OpenGLRender.h"
#include "render/SurfaceCapture.h"

#include "RenderSurface.h"
#include "RenderTestSupport.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace OpenGLModule;

TEST(CaptureRows, BufferSizeHoldsThePaddingOfEveryRow) {
  EXPECT_EQ(CaptureBufferSize(4, 3), 36u);  // no padding
  EXPECT_EQ(CaptureBufferSize(5, 2), 32u);
  EXPECT_EQ(CaptureBufferSize(6, 1), 20u);
  EXPECT_EQ(CaptureBufferSize(7, 2), 48u);
  EXPECT_EQ(CaptureBufferSize(0, 5), 0u);
}

TEST(CaptureRows, BottomRowFirstBgrBecomesAnUprightPicture) {
  for (int w : {4, 5, 6, 7, 8, 13}) {
    SCOPED_TRACE("width " + std::to_string(w));
    const int h = 3, stride = 3 * w + w % 4;
    ASSERT_EQ(stride % 4, 0);
    // Surface pixel (x, row from the bottom) has blue x, green row, red 200;
    // padding bytes are 0xEE.
    std::vector<std::uint8_t> rows(CaptureBufferSize(w, h), 0xEE);
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &rows[static_cast<std::size_t>(row * stride + 3 * x)];
        p[0] = std::uint8_t(x);
        p[1] = std::uint8_t(row);
        p[2] = 200;
      }
    const QImage picture = PictureFromBottomUpBGR(rows, w, h);
    ASSERT_EQ(picture.size(), QSize(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(picture.pixel(x, y), qRgb(200, h - 1 - y, x)) << x << "," << y;
  }
}

TEST(CaptureRows, AShortBufferIsRefused) {
  std::vector<std::uint8_t> rows(31);
  EXPECT_THROW(PictureFromBottomUpBGR(rows, 5, 2), OutOfBoundsException);
}

TEST(CaptureSurface, TheCaptureIsUprightAndShowsTheLastFrame) {
  rendertest::RenderSurface surface;
  surface.resize(203, 150);  // a width with padding after every row
  surface.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));

  OpenGLRender renderer;
  GroupElem3D spheres;
  rendertest::FillSpheres(spheres, {{0, 40, 0, 25, 0xFF0000}});
  SphereMesh mesh;
  ASSERT_FALSE(PrepareDrawDataByThread(nullptr, 20, 10, spheres, mesh));
  const QImage shown = surface.Frame([&] { renderer.DrawAllObjects(mesh.View(), 1, 360, false, false); });
  ASSERT_FALSE(shown.isNull());

  const std::shared_ptr<Picture> picture = GetPictureFromOpenGLSurface(surface);
  ASSERT_NE(picture, nullptr);
  const QImage& image = picture->Image;
  ASSERT_EQ(image.size(), QSize(203, 150));
  // The sphere's centre is 40 px above the middle: row 75 - 40.
  const QRgb upper = image.pixel(101, 35);
  EXPECT_GT(qRed(upper), 200);
  EXPECT_LT(qGreen(upper), 30);
  EXPECT_EQ(image.pixel(101, 115), qRgb(255, 255, 255));
  EXPECT_EQ(image, shown);
  surface.makeCurrent();  // the renderer frees its buffers in its context
}

}  // namespace
