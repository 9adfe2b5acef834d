#include "ui/wModelViewOpenGL.h"

#include "crystal/mAtom.h"
#include "platform/FileTypes.h"
#include "platform/Memory.h"
#include "platform/MsgBox.h"
#include "platform/StepFailure.h"
#include "platform/TimingLog.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/ProgressSheet.h"
#include "render/SurfaceCapture.h"
#include "ui/AppServices.h"
#include "ui/BundlePictures.h"
#include "ui/Menu.h"
#include "ui/wBrowser.h"
#include "ui/wConfig.h"
#include "ui/wSymmetry.h"
#include "util/FileHelpers.h"
#include "util/qt/ExportPicture.h"
#include "worksheet/WorkSheet1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QUrl>

#include <algorithm>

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
constexpr int kSurfaceHeight = 353;

QPointer<wModelViewOpenGL> g_clWindow;

// A control of the band, at its design place in the 624 x 403 content; the
// layout keeps its distance from the bottom edge.
void PlaceInBand(QWidget* w, int left, int top, int width, int height, int contentHeight) {
  w->setGeometry(left, contentHeight - (kHeight - top), width, height);
}

// The atoms the atom list shows of a model: the imported ones, or those the
// symmetry operations expanded them to.
const std::vector<Atom>& BrowserAtoms(const ModelOpenGL& model, bool original) {
  return original ? model.OriginalAtoms : model.Atoms;
}

// Fills a list window by `fill`.  Memory that runs out leaves the list as
// it was, hidden, since it does not list the shown model, and the user is
// told `message`; any other error passes on.
template <class Fill>
void FillList(QWidget& list, Fill&& fill, const char* message) {
  try {
    fill();
    return;
  } catch (...) {
    if (!platform::IsOutOfMemory(std::current_exception())) throw;
  }
  list.hide();
  MsgBox(message);
}

} // namespace

// ------------------------------------------------------------------ Renderer

// The renderer as the view logic sees it.
class wModelViewOpenGL::RendererLink : public view::ViewRenderer {
public:
  explicit RendererLink(wModelViewOpenGL& w) : m_w(w) {}

  OpenGLModule::OpenGLRender& R() { return *m_w.m_clRender; }
  const OpenGLModule::OpenGLRender& R() const { return *m_w.m_clRender; }

  void Clear() override { R().Reset(); }
  void Append(const GroupElem3D& spheres) override { R().Append(spheres); }
  void AppendGrid(const GroupGrid3D& grid) override { R().AppendGrid(grid); }
  void SetGridPlane(const GridPlaneBlock& faces) override { R().Append(faces); }
  const GridPlaneBlock& GridPlane() const override { return R().GridPlane; }
  const GroupElem3D& Objects() const override { return R().mObjects; }
  GroupGrid3D& Grids() override { return R().mGrids; }
  MatrixBlock& ModelViewMatrix() override { return R().m_clDrawer.pModelViewMatrix; }
  float Scale() const override { return R().Scale; }
  void SetScale(float scale) override { R().Scale = scale; }
  double SetPerspective(double size, double halfAngle, double width, double height) override {
    return R().SetPerspective(size, halfAngle, width, height);
  }
  bool PrepareDrawData(int nH, int nV, const GroupElem3D& spheres) override {
    // Built beside the drawn meshes, which frames go on using until the new
    // ones are complete.
    if (R().PrepareDrawData(platform::AsWindow(&m_w), nH, nV, spheres)) return true;
    m_w.nVisibleAtom = spheres.GetVisibleSize();
    m_w.nFace = OpenGLModule::MeshShape{nH, nV}.TriangleCount();
    if (platform::TimingLogOn()) platform::TimingMark("spheres " + std::to_string(m_w.nVisibleAtom));
    return false;
  }

private:
  wModelViewOpenGL& m_w;
};

// ------------------------------------------------------------------ Buttons

BandButton::BandButton(int index, QWidget* parent) : QPushButton(parent), Index(index) {
  setFocusPolicy(Qt::NoFocus);
  setEnabled(false);
}

// ------------------------------------------------------------------ Surface

QSurfaceFormat Surface::Format() {
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setDepthBufferSize(24);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  return format;
}

Surface::Surface(wModelViewOpenGL* owner) : QOpenGLWidget(owner), m_clOwner(owner) {
  setFormat(Format());
  setMouseTracking(true);
  // The measured program logs every frame that reaches the screen.
  if (platform::TimingLogOn())
    connect(this, &QOpenGLWidget::frameSwapped, this,
            [this] { platform::TimingMark(m_bModelFrame ? "frame model" : "frame"); });
}

