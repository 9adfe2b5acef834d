// The model-view window on real models: loads through the window, the frames
// Mesa draws, mouse navigation, the view axes, the controls' states, and the
// picture saved or printed.
#include "ui/wModelViewOpenGL.h"

#include "UiTestSupport.h"
#include "crystal/mAtom.h"
#include "platform/Globals.h"
#include "platform/qt/ProgressSheet.h"

#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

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
    ASSERT_TRUE(WaitFor([&] { return w->pOpened; }));
    w->SetStandAlone(true);
  }
  void Load(const fs::path& cif) {
    w->ModelInit = false;
    w->LoadModelWithCIF(cif);
  }
  QImage Frame() { return w->OpenGLSurface1->grabFramebuffer(); }
  // Pixels that are not white.
  static int Drawn(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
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
  EXPECT_FALSE(w->SaveImageTo(fs::temp_directory_path() / "never.png"));  // no model shown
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
    EXPECT_TRUE(w->ModelInit);
    EXPECT_FALSE(w->pInit);
    EXPECT_FALSE(w->Title().isEmpty());
    const QImage frame = Frame();
    frame.save(QString::fromStdString((fs::temp_directory_path() / (std::string("lumivane-") + name + ".png")).string()));
    EXPECT_GT(Drawn(frame), 500);
    EXPECT_GT(w->nVisibleAtom, 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w->bbDirection[i]->isEnabled());
    EXPECT_TRUE(w->sSlider->isEnabled());
    EXPECT_TRUE(w->CloseButton->isEnabled());
    EXPECT_FALSE(w->CrystalSetting->isEnabled());  // stand-alone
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

  // The settings window's Redraw: drawing off, renderer emptied, scene rebuilt.
  w->ModelInit = false;
  w->OpenGLControl()->Reset();
  ModelOpenGL& scene = *w->View().Models[0];
  ASSERT_FALSE(scene.CreateRendersData(platform::AsWindow(w.get()), true, false));
  EXPECT_EQ(Drawn(Frame()), 0);  // nothing drawn meanwhile
  ASSERT_TRUE(w->ReInit());
  EXPECT_EQ(Frame(), alongC);
  EXPECT_EQ(w->OpenGLSurface1->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(w->nVisibleAtom, scene.HQAtoms->GetVisibleSize());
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
