#include "ui/wModelViewOpenGL.h"

#include "platform/FileTypes.h"
#include "platform/MsgBox.h"
#include "platform/qt/Fonts.h"
#include "ui/Menu.h"
#include "ui/AppServices.h"
#include "worksheet/WorkSheet1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <algorithm>

#include <GL/gl.h>

namespace wModelViewOpenGL {

namespace {

// The content area: lays its controls out whenever it is resized.
class Content : public QWidget {
public:
  Content(QWidget* parent, std::function<void()> layout) : QWidget(parent), m_fLayout(std::move(layout)) {}

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (m_fLayout) m_fLayout();
  }

private:
  std::function<void()> m_fLayout;
};

constexpr int kWidth = 624;
constexpr int kHeight = 403;
constexpr int kBand = kHeight - 353;  // the control band below the surface

QPointer<wModelViewOpenGL> g_clWindow;

} // namespace

// ------------------------------------------------------------------ Surface

Surface::Surface(wModelViewOpenGL* owner) : QOpenGLWidget(owner), m_clOwner(owner) {
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setDepthBufferSize(24);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  setFormat(format);
}

void Surface::initializeGL() {
  if (m_clOwner->m_bOpenGLStateWanted) m_clOwner->pApplyOpenGLState();
}

void Surface::paintGL() {
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m_clOwner->Event_Paint();
}

// --------------------------------------------------------- wModelViewOpenGL

wModelViewOpenGL::wModelViewOpenGL() {
  setObjectName(QStringLiteral("wModelViewOpenGL"));
  setWindowTitle(QStringLiteral("ModelView"));
  setMenuBar(Menu::Instance().NewMenuBar(this));

  m_clContent = new Content(this, [this] { pLayout(); });
  m_clContent->setMinimumSize(350, 300);
  // The controls of the band show their text in the system font at the
  // system's text size, in pixels whatever the screen's dpi.
  m_clContent->setFont(platform::FontOfSize(platform::kSystemTextSize));
  setCentralWidget(m_clContent);

  OpenGLSurface1 = new Surface(this);
  OpenGLSurface1->setParent(m_clContent);
  OpenGLSurface1->setObjectName(QStringLiteral("OpenGLSurface1"));

  CrystalSetting = new QComboBox(m_clContent);
  CrystalSetting->setObjectName(QStringLiteral("CrystalSetting"));
  CrystalSetting->addItem(QStringLiteral("c: I (a,b,c)"));
  CrystalSetting->addItem(QStringLiteral("a: II (b,c,a)"));
  CrystalSetting->addItem(QStringLiteral("b: III (c,a,b)"));
  CrystalSetting->setCurrentIndex(0);

  // The content area is 624 by 403; the menu bar comes on top of it.
  resize(kWidth, kHeight + menuBar()->sizeHint().height());
  m_clContent->resize(kWidth, kHeight);
  pLayout();

  m_clWS = std::make_shared<WorkSheet1>();
  m_fiWSPath.clear();
  ModelInit = false;
  Event_Open();
}

wModelViewOpenGL::~wModelViewOpenGL() = default;

void wModelViewOpenGL::pLayout() {
  const int w = m_clContent->width();
  const int h = m_clContent->height();
  OpenGLSurface1->setGeometry(0, 0, w, std::max(0, h - kBand));
  // The band's controls keep their distance from the bottom edge.
  // The pop-up is 86 wide, or as wide as the style needs for its longest row:
  // 86 leave a row 59 pixels between Fusion's frame and arrow, and "b: III
  // (c,a,b)" takes 68 in 12-pixel DejaVu Sans, so the pop-up is 97 wide there.
  CrystalSetting->setGeometry(452, h - (kHeight - 365), std::max(86, CrystalSetting->sizeHint().width()), 20);
}

void wModelViewOpenGL::Event_Open() {
  pInit = true;
  setAcceptDrops(true);  // files of the CIF kind only (dragEnterEvent)
  CrystalSetting->setEnabled(false);
}

void wModelViewOpenGL::Event_Paint() {
  if (pOpened) return;
  pOpened = true;
  emit FirstPainted();
}