bool Surface::HasContext() const { return context() != nullptr && context()->isValid(); }

void Surface::initializeGL() {
  // A surface without a usable context sets nothing and draws nothing.
  if (!HasContext()) return;
  // A new context: the fixed state again, and every cached list anew.
  m_clOwner->pInitializeContext();
}

void Surface::paintGL() {
  if (!HasContext() || !m_clOwner->m_bOpenGLStateSet) return;
  m_bModelFrame = !m_clOwner->OpenGLSurface1_Render(*this);
  m_clOwner->Event_Paint();
}

void Surface::mousePressEvent(QMouseEvent* event) {
  // The left button drags; the others do nothing.
  if (event->button() != Qt::LeftButton) return;
  m_clOwner->m_pressModifiers = event->modifiers();
  const QPoint p = event->position().toPoint();
  m_bPressed = m_clOwner->OpenGLSurface1_MouseDown(p.x(), p.y());
}

void Surface::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (m_bPressed) m_clOwner->OpenGLSurface1_MouseDrag(p.x(), p.y());
  else m_clOwner->OpenGLSurface1_MouseMove(p.x(), p.y());
}

void Surface::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_bPressed) return;
  m_bPressed = false;
  const QPoint p = event->position().toPoint();
  m_clOwner->OpenGLSurface1_MouseUp(p.x(), p.y());
}

void Surface::leaveEvent(QEvent* event) {
  QOpenGLWidget::leaveEvent(event);
  m_clOwner->OpenGLSurface1_MouseExit();
}

// --------------------------------------------------------- wModelViewOpenGL

wModelViewOpenGL::wModelViewOpenGL()
    : m_clRender(std::make_unique<OpenGLModule::OpenGLRender>()),
      m_clRendererLink(std::make_unique<RendererLink>(*this)),
      m_view(*this, *m_clRendererLink, *this) {
  setObjectName(QStringLiteral("wModelViewOpenGL"));
  setWindowTitle(QStringLiteral("ModelView"));
  setMenuBar(Menu::Instance().NewMenuBar(this));

  m_clContent = new Content(this, [this] { pLayout(); });
  m_clContent->setMaximumSize(32000, 32000);
  // The controls of the band show their text in the system font at the
  // system's text size, in pixels whatever the screen's dpi.
  m_clContent->setFont(platform::FontOfSize(platform::kSystemTextSize));
  setCentralWidget(m_clContent);
  pCreateControls();
  // At least 350 by 300; Close may be cut at small widths, File > Close and
  // the window's close box remain.
  m_clContent->setMinimumSize(350, 300);

  // The content area is 624 by 403; the menu bar comes on top of it.
  resize(kWidth, kHeight + menuBar()->sizeHint().height());
  m_clContent->resize(kWidth, kHeight);
  pLayout();
  AddMenuHandlers();

  // The view starts with a new, empty worksheet document, no worksheet file
  // and drawing off.
  CrystalSetting_Open();
  Event_Open();
}

void wModelViewOpenGL::Event_Open() {
  // Busy until the first view is set up, files of the CIF kind accepted,
  // the pop-up disabled.
  m_view.pInit = true;
  setAcceptDrops(true);
  CrystalSetting->setEnabled(false);
}

wModelViewOpenGL::~wModelViewOpenGL() {
  // The drawer frees its GL objects in the surface's context.
  if (OpenGLSurface1->HasContext()) OpenGLSurface1->makeCurrent();
  m_clRender.reset();
}

