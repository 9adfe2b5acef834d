// The model-view window on real models: loads through the window, the frames
// Mesa draws, mouse navigation, the view axes, the controls' states, and the
// picture saved or printed.
#include "ui/wModelViewOpenGL.h"

#include "TextFits.h"
#include "UiTestSupport.h"
#include "crystal/mAtom.h"
#include "platform/Globals.h"
#include "platform/qt/ProgressSheet.h"
#include "ui/Menu.h"
#include "ui/aboutBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QOpenGLContext>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QSlider>
#include <QStackedWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <memory>

using namespace uitest;
using Window = wModelViewOpenGL::wModelViewOpenGL;

namespace {

const fs::path kData = LUMIVANE_TEST_DATA;

class ModelViewDrawing : public ::testing::Test {
protected:
  void SetUp() override {
    mGlobals::gSymmetryFile = fs::path(LUMIVANE_SUITE_DIR) / "Resources" / "Symmetry";
    mAtom::InitAtom();
    w = std::make_unique<Window>();
    w->OpenGLInit();
    w->show();
    ASSERT_TRUE(WaitFor([&] { return w->IsOpened(); }));
    w->SetStandAlone(true);
  }
  void Load(const fs::path& cif) {
    w->SetModelInit(false);
    w->LoadModelWithCIF(cif);
  }
  QImage Frame() { return w->OpenGLSurface1->grabFramebuffer(); }
  // The settings window's Redraw: drawing off, the renderer emptied, the
  // scene's render data rebuilt, then the window's rebuild.
  bool Redraw() {
    w->SetModelInit(false);
    w->OpenGLControl()->Reset();
    ModelOpenGL& scene = *w->View().Models[0];
    EXPECT_FALSE(scene.CreateRendersData(platform::AsWindow(w.get()), true, false));
    EXPECT_EQ(Drawn(Frame()), 0);  // nothing drawn meanwhile
    return w->ReInit();
  }
  std::unique_ptr<Window> w;
};

} // namespace

TEST_F(ModelViewDrawing, BeforeAnyLoadTheSurfaceIsWhiteAndTheModelControlsAreOff) {
  const QImage frame = Frame();
  EXPECT_EQ(Drawn(frame), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(w->bbDirection[i]->isEnabled());
    EXPECT_FALSE(w->tbSwitch[i]->isEnabled());
    EXPECT_EQ(w->tbSwitch[i]->isChecked(), i == 0);
  }
  EXPECT_FALSE(w->sSlider->isEnabled());
  EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
  const Scratch scratch;
  EXPECT_FALSE(w->SaveImageTo(scratch.dir / "never.png"));  // no model shown
  EXPECT_FALSE(fs::exists(scratch.dir / "never.png"));
  // A press before any load is declined.
  QTest::mousePress(w->OpenGLSurface1, Qt::LeftButton, {}, QPoint(300, 170));
  QTest::mouseRelease(w->OpenGLSurface1, Qt::LeftButton, {}, QPoint(300, 170));
  EXPECT_EQ(Drawn(Frame()), 0);
}

