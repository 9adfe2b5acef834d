// The driver's own rate for the program's triangles: a bare GLX program,
// without Qt, that draws the sphere meshes of a CIF file as the program
// would show them (the same spheres, the same mesh resolution for their
// count, the same vertex formats, fixed-function state and surface size) in
// one indexed draw from GL buffers, turning the model a little every frame
// as a drag does, and prints the frames per second.
//
//   bench_render_bare_gl <file.cif> [seconds=5] [width=624] [height=353]
//
// Output: one line "spheres N triangles T first-frame-ms F fps R upload-ms U"
// (the first frame after the upload into GL buffers, which takes U).
// X11 names a type Atom, as the crystal model does: X's is renamed here.
#define Atom X11Atom
#include <X11/Xlib.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GL/glx.h>
#undef Atom

#include "crystal/mAtom.h"
#include "platform/Memory.h"
#include "render/SphereMesh.h"
#include "scene/ModelOpenGL.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from a to b on the steady clock, so wall-clock changes during a run do not show in
// the timings.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The program's first-display resolutions by sphere count.
OpenGLModule::MeshShape ShapeFor(std::int64_t count) {
  // The upper bounds are exclusive: 50,000 spheres already take {12, 6}, and 120,000 pass the
  // first two tests and take {8, 4}.
  if (count < 50000) return {20, 10};
  if (count < 100000) return {12, 6};
  if (count < 200000) return {8, 4};
  if (count < 400000) return {6, 3};
  return {4, 2};
}