void wModelViewOpenGL::pCreateControls() {
  QWidget* c = m_clContent;
  const char* axes[3] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    bbDirection[i] = new BandButton(i, c);
    bbDirection[i]->setObjectName(QStringLiteral("bbDirection%1").arg(i));
    bbDirection[i]->setText(QString::fromLatin1(axes[i]));
    bbDirection[i]->setFont(platform::FontOfSize(12));
    connect(bbDirection[i], &QPushButton::clicked, this, [this, i] { bbDirection_Action(*bbDirection[i]); });
  }

  sSlider = new QSlider(Qt::Horizontal, c);
  sSlider->setObjectName(QStringLiteral("sSlider"));
  sSlider->setRange(0, view::ViewState::kSliderMaximum);
  sSlider->setValue(0);
  sSlider->setSingleStep(1);
  sSlider->setPageStep(20);
  sSlider->setTracking(true);
  sSlider->setTickPosition(QSlider::NoTicks);
  sSlider->setEnabled(false);
  connect(sSlider, &QSlider::valueChanged, this, [this] { sSlider_ValueChanged(*sSlider); });

  stProjectionConrol = new QLabel(QStringLiteral("Projection Control:"), c);
  stProjectionConrol->setObjectName(QStringLiteral("stProjectionConrol"));
  stProjectionConrol->setFont(platform::FontOfSize(9));

  // Made in the order move, rotate, scale; rotate is pressed.
  const std::shared_ptr<Picture> icons[3] = {IconRotate(), IconScale(), IconMove()};
  for (int i : {2, 0, 1}) {
    tbSwitch[i] = new BandButton(i, c);
    tbSwitch[i]->setObjectName(QStringLiteral("tbSwitch%1").arg(i));
    if (icons[i]) tbSwitch[i]->setIcon(QIcon(QPixmap::fromImage(icons[i]->ImageToDraw())));
    tbSwitch[i]->setFont(platform::FontOfSize(12));
    tbSwitch[i]->setCheckable(true);
    tbSwitch[i]->setChecked(i == 0);
    connect(tbSwitch[i], &QPushButton::clicked, this, [this, i] { tbSwitch_Action(*tbSwitch[i]); });
  }

  OpenGLSurface1 = new Surface(this);
  OpenGLSurface1->setParent(c);
  OpenGLSurface1->setObjectName(QStringLiteral("OpenGLSurface1"));

  CloseButton = new QPushButton(QStringLiteral("Close"), c);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setAutoDefault(false);
  connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButton_Action(); });

  PagePanel1 = new QStackedWidget(c);
  PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
  auto* page0 = new QWidget;
  auto* page1 = new QWidget;
  PagePanel1->addWidget(page0);
  PagePanel1->addWidget(page1);
  PagePanel1->setCurrentIndex(0);

  // Places on the panel's pages are relative to the panel (352, 355).
  CrystalSetting = new QComboBox(page0);
  CrystalSetting->setObjectName(QStringLiteral("CrystalSetting"));
  CrystalSetting->addItem(QStringLiteral("c: I (a,b,c)"));
  CrystalSetting->addItem(QStringLiteral("a: II (b,c,a)"));
  CrystalSetting->addItem(QStringLiteral("b: III (c,a,b)"));
  CrystalSetting->setCurrentIndex(0);
  // The pop-up is 86 wide, or as wide as the style needs for its longest row.
  CrystalSetting->setGeometry(452 - 352, 365 - 355, std::max(86, CrystalSetting->sizeHint().width()), 20);
  // Only a change of the selection turns the view: choosing the setting
  // that is already selected changes nothing.
  connect(CrystalSetting, &QComboBox::currentIndexChanged, this, [this](int i) { CrystalSetting_Change(i); });
  CrystalSetting->installEventFilter(this);

  UseThisButton = new QPushButton(QStringLiteral("Use this orientation"), page1);
  UseThisButton->setObjectName(QStringLiteral("UseThisButton"));
  UseThisButton->setAutoDefault(false);
  UseThisButton->setGeometry(362 - 352, 365 - 355, 167, 25);
  connect(UseThisButton, &QPushButton::clicked, this, [this] { UseThisButton_Action(); });

  stCrystalSetting = new QLabel(QStringLiteral("Crystal Setting"), page0);
  stCrystalSetting->setObjectName(QStringLiteral("stCrystalSetting"));
  stCrystalSetting->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  stCrystalSetting->setGeometry(356 - 352, 365 - 355, 90, 22);
}

void wModelViewOpenGL::pLayout() {
  const int w = m_clContent->width();
  const int h = m_clContent->height();
  OpenGLSurface1->setGeometry(0, 0, w, std::max(0, h - (kHeight - kSurfaceHeight)));
  for (int i = 0; i < 3; ++i) PlaceInBand(bbDirection[i], 254 + 36 * i, 365, 24, 24, h);
  PlaceInBand(sSlider, 136, 374, 100, 16, h);
  PlaceInBand(stProjectionConrol, 122, 356, 90, 14, h);
  PlaceInBand(tbSwitch[2], 80, 365, 24, 24, h);
  PlaceInBand(tbSwitch[0], 8, 364, 24, 24, h);
  PlaceInBand(tbSwitch[1], 44, 365, 24, 24, h);
  // The panel and with it "Use this orientation" stay in the band, so the
  // button is reachable at every window size.  The panel holds the whole
  // pop-up, which the style may make wider than its design width, and Close
  // follows the panel.
  const int panelWidth = pPanelWidth();
  PlaceInBand(PagePanel1, 352, 355, panelWidth, 42, h);
  PlaceInBand(CloseButton, 352 + panelWidth, 365, 63, 25, h);
}

int wModelViewOpenGL::pPanelWidth() const { return std::max(189, CrystalSetting->geometry().right() + 1); }