TEST_F(ModelViewDrawing, EveryCIFOfTheTestDataIsDrawnAsSpheres) {
  for (const char* name : {"CCDC_1446529_Pm-3m.cif", "LaCl3.cif", "ReS2.cif", "AFLOW_mC24.cif",
                           "ETV_triclinic.cif", "zeolite_gismondine.cif", "no42.cif"}) {
    SCOPED_TRACE(name);
    Load(kData / name);
    ASSERT_TRUE(w->ModelShown());
    EXPECT_TRUE(w->ModelInit());
    EXPECT_FALSE(w->IsBusy());
    EXPECT_FALSE(w->Title().isEmpty());
    const QImage frame = Frame();
    textfits::SaveScreenshot(*w, (std::string("drawn-") + name).c_str());
    EXPECT_GT(Drawn(frame), 500);
    EXPECT_GT(w->VisibleAtomCount(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w->bbDirection[i]->isEnabled());
    EXPECT_TRUE(w->sSlider->isEnabled());
    EXPECT_TRUE(w->CloseButton->isEnabled());
    EXPECT_FALSE(w->CrystalSetting->isEnabled());  // stand-alone
  }
}

TEST_F(ModelViewDrawing, TheTitleIsTheNameOfTheBlockDrawn) {
  struct Case {
    const char* file;
    const char* title;
  };
  // Publication details first, atoms in data_I; two blocks with atoms; a
  // quoted 'data_first' among the values of a loop between the cell and the
  // atoms.
  for (const Case& c : {Case{"global_first.cif", "I"}, Case{"two_blocks.cif", "first"},
                        Case{"rocksalt_quoted_keywords_after_cell.cif", "NaCl"}}) {
    Load(kData / "cif-cases" / c.file);
    ASSERT_TRUE(w->ModelShown()) << c.file;
    EXPECT_EQ(w->Title(), c.title);
    EXPECT_EQ(w->windowTitle(), c.title);
    EXPECT_GT(Drawn(Frame()), 500) << c.file;
  }
}

TEST_F(ModelViewDrawing, ModeButtonsActAsOneRadioGroup) {
  Load(kData / "LaCl3.cif");
  QTest::mouseClick(w->tbSwitch[2], Qt::LeftButton);
  EXPECT_EQ(w->View().pViewMode, 2);
  EXPECT_TRUE(w->tbSwitch[2]->isChecked());
  EXPECT_FALSE(w->tbSwitch[0]->isChecked());
  QTest::mouseClick(w->tbSwitch[2], Qt::LeftButton);  // the pressed one stays pressed
  EXPECT_TRUE(w->tbSwitch[2]->isChecked());
  EXPECT_EQ(w->View().pViewMode, 2);
  QTest::mouseClick(w->tbSwitch[1], Qt::LeftButton);
  EXPECT_EQ(w->View().pViewMode, 1);
  EXPECT_FALSE(w->tbSwitch[2]->isChecked());
}

TEST_F(ModelViewDrawing, ADragTurnsTheModelAndTheAxisButtonsSetTheView) {
  Load(kData / "LaCl3.cif");
  const QImage before = Frame();
  QWidget* s = w->OpenGLSurface1;
  const QPoint c(s->width() / 2, s->height() / 2);
  QTest::mouseMove(s, c);
  QTest::mousePress(s, Qt::LeftButton, {}, c);
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(s, c + QPoint(8 * i, 5 * i));
  QTest::mouseRelease(s, Qt::LeftButton, {}, c + QPoint(40, 25));
  EXPECT_TRUE(w->View().ParameterChanged());
  EXPECT_FALSE(w->View().pCenterMoveSection);  // the release's frame placed the centre
  const QImage turned = Frame();
  EXPECT_NE(turned, before);

  // View along c gives the first view of a crystal again.
  QTest::mouseClick(w->bbDirection[2], Qt::LeftButton);
  const QImage alongC = Frame();
  EXPECT_EQ(alongC, before);
  QTest::mouseClick(w->bbDirection[0], Qt::LeftButton);
  EXPECT_NE(Frame(), alongC);
}

TEST_F(ModelViewDrawing, ARedrawRebuildsTheDrawingAlongCWithTheArrowCursor) {
  Load(kData / "LaCl3.cif");
  const QImage alongC = Frame();
  QTest::mouseClick(w->bbDirection[0], Qt::LeftButton);
  ASSERT_NE(Frame(), alongC);

  ASSERT_TRUE(Redraw());
  EXPECT_EQ(Frame(), alongC);
  EXPECT_EQ(w->OpenGLSurface1->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(w->VisibleAtomCount(), w->View().Models[0]->HQAtoms->GetVisibleSize());
}

// The crystal-setting pop-up of a crystal worksheet in suite mode: only a
// change of the selection turns the view, and a Redraw keeps the setting
// while it looks along c.
class CrystalSettingDrawing : public ModelViewDrawing {
protected:
  void SetUp() override {
    ModelViewDrawing::SetUp();
    w->SetStandAlone(false);
    w->SetWSfile(scratch.Worksheet("crystal.WS1", true));
    Load(kData / "LaCl3.cif");
    ASSERT_TRUE(w->ModelShown());
    ASSERT_TRUE(w->CrystalSetting->isEnabled());
    ASSERT_EQ(w->CrystalSetting->currentIndex(), 0);
    for (int axis = 0; axis < 3; ++axis) {
      w->ChangeViewAxis(axis);
      along[static_cast<std::size_t>(axis)] = Rotation();
    }
    w->ChangeViewAxis(2);
  }
  // The 3 x 3 part of the view matrix the frames load.
  std::array<float, 9> Rotation() {
    const MatrixBlock& m = w->OpenGLControl()->m_clDrawer.pModelViewMatrix;
    std::array<float, 9> r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[static_cast<std::size_t>(3 * i + j)] = m(i, j);
    return r;
  }
  // Opens the pop-up with the mouse and takes its highlighted row with Return.
  void ChooseTheSelectedRow() {
    QComboBox& popup = *w->CrystalSetting;
    QTest::mouseClick(&popup, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return popup.view()->isVisible(); }));
    QTest::keyClick(popup.view(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !popup.view()->isVisible(); }));
  }
  Scratch scratch;
  std::array<std::array<float, 9>, 3> along{};
};