void wModelViewOpenGL::OpenGLInit() {
  m_bOpenGLStateWanted = true;
  // The surface's context exists only once it has been shown; until then
  // the state waits for initializeGL.
  if (OpenGLSurface1->context()) {
    OpenGLSurface1->makeCurrent();
    pApplyOpenGLState();
    OpenGLSurface1->doneCurrent();
  }
}

void wModelViewOpenGL::pApplyOpenGLState() {
  glMatrixMode(GL_PROJECTION);
  glMatrixMode(GL_MODELVIEW);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHT0);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat position[4] = {-0.578f, 0.578f, 0.578f, 0.0f};  // directional
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  m_bOpenGLStateSet = true;
}

void wModelViewOpenGL::SetStandAlone(bool flag) {
  m_isStandAlone = flag;
  CrystalSetting->setEnabled(false);
  RefreshControlBox();
}

void wModelViewOpenGL::SetWSfile(const std::filesystem::path& file) {
  m_clWS = std::make_shared<WorkSheet1>();
  if (file.empty()) {
    m_fiWSPath.clear();
    return;
  }
  m_fiWSPath = file;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    m_clWS->LoadFromFile(file);
    m_isStandAlone = false;
  } else {
    MsgBox(std::filesystem::absolute(file, ec).string() +
           " workSheet file not found, change will not be reflected on the worksheet file.");
    m_fiWSPath.clear();
    m_isStandAlone = true;
  }
  CrystalSetting->setEnabled(!m_isStandAlone && m_clWS->m_isCrystal);
  RefreshControlBox();
}

void wModelViewOpenGL::LoadModelWithCIF(const std::filesystem::path& file) {
  LoadRequests.push_back({LoadRequest::Kind::CIF, file});
  if (OnLoadRequest) OnLoadRequest(LoadRequests.back());
  pAfterLoad(file);
}

void wModelViewOpenGL::LoadModelWithWS(const std::filesystem::path& file) {
  LoadRequests.push_back({LoadRequest::Kind::WorkSheet, file});
  if (OnLoadRequest) OnLoadRequest(LoadRequests.back());
  pAfterLoad(file);
}

void wModelViewOpenGL::pAfterLoad(const std::filesystem::path& file) {
  SetTitle(QString::fromStdString(file.filename().string()));
  CrystalSetting->setEnabled(!m_isStandAlone && m_clWS && m_clWS->m_isCrystal);
}

void wModelViewOpenGL::closeEvent(QCloseEvent* event) {
  // Closing the main window ends the program.
  pInit = false;
  if (AppServices* app = AppServices::Instance()) app->Quitting = true;
  event->accept();
  QCoreApplication::quit();
}

std::filesystem::path wModelViewOpenGL::pDroppedCIF(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().first();  // only the first item counts
  if (!url.isLocalFile()) return {};
  const std::string path = url.toLocalFile().toStdString();
  if (!FileTypes1::CIF().Matches(path)) return {};
  return path;
}

void wModelViewOpenGL::dragEnterEvent(QDragEnterEvent* event) {
  if (!pDroppedCIF(event->mimeData()).empty()) event->acceptProposedAction();
  else event->ignore();
}

void wModelViewOpenGL::dragMoveEvent(QDragMoveEvent* event) {
  if (!pDroppedCIF(event->mimeData()).empty()) event->acceptProposedAction();
  else event->ignore();
}

void wModelViewOpenGL::dropEvent(QDropEvent* event) {
  const std::filesystem::path file = pDroppedCIF(event->mimeData());
  if (file.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  if (AppServices* app = AppServices::Instance()) app->OpenDocument(file);
}

wModelViewOpenGL* Instance() {
  if (!g_clWindow) {
    auto* window = new wModelViewOpenGL;
    window->setAttribute(Qt::WA_DeleteOnClose);
    g_clWindow = window;
  }
  return g_clWindow.data();
}

wModelViewOpenGL* Existing() { return g_clWindow.data(); }

} // namespace wModelViewOpenGL