void wModelViewOpenGL::ControlsEnabled(bool enabled) {
  for (QWidget* w : m_clContent->findChildren<QWidget*>()) w->setEnabled(enabled);
}

// ------------------------------------------------------------------ Frame

bool wModelViewOpenGL::OpenGLSurface1_Render(Surface& surface) {
  const qreal ratio = surface.devicePixelRatioF();
  const OpenGLModule::OpenGLRender::Frame frame =
      pNextFrame(static_cast<int>(surface.width() * ratio), static_cast<int>(surface.height() * ratio));
  m_clRender->DrawFrame(frame);
  pFrameDrawn(frame);
  return !frame.model;
}

OpenGLModule::OpenGLRender::Frame wModelViewOpenGL::pNextFrame(int width, int height) {
  OpenGLModule::OpenGLRender::Frame frame;
  frame.width = width;
  frame.height = height;
  // A frame during a load (models emptied) draws nothing.
  frame.model = m_view.DrawsModel() && height > 0;
  if (!frame.model) return frame;
  const view::DepthRange depth = m_view.UpdateFrame();
  frame.nearPlane = depth.nearPlane;
  frame.farPlane = depth.farPlane;
  frame.sphValid = m_view.SphInit;
  frame.gridValid = m_view.GridInit;
  frame.gridPlane = m_view.DisplayMode();
  frame.gridPlaneValid = m_view.GridPlaneInit;
  return frame;
}

void wModelViewOpenGL::pFrameDrawn(const OpenGLModule::OpenGLRender::Frame& frame) {
  if (!frame.model) return;
  m_view.SphInit = m_view.GridInit = true;
  if (frame.gridPlane) m_view.GridPlaneInit = true;
}

void wModelViewOpenGL::Event_Paint() {
  if (pOpened) return;
  pOpened = true;
  platform::TimingMark("window painted");
  // A load that ended before this first paint shows its model now.
  if (m_bInitPending) QMetaObject::invokeMethod(this, [this] { pInitWhenPainted(); }, Qt::QueuedConnection);
  emit FirstPainted();
}

bool wModelViewOpenGL::OpenGLAvailable() {
  static const bool available = [] {
    // QOpenGLWidget draws nothing on the platforms without windows, and
    // their windows cannot be flushed.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    QOpenGLContext context;
    context.setFormat(Surface::Format());
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    // The frames draw with the fixed-function calls.
    bool drawing = true;
    try {
      OpenGLModule::CurrentGL();
    } catch (const std::exception&) {
      drawing = false;
    }
    context.doneCurrent();
    return drawing;
  }();
  return available;
}

bool wModelViewOpenGL::OpenGLInit() {
  if (!OpenGLAvailable()) return false;
  // The renderer exists from construction; the state goes into every
  // context of the surface (initializeGL), now if it exists already.
  if (OpenGLSurface1->HasContext()) {
    OpenGLSurface1->makeCurrent();
    m_clRender->InitializeContext();
    m_bOpenGLStateSet = true;
    OpenGLSurface1->doneCurrent();
  }
  return true;
}

void wModelViewOpenGL::pInitializeContext() {
  m_clRender->InitializeContext();
  m_bOpenGLStateSet = true;
  m_view.SphInit = m_view.GridInit = m_view.GridPlaneInit = false;
}

// ------------------------------------------------------------------ ViewWindow

int wModelViewOpenGL::SurfaceWidth() const { return OpenGLSurface1->width(); }
int wModelViewOpenGL::SurfaceHeight() const { return OpenGLSurface1->height(); }
int wModelViewOpenGL::WindowWidth() const { return m_clContent->width(); }
int wModelViewOpenGL::WindowHeight() const { return m_clContent->height(); }
void wModelViewOpenGL::Repaint() { OpenGLSurface1->update(); }

void wModelViewOpenGL::SetCursor(view::ViewCursor cursor) {
  AppServices* app = AppServices::Instance();
  QCursor shape(Qt::ArrowCursor);
  switch (cursor) {
    case view::ViewCursor::Standard: break;
    case view::ViewCursor::Wait: shape = QCursor(Qt::WaitCursor); break;
    case view::ViewCursor::Rotate: if (app) shape = app->gCursRotate; break;
    case view::ViewCursor::RotateZ: if (app) shape = app->gCursRotateZ; break;
    case view::ViewCursor::Scale: if (app) shape = app->gCursScale; break;
    case view::ViewCursor::Move: if (app) shape = app->gCursMove; break;
  }
  OpenGLSurface1->setCursor(shape);
}