TEST_F(CrystalSettingDrawing, ChoosingTheSelectedSettingLeavesTheTurnedViewAndAnotherTurnsIt) {
  QTest::mouseClick(w->bbDirection[0], Qt::LeftButton);  // the user looks along a
  ASSERT_EQ(Rotation(), along[0]);
  const QImage alongA = Frame();
  ChooseTheSelectedRow();
  EXPECT_EQ(w->CrystalSetting->currentIndex(), 0);
  EXPECT_EQ(Rotation(), along[0]);
  EXPECT_EQ(Frame(), alongA);
  // "b: III (c,a,b)" looks along b, and back to "c: I (a,b,c)" along c.
  QTest::keyClick(w->CrystalSetting, Qt::Key_Down);
  QTest::keyClick(w->CrystalSetting, Qt::Key_Down);
  ASSERT_EQ(w->CrystalSetting->currentIndex(), 2);
  EXPECT_EQ(Rotation(), along[1]);
  EXPECT_EQ(w->View().m_nCrystalSetting, 2);
  QTest::keyClick(w->CrystalSetting, Qt::Key_Home);
  EXPECT_EQ(Rotation(), along[2]);
}

TEST_F(CrystalSettingDrawing, ARedrawLooksAlongCWhateverSettingThePopupShows) {
  w->ChangeViewAxis(2);
  const QImage alongC = Frame();
  for (const int setting : {1, 2, 0}) {
    SCOPED_TRACE(setting);
    QTest::keyClick(w->CrystalSetting, Qt::Key_Home);
    for (int i = 0; i < setting; ++i) QTest::keyClick(w->CrystalSetting, Qt::Key_Down);
    ASSERT_EQ(w->CrystalSetting->currentIndex(), setting);
    QTest::mouseClick(w->bbDirection[setting == 2 ? 0 : 1], Qt::LeftButton);  // turned away from c
    ASSERT_NE(Frame(), alongC);

    ASSERT_TRUE(Redraw());
    EXPECT_EQ(Rotation(), along[2]);
    EXPECT_EQ(w->CrystalSetting->currentIndex(), setting);
    EXPECT_EQ(w->View().m_nCrystalSetting, setting);
    EXPECT_EQ(Frame(), alongC);
  }
}

// What the screen shows of the surface: the X server's pixels, not the
// surface's own framebuffer.
QImage OnScreen(QWidget& surface) {
  const QPoint at = surface.mapToGlobal(QPoint(0, 0));
  return surface.screen()->grabWindow(0, at.x(), at.y(), surface.width(), surface.height()).toImage();
}