// Looks up a GL function by name and casts it to the pointer type F; the buffer-object calls below
// are reached this way, through glext.h's PFNGL...PROC types.
template <class F>
F Proc(const char* name) {
  return reinterpret_cast<F>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file.cif> [seconds] [width] [height]\n", argv[0]);
    return 2;
  }
  platform::KeepHeapForDrawing();
  const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
  const int width = argc > 3 ? std::atoi(argv[3]) : 624, height = argc > 4 ? std::atoi(argv[4]) : 353;

  mAtom::InitAtom();
  ModelOpenGL scene;
  // A load failure ends the run with status 1 before any window is opened.
  if (!scene.InitializeWithCIF(nullptr, argv[1], true)) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  const GroupElem3D& spheres = *scene.HQAtoms;
  // The mesh resolution follows the list's full size, while the printed sphere and triangle counts
  // use its visible size.
  const OpenGLModule::MeshShape shape = ShapeFor(spheres.GetSize());
  OpenGLModule::SphereMesh mesh;
  OpenGLModule::BuildSphereMesh(shape.nH, shape.nV, spheres, mesh);
  // Bounding box of the sphere centres; the ±1e300 starts let the first sphere set both ends of
  // each axis.
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::int64_t i = 0; i < spheres.GetSize(); ++i) {
    const Vector p = spheres.GetElem(i)->Position();
    const double c[3] = {p.X(), p.Y(), p.Z()};
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
  }
  double centre[3], radius = 1.0;
  for (int a = 0; a < 3; ++a) centre[a] = (lo[a] + hi[a]) / 2;
  // Half the box diagonal, at least 1: a 40 × 40 × 40 box has a diagonal of about 69.3, so radius
  // ≈ 34.6.
  radius = std::max(1.0, std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                   (hi[2] - lo[2]) * (hi[2] - lo[2])) / 2);

  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 1;
  // Double-buffered RGBA with 8 bits per channel and a 24-bit depth buffer.
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                      GLX_DEPTH_SIZE, 24, None};
  XVisualInfo* visual = glXChooseVisual(d, DefaultScreen(d), attributes);
  if (visual == nullptr) return 1;
  XSetWindowAttributes wa{};
  wa.colormap = XCreateColormap(d, RootWindow(d, visual->screen), visual->visual, AllocNone);
  wa.event_mask = StructureNotifyMask | ExposureMask;
  const Window w = XCreateWindow(d, RootWindow(d, visual->screen), 0, 0, unsigned(width), unsigned(height), 0,
                                 visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &wa);
  XStoreName(d, w, "bare GL");
  XMapWindow(d, w);
  // The window asked for StructureNotify events, so MapNotify arrives once it is mapped; drawing
  // starts only after that.
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify) break;
  }
  GLXContext context = glXCreateContext(d, visual, nullptr, True);
  glXMakeCurrent(d, w, context);

  auto genBuffers = Proc<PFNGLGENBUFFERSPROC>("glGenBuffers");
  auto bindBuffer = Proc<PFNGLBINDBUFFERPROC>("glBindBuffer");
  auto bufferData = Proc<PFNGLBUFFERDATAPROC>("glBufferData");
  auto bufferSubData = Proc<PFNGLBUFFERSUBDATAPROC>("glBufferSubData");

  // The program's fixed state.
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  // A w of 0 makes LIGHT0 a directional light.
  const GLfloat direction[] = {-0.578f, 0.578f, 0.578f, 0.0f};
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  // Clockwise triangles count as front faces, and back faces are culled.
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  // The upload time ends with glFinish, so it includes GL finishing the transfer, not just queuing
  // it.
  const auto uploadStart = Clock::now();
  const OpenGLModule::SphereMeshView v = mesh.View();
  const std::size_t vb = v.vertices.size_bytes(), nb = v.normals.size_bytes(), cb = v.colours.size_bytes();
  GLuint buffers[2];
  genBuffers(2, buffers);
  bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  // One array buffer holds three arrays back to back: vertices at 0, normals at vb, colours at vb
  // + nb. It is allocated empty, then filled in three parts.
  bufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb + nb + cb), nullptr, GL_STATIC_DRAW);
  bufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), v.vertices.data());
  bufferSubData(GL_ARRAY_BUFFER, GLintptr(vb), GLsizeiptr(nb), v.normals.data());
  bufferSubData(GL_ARRAY_BUFFER, GLintptr(vb + nb), GLsizeiptr(cb), v.colours.data());
  bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(v.indices.size_bytes()), v.indices.data(), GL_STATIC_DRAW);
  const auto indexCount = static_cast<GLsizei>(v.indices.size());
  glFinish();
  const double upload = Ms(uploadStart, Clock::now());
  // The pointers below are offsets into the bound buffers, not into the mesh's memory, so the mesh
  // can be released once the data is in GL.
  mesh.Release();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  // Normals are three shorts in an 8-byte stride. GL_NORMALIZE, enabled above, rescales them after
  // the rotation.
  glNormalPointer(GL_SHORT, 8, reinterpret_cast<const void*>(vb));
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const void*>(vb + nb));

  // This distance makes the bounding sphere fill the 15° half-angle of the 30° field of view: a
  // radius of 34.6 gives about 129.3.
  const double distance = radius / std::tan(15.0 * M_PI / 180.0);
  auto frame = [&](double angle) {
    glViewport(0, 0, width, height);
    glClearColor(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near and far planes sit 2 × radius either side of the centre; the near plane is kept at
    // least 0.01 so it stays positive.
    gluPerspective(30.0, double(width) / height, std::max(0.01, distance - 2 * radius), distance + 2 * radius);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, 0, -distance);
    // The model is centred first, then turned `angle` degrees about the axis (0.3, 1, 0), then
    // moved back by `distance`.
    glRotated(angle, 0.3, 1, 0);
    glTranslated(-centre[0], -centre[1], -centre[2]);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glXSwapBuffers(d, w);
  };

  const auto start = Clock::now();
  // The first frame is timed on its own, with glFinish, before the steady loop begins.
  frame(0);
  glFinish();
  const double first = Ms(start, Clock::now());
  int frames = 0;
  const auto loop = Clock::now();
  double elapsed = 0;
  while (elapsed < seconds * 1000.0) {
    // Each frame turns 2° further, so frame 180 completes one full turn; glFinish makes every
    // frame count only once it is drawn.
    frame(++frames * 2.0);
    glFinish();
    elapsed = Ms(loop, Clock::now());
  }
  // fps is frames over elapsed seconds: for example, 600 frames in 5,000 ms give 120.00.
  std::printf("spheres %lld triangles %lld first-frame-ms %.1f fps %.2f upload-ms %.1f\n",
              static_cast<long long>(spheres.GetVisibleSize()),
              static_cast<long long>(spheres.GetVisibleSize() * shape.TriangleCount()), first,
              frames / (elapsed / 1000.0), upload);
  // The context is released from the window before it is destroyed.
  glXMakeCurrent(d, None, nullptr);
  glXDestroyContext(d, context);
  XCloseDisplay(d);
  return 0;
}