void wModelViewOpenGL::ShowSliderValue(int value) {
  const QSignalBlocker block(sSlider);
  sSlider->setValue(value);
}

void wModelViewOpenGL::ShowCrystalSetting(int setting) {
  // Set by code: recorded, the view is not turned.
  const QSignalBlocker block(CrystalSetting);
  CrystalSetting->setCurrentIndex(setting);
}

bool wModelViewOpenGL::ShiftKey() const { return m_pressModifiers.testFlag(Qt::ShiftModifier); }
bool wModelViewOpenGL::ControlKey() const { return m_pressModifiers.testFlag(Qt::ControlModifier); }

// ------------------------------------------------------------------ Controls

bool wModelViewOpenGL::OpenGLSurface1_MouseDown(int x, int y) { return m_view.MouseDown(x, y); }
void wModelViewOpenGL::OpenGLSurface1_MouseDrag(int x, int y) { m_view.MouseDrag(x, y); }
void wModelViewOpenGL::OpenGLSurface1_MouseMove(int x, int y) { m_view.MouseMove(x, y); }
void wModelViewOpenGL::OpenGLSurface1_MouseUp(int, int) { m_view.MouseUp(); }
void wModelViewOpenGL::OpenGLSurface1_MouseExit() { SetCursor(view::ViewCursor::Standard); }

void wModelViewOpenGL::bbDirection_Action(BandButton& button) { m_view.ChangeViewAxis(button.Index); }

void wModelViewOpenGL::tbSwitch_Action(BandButton& button) {
  // One radio group: the pressed button is the mouse mode.
  tbSwitch[m_view.pViewMode]->setChecked(false);
  button.setChecked(true);
  m_view.pViewMode = button.Index;
}

void wModelViewOpenGL::sSlider_ValueChanged(QSlider& slider) { m_view.SliderValueChanged(slider.value()); }

void wModelViewOpenGL::CloseButton_Action() {
  // Both buttons that end the program wait for a running job to end.
  platform::AfterJobs(this, [this] {
    m_view.CloseButtonPushed();
    if (AppServices* app = AppServices::Instance()) app->Quitting = true;
    close();
  });
}

void wModelViewOpenGL::UseThisButton_Action() {
  platform::AfterJobs(this, [this] {
    m_view.UseThisOrientation();
    if (AppServices* app = AppServices::Instance()) app->Quitting = true;
    close();
  });
}

void wModelViewOpenGL::CrystalSetting_Open() {
  // Selection changes come from code until the first press on the pop-up.
  m_isOpenChange = true;
  ShowCrystalSetting(m_view.m_nCrystalSetting);
  CrystalSetting->setEnabled(false);
}

void wModelViewOpenGL::CrystalSetting_MouseDown() { m_isOpenChange = false; }

void wModelViewOpenGL::CrystalSetting_Change(int index) {
  m_view.m_nCrystalSetting = index;
  const int axis = index >= 0 && index <= 2 ? (index + 2) % 3 : 0;
  if (m_view.m_clWS && !m_isOpenChange) m_view.ChangeViewAxis(axis);
}

// ------------------------------------------------------------------ Loading

void wModelViewOpenGL::SetStandAlone(bool flag) {
  m_view.m_isStandAlone = flag;
  CrystalSetting->setEnabled(false);
}

void wModelViewOpenGL::SetWSfile(const std::filesystem::path& file) {
  m_view.SetWSfile(file);
  if (file.empty()) return;
  CrystalSetting->setEnabled(!m_view.m_isStandAlone && m_view.m_clWS->m_isCrystal);
}

void wModelViewOpenGL::LoadModelWithCIF(const std::filesystem::path& file) { pLoad(file, false); }
void wModelViewOpenGL::LoadModelWithWS(const std::filesystem::path& file) { pLoad(file, true); }

void wModelViewOpenGL::pLoad(const std::filesystem::path& file, bool worksheet) {
  // One job at a time: a load is never started while another job runs
  // (the application postpones the files it is handed meanwhile).
  if (platform::JobRunning()) return;
  LoadRequests.push_back({worksheet ? LoadRequest::Kind::WorkSheet : LoadRequest::Kind::CIF, file});
  if (OnLoadRequest) OnLoadRequest(LoadRequests.back());
  if (RecordLoadsOnly) {
    m_view.ModelInit = false;
    return;
  }
  // A cancelled load closes the window only when no model was shown; the
  // close comes once the load's job has ended.
  bool shown = false;
  {
    const platform::JobScope job;
    // Memory that runs out, or a thread that cannot start, ends the load as
    // Cancel does (the load has put the window back as it was), and the
    // user is told before the job ends.
    if (!platform::RunStep([&] { shown = pLoadModel(file, worksheet); })) shown = ModelShown();
  }
  if (!shown) close();
}