// True when the screen shows the surface's frame everywhere outside
// `covered` (in global coordinates).
bool FrameOnScreen(QWidget& surface, const QImage& frame, const QRect& covered) {
  const QImage shown = OnScreen(surface);
  if (shown.size() != frame.size()) return false;
  const QRect hidden = covered.translated(-surface.mapToGlobal(QPoint(0, 0)));
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (!hidden.contains(x, y) && (shown.pixel(x, y) & 0xFFFFFF) != (frame.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

TEST_F(ModelViewDrawing, TheModelStaysOnScreenWhileTheAboutBoxOrPageSetupIsOpen) {
  Load(kData / "LaCl3.cif");
  const QImage frame = Frame();
  ASSERT_GT(Drawn(frame), 500);
  QWidget& surface = *w->OpenGLSurface1;
  ASSERT_TRUE(WaitFor([&] { return FrameOnScreen(surface, frame, {}); }));
  // Beside the window, and over a part of its surface.
  const QPoint places[] = {w->frameGeometry().topRight() + QPoint(20, 0), surface.mapToGlobal(QPoint(300, 150))};
  for (const QPoint place : places) {
    SCOPED_TRACE(testing::Message() << place.x() << ", " << place.y());
    aboutBox::aboutBox* about = aboutBox::Instance();
    about->move(place);
    about->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_TRUE(WaitFor([&] { return FrameOnScreen(surface, frame, about->frameGeometry()); }, 2000));
    const QPointer<aboutBox::aboutBox> closing(about);
    about->close();
    ASSERT_TRUE(WaitFor([&] { return closing.isNull(); }));
    ASSERT_TRUE(WaitFor([&] { return FrameOnScreen(surface, frame, {}); }));

    bool shownDuringPageSetup = false;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = nullptr;
      if (!WaitFor([&] { return (dialog = QApplication::activeModalWidget()) != nullptr; })) return;
      dialog->move(place);
      shownDuringPageSetup = WaitFor([&] { return FrameOnScreen(surface, frame, dialog->frameGeometry()); }, 2000);
      QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    w->_FilePageSetup_Action();
    EXPECT_TRUE(shownDuringPageSetup);
    ASSERT_TRUE(WaitFor([&] { return FrameOnScreen(surface, frame, {}); }));
  }
}

// One sodium atom at the origin of a cubic cell of 4 Angstrom, with the
// display range -0.5 to 0.5 on every axis, so that the cell origin is the
// range's centre: looked at along c (b to the right, a downwards) in nearly
// parallel projection, the cell's longest edge spans half the surface's
// height.
TEST_F(ModelViewDrawing, TheFrameOfAOneAtomCubicCell) {
  Scratch s;
  const fs::path cif = s.File("one.cif",
                              "data_one\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
                              "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                              "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n"
                              "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                              "_atom_site_fract_z\nNa1 0 0 0\n");
  Load(cif);
  ASSERT_TRUE(w->ModelShown());
  w->View().Models[0]->Range = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
  ASSERT_TRUE(Redraw());
  ASSERT_EQ(w->VisibleAtomCount(), 1);
  const Elem3D& atom = *w->View().Models[0]->HQAtoms->GetElem(0);

  const QImage f = Frame();
  ASSERT_EQ(f.size(), QSize(624, 353));
  const int cx = f.width() / 2, cy = f.height() / 2;
  const double pixelsPerAngstrom = f.height() / 2.0 / 4.0;
  const auto white = [&](int x, int y) { return (f.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
  for (const QPoint p : {QPoint(0, 0), QPoint(623, 0), QPoint(0, 352), QPoint(623, 352)})
    EXPECT_TRUE(white(p.x(), p.y())) << p.x() << "," << p.y();

  // The sphere: centred on the cell origin, its radius along the free
  // directions (left and up; the edges run right and down) within the
  // mesh's facets and a pixel.
  const double radius = atom.Size() * w->OpenGLControl()->Scale * pixelsPerAngstrom;
  int left = 0, up = 0;
  while (!white(cx - left - 1, cy)) ++left;
  while (!white(cx, cy - up - 1)) ++up;
  EXPECT_NEAR(left, radius, 2.0);
  EXPECT_NEAR(up, radius, 2.0);
  // Shaded: lit from the upper left and the front (ambient 0.2 + 0.2, and
  // the diffuse share of the light direction (-0.578, 0.578, 0.578)), so a
  // point below left of the centre, whose normal leans as much to the left
  // as downwards, takes its colour times 0.4 + 0.578 nz; darker towards the
  // lower right.  (The centre itself shows the end of the c edge.)
  const Color c = atom.Setup().myColor;
  const int k = 3;
  const double a = k / radius;
  const double light = 0.4 + 0.578 * std::sqrt(1 - 2 * a * a);
  const QColor lit = f.pixelColor(cx - k, cy + k);
  const int expected[3] = {c.Red, c.Green, c.Blue};
  const int got[3] = {lit.red(), lit.green(), lit.blue()};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], std::min(255.0, expected[i] * light), 12) << i;
  const int d = static_cast<int>(radius / 2);
  EXPECT_GT(qGray(f.pixel(cx - d, cy - d)), qGray(f.pixel(cx + d, cy + d)) + 40);

  // The cell: black edges along b (right) and a (down) from the origin, and
  // the far a edge at one edge length to the right.  With Draw Axis the
  // edges from the origin turn blue (b) and green (a); c points at the eye.
  const int edge = static_cast<int>(4.0 * pixelsPerAngstrom);
  enum Ink { Black, Green, Blue };
  // Some pixel across the line at (x, y) shows the ink (a line is a pixel
  // or two wide; in this projection the edges of the far c face run along
  // the same screen lines, drawn black in front of the coloured ones, which
  // show beside them).
  const auto line = [](const QImage& image, int x, int y, bool horizontal, Ink ink) {
    for (int k = -2; k <= 2; ++k) {
      const QColor p = image.pixelColor(horizontal ? x : x + k, horizontal ? y + k : y);
      const int r = p.red(), g = p.green(), b = p.blue();
      if (ink == Black && r < 80 && g < 80 && b < 80) return true;
      if (ink == Green && g > r + 60 && g > b + 60) return true;
      if (ink == Blue && b > r + 60 && b > g + 60) return true;
    }
    return false;
  };
  EXPECT_TRUE(line(f, cx + edge / 2, cy, true, Black));
  EXPECT_TRUE(line(f, cx, cy + edge / 2, false, Black));
  EXPECT_TRUE(line(f, cx + edge, cy + edge / 2, false, Black));
  EXPECT_FALSE(line(f, cx + edge / 2, cy, true, Blue));
  EXPECT_FALSE(line(f, cx, cy + edge / 2, false, Green));
  EXPECT_TRUE(white(cx - edge / 2, cy));  // nothing to the left of the origin
  EXPECT_TRUE(white(cx, cy - edge / 2));

  // View > Draw Axis, with the window in front.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  ASSERT_TRUE(Menu::Instance().Dispatch(QStringLiteral("ViewCoordAxis")));
  const QImage axes = Frame();
  EXPECT_TRUE(line(axes, cx + edge / 2, cy, true, Blue));
  EXPECT_TRUE(line(axes, cx, cy + edge / 2, false, Green));
  EXPECT_TRUE(line(axes, cx + edge, cy + edge / 2, false, Black));
  EXPECT_EQ(axes.pixel(cx - k, cy + k), f.pixel(cx - k, cy + k));  // the sphere as before
}

TEST_F(ModelViewDrawing, SaveImageWritesTheFrameAndPrintMakesAOnePagePDF) {
  Load(kData / "CCDC_1446529_Pm-3m.cif");
  Scratch s;
  const QImage frame = Frame();
  const fs::path png = s.dir / "view.png";
  ASSERT_TRUE(w->SaveImageTo(png));
  QImage saved(QString::fromStdString(png.string()));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), frame.convertToFormat(QImage::Format_RGB32));

  const fs::path pdf = s.dir / "view.pdf";
  {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    w->PrintOn(printer);
  }
  QFile file(QString::fromStdString(pdf.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
}

// Once a frame has put the sphere meshes into GL buffers the window holds no
// copy of them; a new context (the surface moved into another window and
// back) builds them again from the spheres and draws the same picture.
TEST_F(ModelViewDrawing, ANewContextRebuildsTheFreedMeshesAndDrawsTheSamePicture) {
  Load(kData / "LaCl3.cif");
  ASSERT_TRUE(w->ModelShown());
  const QImage first = Frame();
  ASSERT_GT(Drawn(first), 500);
  const OpenGLModule::OpenGLRender& renderer = *w->OpenGLControl();
  EXPECT_TRUE(renderer.Mesh().Empty());
  EXPECT_EQ(renderer.SphereCount(), w->VisibleAtomCount());

  wModelViewOpenGL::Surface* surface = w->OpenGLSurface1;
  bool oldContextGone = false;
  QObject::connect(surface->context(), &QOpenGLContext::aboutToBeDestroyed, [&] { oldContextGone = true; });
  QWidget* home = surface->parentWidget();
  const QRect place = surface->geometry();
  {
    QWidget elsewhere;
    elsewhere.resize(place.size());
    surface->setParent(&elsewhere);
    surface->setGeometry(QRect(QPoint(0, 0), place.size()));
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    surface->grabFramebuffer();
    surface->setParent(home);
  }
  surface->setGeometry(place);
  surface->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  EXPECT_TRUE(oldContextGone);
  EXPECT_EQ(Frame(), first);
  EXPECT_TRUE(renderer.Mesh().Empty());
}
