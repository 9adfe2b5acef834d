// Frame time of 100,000 spheres at 12 by 6 (12 million triangles) on an
// 800 x 600 framebuffer, three ways in one run:
//   Direct       one glDrawElements over the client-side arrays, every frame;
//   Cached       the renderer's DrawAllObjects with its caches valid (the
//                sphere snapshot in buffer objects);
//   DisplayList  the same direct draw compiled once into a display list and
//                replayed.
// Each frame is cleared, drawn and finished (glFinish).  The ratios to the
// direct draw are printed at the end.  Needs a display: Xvfb with Mesa will
// do (QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1).
#include "platform/Memory.h"
#include "RenderScene.h"
#include "render/OpenGLRender.h"

#include <GL/glu.h>
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace OpenGLModule;

constexpr std::int64_t kSpheres = 100000;
constexpr MeshShape kShape{12, 6};
constexpr GLuint kReplayList = 100;

struct Scene {
  QOffscreenSurface surface;
  QOpenGLContext context;
  std::unique_ptr<QOpenGLFramebufferObject> target;
  GroupElem3D spheres;
  SphereMesh mesh;
  OpenGLRender renderer;
  bool ready = false;

  Scene() {
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    surface.setFormat(format);
    surface.create();
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&surface)) return;
    target = std::make_unique<QOpenGLFramebufferObject>(800, 600, QOpenGLFramebufferObject::Depth);
    target->bind();
    SetFixedState();
    FillLattice(spheres, kSpheres);
    if (PrepareDrawDataByThread(nullptr, kShape.nH, kShape.nV, spheres, mesh)) return;
    ready = true;
  }

  // Clears, sets the camera, draws and waits for the frame.
  template <class Draw>
  void Frame(Draw&& draw) {
    GLFunctions& gl = CurrentGL();
    gl.glViewport(0, 0, 800, 600);
    gl.glClearColor(1, 1, 1, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gluPerspective(30.0, 800.0 / 600.0, 1.0, 500.0);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glTranslatef(0, 0, -110);
    gl.glRotatef(20, 1, 0, 0);
    gl.glRotatef(30, 0, 1, 0);
    draw(gl);
    gl.glFinish();
  }

  void DrawDirect(GLFunctions& gl) const {
    const GLenum arrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY};
    for (GLenum a : arrays) gl.glEnableClientState(a);
    gl.glVertexPointer(3, GL_FLOAT, 0, mesh.sVert.span().data());
    gl.glNormalPointer(GL_SHORT, static_cast<GLsizei>(kNormalValues * sizeof(std::int16_t)), mesh.sNormal.span().data());
    gl.glColorPointer(static_cast<GLint>(kColourValues), GL_UNSIGNED_BYTE, 0, mesh.sColor.span().data());
    gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.sIndex.size()), GL_UNSIGNED_INT,
                      mesh.sIndex.span().data());
    for (GLenum a : arrays) gl.glDisableClientState(a);
  }
};

// Made by main after the application object and destroyed before it.
std::unique_ptr<Scene> gScene;

Scene& TheScene() { return *gScene; }

std::map<std::string, double> gMillisecondsPerFrame;

template <class Draw>
void Measure(benchmark::State& state, const char* name, Draw&& draw) {
  Scene& scene = TheScene();
  if (!scene.ready) {
    state.SkipWithError("no OpenGL context or no draw data");
    return;
  }
  double total = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    scene.Frame(draw);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  gMillisecondsPerFrame[name] = total / double(frames);
  state.counters["triangles"] = double(kSpheres * kShape.TriangleCount());
}

void BM_Direct(benchmark::State& state) {
  Measure(state, "Direct", [](GLFunctions& gl) { TheScene().DrawDirect(gl); });
}

void BM_Cached(benchmark::State& state) {
  Scene& scene = TheScene();
  if (scene.ready)  // the one frame that makes the caches
    scene.Frame([&](GLFunctions&) {
      scene.renderer.DrawAllObjects(scene.mesh.View(), kSpheres, kShape.TriangleCount(), false, false);
    });
  Measure(state, "Cached", [&](GLFunctions&) {
    scene.renderer.DrawAllObjects(scene.mesh.View(), kSpheres, kShape.TriangleCount(), true, true);
  });
}

void BM_DisplayList(benchmark::State& state) {
  Scene& scene = TheScene();
  if (scene.ready) {
    const auto start = std::chrono::steady_clock::now();
    GLFunctions& gl = CurrentGL();
    gl.glNewList(kReplayList, GL_COMPILE);
    scene.DrawDirect(gl);
    gl.glEndList();
    gl.glFinish();
    state.counters["compile_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  Measure(state, "DisplayList", [](GLFunctions& gl) { gl.glCallList(kReplayList); });
}

BENCHMARK(BM_Direct)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cached)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayList)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  platform::KeepHeapForDrawing();  // as the program does
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  gScene = std::make_unique<Scene>();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gScene.reset();
  const auto direct = gMillisecondsPerFrame.find("Direct");
  if (direct != gMillisecondsPerFrame.end()) {
    for (const auto& [name, ms] : gMillisecondsPerFrame)
      std::printf("%-12s %9.1f ms per frame, %.3f x the direct draw\n", name.c_str(), ms, ms / direct->second);
  }
  return 0;
}