bool wModelViewOpenGL::pLoadModel(const std::filesystem::path& file, bool worksheet) {
  const platform::JobScope job;
  const bool shownBefore = ModelShown();
  // The new scene is built beside the shown one, which stays on screen
  // until the new one is ready to draw: a load that is cancelled, fails or
  // throws leaves the window as it was (title, controls and model).
  struct Restore {
    wModelViewOpenGL& w;
    QString title;
    bool busy;
    std::vector<std::pair<QPointer<QWidget>, bool>> enabled;
    bool done = false;
    ~Restore() {
      if (done) return;
      w.SetTitle(title);
      w.m_view.pInit = busy;
      for (const auto& [widget, on] : enabled)
        if (widget) widget->setEnabled(on);
    }
  } restore{*this, windowTitle(), m_view.pInit, {}};
  for (QWidget* c : m_clContent->findChildren<QWidget*>()) restore.enabled.emplace_back(c, c->isEnabled());

  const bool setBusy = !m_view.pInit;
  m_view.pInit = true;
  ControlsEnabled(false);
  mAtom::InitColor();

  auto m = std::make_shared<ModelOpenGL>();
  platform::Window* parent = platform::AsWindow(this);
  const bool ok = worksheet ? m->InitializeWithWS(parent, file, m_view.m_isStandAlone)
                            : m->InitializeWithCIF(parent, file, m_view.m_isStandAlone);
  if (!ok) return shownBefore;

  if (pOpened) {
    if (!m_view.Init({m})) return shownBefore;
  } else {
    // Nothing is shown before the first paint, which sets the view up.
    m_view.ModelInit = false;
    m_clRender->Reset();
    m_view.pGrid.reset();
    m_view.Models = {m};
    m_bInitPending = true;
  }
  restore.done = true;

  m_view.m_isLoaded = worksheet;
  if (wConfig::wConfig* settings = wConfig::ConfigWindowOf(*m)) {
    // The settings window's Redraw builds the scene's render data beside
    // the drawn ones, then has this window rebuild its view.
    settings->wTarget = {nullptr, [this] { return ReInit(); }};
  }
  SetTitle(QString::fromStdString(m->Myname));
  const bool crystal = m->WorkSheet1 && m->WorkSheet1->m_isCrystal;
  if (crystal) {
    for (int i = 0; i < 6; ++i) m_aCell[i] = static_cast<float>(m->WorkSheet1->Cell[i]);
  } else if (m->m_clNonCrystalBox) {
    m_aCell = {static_cast<float>(m->m_clNonCrystalBox->GetLengthX()),
               static_cast<float>(m->m_clNonCrystalBox->GetLengthY()),
               static_cast<float>(m->m_clNonCrystalBox->GetLengthZ()), 90.0f, 90.0f, 90.0f};
  }
  m_aRange = m->Range;
  m_view.Scale = m->Scale;

  ControlsEnabled(true);
  if (setBusy && !m_bInitPending) m_view.pInit = false;
  if (worksheet) PagePanel1->setCurrentIndex(crystal ? 0 : 1);
  // The pop-up is for a crystal worksheet of the suite only.
  CrystalSetting->setEnabled(!m_view.m_isStandAlone && m_view.m_clWS && m_view.m_clWS->m_isCrystal);
  pRefillShownLists(*m);
  return true;
}

void wModelViewOpenGL::pInitWhenPainted() {
  if (!m_bInitPending || m_view.Models.empty()) return;
  if (platform::JobRunning()) {
    platform::PostAfterJobs(this, [this] { pInitWhenPainted(); });
    return;
  }
  m_bInitPending = false;
  bool shown = false;
  {
    const platform::JobScope job;
    // Memory that runs out here, or a thread that cannot start, ends the
    // load as Cancel does.
    platform::RunStep([&] { shown = m_view.Init(); });
  }
  if (!shown) close();
}

// ------------------------------------------------------------------ Closing

void wModelViewOpenGL::closeEvent(QCloseEvent* event) {
  // A close asked for while a job runs is carried out once the job has
  // ended or been cancelled, never in the middle of it.
  if (platform::JobRunning()) {
    event->ignore();
    if (!m_bClosePending) {
      m_bClosePending = true;
      platform::PostAfterJobs(this, [this] {
        m_bClosePending = false;
        close();
      });
    }
    return;
  }
  Event_CancelClose();
  event->accept();
  QCoreApplication::quit();
}

void wModelViewOpenGL::Event_CancelClose() {
  // Closing the main window ends the program; in suite mode the view may go
  // back into the worksheet first (once).
  m_view.CancelClose();
  if (AppServices* app = AppServices::Instance()) app->Quitting = true;
}

bool wModelViewOpenGL::eventFilter(QObject* watched, QEvent* event) {
  // From the first press on the pop-up (mouse, key or wheel) on, selection
  // changes come from the user.
  if (watched == CrystalSetting) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::Wheel: CrystalSetting_MouseDown(); break;
      default: break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool wModelViewOpenGL::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Event_Activate();
  return QMainWindow::event(event);
}

void wModelViewOpenGL::Event_Activate() {
  // The projection's check mark follows the slider on every activation.
  if (QAction* item = Menu::Instance().FindItem(QStringLiteral("ViewProjection")))
    item->setChecked(sSlider->value() < 1);
}

// ------------------------------------------------------------------ Menus

void wModelViewOpenGL::AddMenuHandlers() {
  Menu::Menu& menu = Menu::Instance();
  auto bind = [&](const char* name, bool (wModelViewOpenGL::*handler)()) {
    menu.Bind(this, QString::fromLatin1(name), [this, handler] { return (this->*handler)(); });
  };
  bind("EditUndo", &wModelViewOpenGL::_EditUndo_Action);
  bind("FileClose", &wModelViewOpenGL::_FileClose_Action);
  bind("FilePageSetup", &wModelViewOpenGL::_FilePageSetup_Action);
  bind("FilePrint", &wModelViewOpenGL::_FilePrint_Action);
  bind("FileSave", &wModelViewOpenGL::_FileSave_Action);
  bind("ViewAxisA", &wModelViewOpenGL::_ViewAxisA_Action);
  bind("ViewAxisB", &wModelViewOpenGL::_ViewAxisB_Action);
  bind("ViewAxisC", &wModelViewOpenGL::_ViewAxisC_Action);
  bind("ViewBrowser", &wModelViewOpenGL::_ViewBrowser_Action);
  bind("ViewCoordAxis", &wModelViewOpenGL::_ViewCoordAxis_Action);
  bind("ViewFullScreen", &wModelViewOpenGL::_ViewFullScreen_Action);
  bind("ViewGridVisible", &wModelViewOpenGL::_ViewGridVisible_Action);
  bind("ViewProjection", &wModelViewOpenGL::_ViewProjection_Action);
  bind("ViewSurface", &wModelViewOpenGL::_ViewSurface_Action);
  bind("ViewSymmetry", &wModelViewOpenGL::_ViewSymmetry_Action);
  bind("ViewViewOption", &wModelViewOpenGL::_ViewViewOption_Action);
  menu.BindEnableMenuItems(this, [this] { Event_EnableMenuItems(); });
}

bool wModelViewOpenGL::_EditUndo_Action() { return false; }

bool wModelViewOpenGL::_FileClose_Action() {
  close();
  return false;
}

bool wModelViewOpenGL::_ViewAxisA_Action() {
  m_view.ChangeViewAxis(0);
  return false;
}

bool wModelViewOpenGL::_ViewAxisB_Action() {
  m_view.ChangeViewAxis(1);
  return false;
}

bool wModelViewOpenGL::_ViewAxisC_Action() {
  m_view.ChangeViewAxis(2);
  return false;
}

bool wModelViewOpenGL::_ViewBrowser_Action() {
  // The atom list exists from the first choice on, with or without a model.
  if (!pMyBrowser) pMyBrowser = new wBrowser::wBrowser(this);
  if (m_view.Models.empty()) {
    MsgBox("There is not model loaded");
    return false;
  }
  m_bBrowserOriginal = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
  FillList(*pMyBrowser, [&] { pMyBrowser->Show(BrowserAtoms(*m_view.Models[0], m_bBrowserOriginal)); },
           wBrowser::kNoMemoryMessage);
  return true;
}

bool wModelViewOpenGL::_ViewCoordAxis_Action() {
  m_view.SwitchDrawCoordAxis();
  return true;
}

bool wModelViewOpenGL::_ViewFullScreen_Action() { return false; }

bool wModelViewOpenGL::_ViewGridVisible_Action() {
  m_view.ToggleGridVisible();
  return false;
}

bool wModelViewOpenGL::_ViewProjection_Action() {
  m_view.TogglePerspective();
  return false;
}

bool wModelViewOpenGL::_ViewSurface_Action() {
  m_view.SwitchDrawSurface();
  return true;
}

bool wModelViewOpenGL::_ViewSymmetry_Action() {
  // So does the symmetry list.
  if (!pSymmetryWindow) pSymmetryWindow = new wSymmetry::wSymmetry(this);
  if (m_view.Models.empty()) {
    MsgBox("There is not model loaded");
    return false;
  }
  FillList(*pSymmetryWindow, [&] { pSymmetryWindow->Show(*m_view.Models[0]); }, wSymmetry::kNoMemoryMessage);
  return true;
}

bool wModelViewOpenGL::_ViewViewOption_Action() {
  // View Options shows the scene's own settings window; without a model
  // nothing happens.
  if (m_view.Models.empty()) return false;
  if (wConfig::wConfig* settings = wConfig::ConfigWindowOf(*m_view.Models[0])) {
    settings->show();
    settings->raise();
    settings->activateWindow();
  }
  return false;
}

void wModelViewOpenGL::pRefillShownLists(const ModelOpenGL& model) {
  if (pMyBrowser && pMyBrowser->isVisible())
    FillList(*pMyBrowser, [&] { pMyBrowser->Fill(BrowserAtoms(model, m_bBrowserOriginal)); },
             wBrowser::kNoMemoryMessage);
  if (pSymmetryWindow && pSymmetryWindow->isVisible())
    FillList(*pSymmetryWindow, [&] { pSymmetryWindow->Fill(model); }, wSymmetry::kNoMemoryMessage);
}

wBrowser::wBrowser* wModelViewOpenGL::AtomBrowser() const { return pMyBrowser.data(); }
wSymmetry::wSymmetry* wModelViewOpenGL::SymmetryWindow() const { return pSymmetryWindow.data(); }

void wModelViewOpenGL::Event_EnableMenuItems() {
  Menu::Menu& menu = Menu::Instance();
  const bool shown = ModelShown();
  auto item = [&](const char* name) { return menu.FindItem(QString::fromLatin1(name)); };
  for (const char* name : {"FileSave", "FilePageSetup", "FilePrint"}) {
    if (QAction* a = item(name)) a->setEnabled(shown);
  }
  if (!shown) return;
  const std::pair<const char*, bool> checks[] = {{"ViewProjection", sSlider->value() < 1},
                                                 {"ViewGridVisible", m_view.GridVisible()},
                                                 {"ViewCoordAxis", m_view.DrawCoordAxis()},
                                                 {"ViewSurface", m_view.DisplayMode()}};
  for (const auto& [name, on] : checks) {
    if (QAction* a = item(name)) {
      a->setCheckable(true);
      a->setChecked(on);
    }
  }
}

bool wModelViewOpenGL::pOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect frame = frameGeometry();
  if (screen && frame.left() >= 0 && frame.top() >= 0 && frame.left() + frame.width() <= screen->geometry().width() &&
      frame.top() + frame.height() <= screen->geometry().height())
    return true;
  MsgBox("The window to be saved should be within the screen.");
  return false;
}

QImage wModelViewOpenGL::pCapture() {
  // Nothing was drawn without a context.
  if (!OpenGLSurface1->HasContext()) return QImage();
  const std::shared_ptr<Picture> picture = OpenGLModule::GetPictureFromOpenGLSurface(*OpenGLSurface1);
  OpenGLSurface1->doneCurrent();
  return picture ? picture->Image : QImage();
}

bool wModelViewOpenGL::_FileSave_Action() {
  if (!ModelShown() || !pOnScreen()) return false;
  const QImage picture = pCapture();
  mFiles::ExportPicture(picture, mFiles::GetWithoutExtension(m_view.Models[0]->FileRef.filename().string()), this);
  return false;
}

bool wModelViewOpenGL::SaveImageTo(const std::filesystem::path& file) {
  if (!ModelShown()) return false;
  return mFiles::WritePicture(pCapture(), file);
}

bool wModelViewOpenGL::_FilePageSetup_Action() {
  if (!myPrinter) myPrinter = std::make_unique<QPrinter>();
  QPageSetupDialog dialog(myPrinter.get());
  dialog.exec();
  return false;
}

bool wModelViewOpenGL::_FilePrint_Action() {
  if (!ModelShown() || !pOnScreen()) return false;
  if (!myPrinter) myPrinter = std::make_unique<QPrinter>();
  QPrintDialog dialog(myPrinter.get());
  if (dialog.exec() != QDialog::Accepted) return false;
  PrintOn(*myPrinter);
  return false;
}

void wModelViewOpenGL::PrintOn(QPrinter& printer) {
  const QImage picture = pCapture();
  QPainter painter(&printer);
  painter.drawImage(0, 0, picture);
}

// ------------------------------------------------------------------ Drops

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
  Event_DropObject(file);
}

void wModelViewOpenGL::Event_DropObject(const std::filesystem::path& file) {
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
