// The element settings window: its layout and keys, the element columns and
// swatches, the fields writing into the scene, Redraw and closing.
#include "scene/ModelOpenGL.h"
#include "scene/RangeMemory.h"
#include "ui/wConfig.h"

#include "ElementTableEnvironment.h"
#include "FakeMessages.h"
#include "TextFits.h"
#include "UiTestSupport.h"
#include "crystal/mAtom.h"
#include "ui/Menu.h"
#include "ui/NumEditField.h"
#include "ui/RangeBlock.h"
#include "worksheet/WorkSheet1.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <cstring>
#include <memory>

using namespace uitest;
using Config = wConfig::wConfig;

namespace {

// A scene with `n` elements (atomic numbers 1, 2, ...), sizes 0.5, 0.6, ...
// and colours 10, 20, ... in red.
std::unique_ptr<ModelOpenGL> SceneWithElements(int n) {
  // Each element i gets atomic number i + 1, red 10·(i + 1) and size 0.5 + 0.1·i, so for n = 5 the
  // last element is number 5 with red 50 and size 0.9; the columns and swatch tests below rely on
  // these values.
  auto s = std::make_unique<ModelOpenGL>();
  s->Myname = "Test";
  for (int i = 0; i < n; ++i)
    s->Elements.push_back(Element{i + 1, Color{static_cast<std::uint8_t>(10 * (i + 1)), 0, 0}, 0.5f + 0.1f * i});
  return s;
}

// The target model is set before Init, because Init fills the title, unit and element columns from
// that model.
std::unique_ptr<Config> WindowOn(ModelOpenGL& scene) {
  auto w = std::make_unique<Config>();
  w->SetTargetModel(&scene);
  w->Init();
  return w;
}

// A scene loaded from a CIF file of the test data, with its render data.
std::unique_ptr<ModelOpenGL> LoadedScene(const char* file) {
  auto s = std::make_unique<ModelOpenGL>();
  EXPECT_TRUE(s->InitializeWithCIF(nullptr, fs::path(LUMIVANE_TEST_DATA) / file, true));
  return s;
}

} // namespace

TEST(ConfigWindow, ControlsStandAtTheirRectanglesHiddenAndTheirTextsFit) {
  Config w;
  EXPECT_FALSE(w.isVisible());
  // The window has a fixed size: the equal minimum and maximum below keep it from being resized.
  EXPECT_EQ(w.size(), QSize(280, 366));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resizable
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

  struct Place {
    QWidget* control;
    QRect rect;
  };
  const Place places[] = {
      {w.pbDraw, {191, 319, 69, 20}},      {w.efElement[0], {77, 14, 45, 20}}, {w.efSize[0], {77, 35, 45, 20}},
      {w.rColors[0], {77, 56, 45, 20}},    {w.efElement[3], {215, 14, 45, 20}}, {w.efSize[2], {169, 35, 45, 20}},
      {w.rColors[1], {123, 56, 45, 20}},   {w.sbElements, {77, 76, 183, 16}},  {w.efRange[0], {66, 136, 50, 22}},
      {w.efRange[3], {170, 170, 50, 22}},  {w.efRange[4], {66, 204, 50, 22}},  {w.efScale, {44, 270, 60, 22}},
      {w.stUnit, {138, 272, 60, 20}},      {w.Lines[0], {77, 34, 183, 1}},     {w.Lines[4], {214, 14, 1, 63}},
  };
  // The object name in the failure message tells which control is in the wrong place.
  for (const Place& p : places) EXPECT_EQ(p.control->geometry(), p.rect) << p.control->objectName().toStdString();

  // Texts before Init.
  EXPECT_EQ(w.stUnit->text(), "^0");
  // Even indices hold the lower bound of each axis and odd indices the upper one, so the unit
  // range reads 0 to 1 on every axis.
  for (int k : {0, 2, 4}) EXPECT_EQ(w.efRange[k]->text(), "0");
  for (int k : {1, 3, 5}) EXPECT_EQ(w.efRange[k]->text(), "1");
  EXPECT_EQ(w.efScale->text(), "1");
  EXPECT_EQ(w.efSize[0]->maxLength(), 4);
  EXPECT_TRUE(w.efElement[0]->isReadOnly());
  EXPECT_EQ(w.efScale->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(w.Labels.size(), 13u);
  for (QLabel* label : w.Labels) EXPECT_TRUE(textfits::LabelFits(*label));
  EXPECT_TRUE(textfits::LabelFits(*w.stUnit, QStringLiteral("Angstrom")));
  EXPECT_TRUE(textfits::ButtonFits(*w.pbDraw));
  EXPECT_EQ(w.pbDraw->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));

  // The focus order.
  const std::vector<QWidget*> order{w.pbDraw,     w.efElement[0], w.efSize[0],    w.sbElements,   w.efRange[0],
                                    w.efRange[2], w.efRange[4],   w.efRange[1],   w.efRange[3],   w.efRange[5],
                                    w.efScale,    w.efElement[1], w.efSize[1],    w.efElement[2], w.efSize[2],
                                    w.efElement[3], w.efSize[3]};
  // Tab goes from Redraw into the first column, then the scroll bar, the three lower bounds, the
  // three upper bounds and the scale, and only then through the remaining columns.
  for (std::size_t i = 1; i < order.size(); ++i)
    EXPECT_EQ(NextTabStop(order[i - 1]), order[i]) << "after " << i - 1;
  // The swatches react to the mouse only, so they never take a tab stop.
  for (QWidget* swatch : w.rColors) EXPECT_EQ(swatch->focusPolicy(), Qt::NoFocus);
}

TEST(ConfigWindow, RangeAndScaleKeyFilter) {
  struct Case {
    const char* text;
    QString key;
    bool refused;
  };
  // Digits and a single point pass, and a second point, minus, exponent, comma and space are
  // refused; backspace, delete and the other control characters always pass so that editing and
  // navigation keep working.
  const Case cases[] = {
      {"", "5", false},       {"1", ".", false},     {"1.5", ".", true},  {"1", "-", true},   {"1", "e", true},
      {"1", ",", true},       {"1.", "\b", false},   {"1", "\x7f", false}, {"", "\x1c", false}, {"", "\x01", false},
      {"", "\x04", false},    {"", " ", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rangeblock::RangeKeyRefused(QString::fromLatin1(c.text), c.key), c.refused)
        << "text '" << c.text << "' key " << int(c.key.at(0).unicode());

  // The same on real keys, with the navigation keys as control codes.
  Config w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  NumEditField& f = *w.efRange[1];
  f.setFocus();
  f.clear();
  // The second point, the minus, the x and the comma are all refused, which leaves 1.5.
  QTest::keyClicks(&f, "1.5.-x,");
  EXPECT_EQ(f.text(), "1.5");
  // Home then 2 gives 21.5; End then Left puts the cursor before the 5; Delete removes the 5 and
  // Backspace removes the point, which leaves 21.
  QTest::keyClick(&f, Qt::Key_Home);
  QTest::keyClick(&f, Qt::Key_2);
  QTest::keyClick(&f, Qt::Key_End);
  QTest::keyClick(&f, Qt::Key_Left);
  QTest::keyClick(&f, Qt::Key_Delete);
  QTest::keyClick(&f, Qt::Key_Backspace);
  EXPECT_EQ(f.text(), "21");
  f.selectAll();  // the point would go with the selection: still refused
  f.setText("0.5");
  f.selectAll();
  // The point is refused even though the selection holding the existing point would be replaced by
  // it, because the check looks at the whole current text.
  QTest::keyClick(&f, Qt::Key_Period);
  EXPECT_EQ(f.text(), "0.5");
  // A size field takes four characters and no minus.
  NumEditField& size = *w.efSize[0];
  // The size field is enabled explicitly so that the key clicks reach it whatever the state of its
  // column.
  size.setEnabled(true);
  size.setFocus();
  // The minus is refused and the four-character limit then cuts 1.2345 down to 1.23.
  QTest::keyClicks(&size, "-1.2345");
  EXPECT_EQ(size.text(), "1.23");
}

TEST(ConfigWindow, ElementColumnsAndScrollBar) {
  // Three elements: no scrolling, the last column empty, disabled and white.
  auto three = SceneWithElements(3);
  auto w = WindowOn(*three);
  EXPECT_EQ(w->windowTitle(), "Test");
  // Three elements fit in the four columns, so the bar has nothing to scroll.
  EXPECT_EQ(w->sbElements->maximum(), 0);
  EXPECT_EQ(w->efElement[0]->text(), "H");
  EXPECT_EQ(w->efElement[2]->text(), "Li");
  EXPECT_EQ(w->efSize[1]->text(), "0.6");
  EXPECT_TRUE(w->efSize[2]->isEnabled());
  EXPECT_FALSE(w->efElement[3]->isEnabled());
  EXPECT_FALSE(w->efSize[3]->isEnabled());
  EXPECT_FALSE(w->rColors[3]->isEnabled());
  EXPECT_TRUE(w->efElement[3]->text().isEmpty());
  // Pixel (5, 5) lies inside the 45 by 20 swatch; a column without an element is painted white.
  EXPECT_EQ(w->rColors[3]->grab().toImage().pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(w->rColors[0]->grab().toImage().pixelColor(5, 5), QColor(10, 0, 0));

  // Five elements: the bar runs 0 to 1; at 1 the columns show elements 1 to 4.
  auto five = SceneWithElements(5);
  five->WorkSheet1->Opt1 = 1;
  auto v = WindowOn(*five);
  EXPECT_EQ(v->stUnit->text(), "nm");
  // Five elements in four columns leave one step of scrolling, so the maximum is 5 − 4 = 1.
  EXPECT_EQ(v->sbElements->maximum(), 1);
  v->sbElements->setValue(1);
  EXPECT_EQ(v->efElement[0]->text(), "He");
  EXPECT_EQ(v->efElement[3]->text(), "B");
  // At offset 1, column 3 shows element index 4, whose red is 10·5 = 50.
  EXPECT_EQ(v->rColors[3]->grab().toImage().pixelColor(5, 5), QColor(50, 0, 0));
  // An edit of a size field goes to the element shown in its column.
  v->efSize[3]->setText("2.5");
  // Column 3 at offset 1 is element index 4; index 3 keeps its size of 0.5 + 0.1·3 = 0.8.
  EXPECT_EQ(five->Elements[4].Size, 2.5f);
  EXPECT_EQ(five->Elements[3].Size, 0.8f);
  // The first window's scene kept the default Opt1, so its unit stays Angstrom while the second
  // window shows nm.
  EXPECT_EQ(w->stUnit->text(), "Angstrom");
}

TEST(ConfigWindow, FillingTheFieldsLeavesTheSceneBitIdentical) {
  auto s = SceneWithElements(6);
  // The values are chosen so that they do not survive a round trip through short text, such as
  // 1/3, 1e-7 and 123456.78; filling the fields must not parse its own text back into the scene.
  s->Range = {0.1f, 1.0f / 3.0f, -2.5f, 1e-7f, 0.7f, 123456.78f};
  s->Scale = 0.3f;
  const std::array<float, 6> range = s->Range;
  const std::vector<Element> elements = s->Elements;
  auto w = WindowOn(*s);
  // Scrolling away and back refills every column, which would write back any value that had been
  // changed by formatting.
  w->sbElements->setValue(2);
  w->sbElements->setValue(0);
  // memcmp compares the bits, so even a float that differs only in its last place fails here.
  EXPECT_EQ(std::memcmp(s->Range.data(), range.data(), sizeof range), 0);
  const float scale = 0.3f;
  EXPECT_EQ(std::memcmp(&s->Scale, &scale, sizeof scale), 0);
  for (std::size_t i = 0; i < elements.size(); ++i) EXPECT_TRUE(s->Elements[i].Compare(elements[i])) << i;

  // Edits by the user go straight into the scene.
  w->efRange[3]->setText("2.5");
  w->efScale->setText("0.25");
  EXPECT_EQ(s->Range[3], 2.5f);
  EXPECT_EQ(s->Scale, 0.25f);
}

TEST(ConfigWindow, SwatchOpensThePickerOnAReleaseInsideIncludingItsEdges) {
  auto s = SceneWithElements(3);
  auto w = WindowOn(*s);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  int opened = 0;
  QColor answer;
  // The picker is replaced by a lambda, so no real colour dialog opens; the initial colour must be
  // element index 1's, which is (20, 0, 0).
  w->PickColor = [&](const QColor& initial) {
    ++opened;
    EXPECT_EQ(initial, QColor(20, 0, 0));
    return answer;
  };
  QWidget& swatch = *w->rColors[1];
  const auto click = [&](QWidget& target, QPoint at) {
    // The press is always at (1, 1); only the point of the release decides whether the picker
    // opens.
    QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&target, Qt::LeftButton, {}, at);
  };

  answer = QColor();  // cancelled: the old colour stays
  // In a 45 by 20 swatch, (45, 20) is one pixel past the last one on each axis, and it still
  // counts as inside.
  click(swatch, QPoint(45, 20));  // the right and bottom edges count
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(s->Elements[1].myColor, (Color{20, 0, 0}));

  // One pixel further out on either axis, (46, 10) and (10, 21), does not open the picker.
  click(swatch, QPoint(46, 10));
  click(swatch, QPoint(10, 21));
  EXPECT_EQ(opened, 1);  // outside

  answer = QColor(0, 128, 255);
  click(swatch, QPoint(0, 0));
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(s->Elements[1].myColor, (Color{0, 128, 255}));
  // The swatch repaints later, so the test polls its pixels rather than checking them at once.
  EXPECT_TRUE(WaitFor([&] { return swatch.grab().toImage().pixelColor(3, 3) == QColor(0, 128, 255); }));

  // With three elements, column 3 is empty and its swatch ignores clicks.
  click(*w->rColors[3], QPoint(5, 5));  // no element in that column
  EXPECT_EQ(opened, 2);

  // The pointing finger over an element only; the arrow on leaving.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(&swatch, &enter);
  EXPECT_EQ(swatch.cursor().shape(), Qt::PointingHandCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&swatch, &leave);
  EXPECT_EQ(swatch.cursor().shape(), Qt::ArrowCursor);
  QApplication::sendEvent(w->rColors[3], &enter);
  EXPECT_EQ(w->rColors[3]->cursor().shape(), Qt::ArrowCursor);
}

TEST(ConfigWindow, RedrawBuildsFromTheSortedRangeAndHandsTheTypedRangeToReInit) {
  auto s = LoadedScene("LaCl3.cif");
  // The range loaded with the file is the unit range, so this count is the baseline for the 0 to 1
  // comparison below.
  const std::size_t unitRangeAtoms = s->RenderAtoms().size();
  ASSERT_GT(unitRangeAtoms, 0u);
  auto w = WindowOn(*s);
  std::vector<std::string> calls;
  std::array<float, 6> rangeAtReInit{};
  w->wTarget.StopDrawing = [&] { calls.push_back("stop"); };
  w->wTarget.ReInit = [&] {
    calls.push_back("ReInit");
    rangeAtReInit = s->Range;
    return true;
  };
  // a is typed as 1 to 0, a swapped pair, to check that Redraw sorts it for building but not for
  // ReInit.
  w->efRange[0]->setText("1");
  w->efRange[1]->setText("0");
  // The drawing is stopped before ReInit, and ReInit sees the range as typed, {1, 0, ...}.
  w->pbDraw_Action();
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "ReInit"}));
  EXPECT_EQ(rangeAtReInit, (std::array<float, 6>{1, 0, 0, 1, 0, 1}));
  EXPECT_EQ(s->RenderAtoms().size(), unitRangeAtoms);  // built over a from 0 to 1
  // Sorting for the build leaves the field text as typed.
  EXPECT_EQ(w->efRange[0]->text(), "1");

  // A larger range and bigger spheres show after Redraw.
  s->Elements[0].Size = 2.0f;
  w->efRange[0]->setText("0");
  w->efRange[1]->setText("2");
  w->pbDraw_Action();
  EXPECT_GT(s->RenderAtoms().size(), unitRangeAtoms);
  // For an element size of 2.0 the first sphere reports a size of 1.0 after Redraw.
  EXPECT_EQ(s->HQAtoms->GetElem(0)->Size(), 1.0f);
}

TEST(ConfigWindow, ReturnInEveryFieldPressesRedraw) {
  auto s = LoadedScene("LaCl3.cif");
  auto w = WindowOn(*s);
  int redraws = 0;
  // The comma expression counts the call and then returns true.
  w->wTarget.ReInit = [&] { return ++redraws, true; };
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QSignalSpy pressed(w->pbDraw, &QPushButton::clicked);
  std::vector<QLineEdit*> fields;
  // LaCl3 has two elements, so only the first two columns are enabled; the other columns would
  // fail the enabled check below.
  for (std::size_t i = 0; i < 2; ++i) fields.push_back(w->efElement[i]);  // La and Cl
  for (std::size_t i = 0; i < 2; ++i) fields.push_back(w->efSize[i]);
  for (NumEditField* f : w->efRange) fields.push_back(f);
  fields.push_back(w->efScale);
  int expected = 0;
  for (QLineEdit* field : fields) {
    SCOPED_TRACE(field->objectName().toStdString());
    ASSERT_TRUE(field->isEnabled());
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    ++expected;
    // Each Return clicks Redraw exactly once, so both counters rise by one per field.
    EXPECT_EQ(pressed.count(), expected);
    EXPECT_EQ(redraws, expected);
  }
  w->hide();
}

TEST(ConfigWindow, RedrawRefusesABadScaleOrARangeTooLargeForMemoryAndChangesNothing) {
  auto s = LoadedScene("LaCl3.cif");
  const std::size_t built = s->RenderAtoms().size();
  auto w = WindowOn(*s);
  int targetCalls = 0;
  w->wTarget.StopDrawing = [&] { ++targetCalls; };
  w->wTarget.ReInit = [&] {
    ++targetCalls;
    return true;
  };
  FakeMessages messages;
  // 0, an empty text and a lone point are each refused with the same message before anything is
  // drawn.
  for (const char* scale : {"0", "", "."}) {
    w->efScale->setText(QString::fromLatin1(scale));
    w->pbDraw_Action();
  }
  EXPECT_EQ(messages.shown.size(), 3u);
  for (const std::string& m : messages.shown) EXPECT_EQ(m, "The scale must be a number greater than 0.");
  w->efScale->setText("1");

  // With the available memory reported as 1 MB, a range of 0 to 1000 on two axes is too large to
  // build.
  scene::SetAvailableMemorySource([] { return std::uint64_t{1} << 20; });  // 1 MB
  w->efRange[1]->setText("1000");
  w->efRange[0]->setText("5");  // a swapped pair is checked as sorted
  w->efRange[5]->setText("1000");
  w->pbDraw_Action();
  // The empty source restores the default memory source for later tests.
  scene::SetAvailableMemorySource({});
  ASSERT_EQ(messages.shown.size(), 4u);
  EXPECT_NE(messages.shown[3].find("MB of memory"), std::string::npos) << messages.shown[3];
  // A refused Redraw calls neither StopDrawing nor ReInit, and the atoms already built stay as
  // they are.
  EXPECT_EQ(targetCalls, 0);
  EXPECT_EQ(s->RenderAtoms().size(), built);
  EXPECT_EQ(s->Range[0], 5.0f);  // still as typed
}

TEST(ConfigWindow, CloseBoxHidesAndSortsFileCloseHidesQuittingCloses) {
  auto s = SceneWithElements(1);
  auto w = WindowOn(*s);
  s->Range = {1, 0, 0, 1, 0, 1};
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  // close returns false because the close box only hides the window, and it sorts the scene's
  // range on the way.
  EXPECT_FALSE(w->close());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(s->Range, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));

  s->Range = {1, 0, 0, 1, 0, 1};
  w->show();
  QApplication::setActiveWindow(w.get());
  // File Close goes to the active window and hides it, but leaves the scene's range unsorted.
  EXPECT_FALSE(Menu::Instance().Dispatch(QStringLiteral("FileClose")));
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(s->Range, (std::array<float, 6>{1, 0, 0, 1, 0, 1}));  // not sorted

  // Going to another window sorts the scene's range, not the fields.
  w->efRange[0]->setText("1");
  w->efRange[1]->setText("0");
  w->show();
  QApplication::setActiveWindow(w.get());
  QWidget other;
  other.show();
  // Deactivation sorts the scene's range, while the fields keep the 1 to 0 typed into them.
  QApplication::setActiveWindow(&other);
  EXPECT_EQ(s->Range, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(w->efRange[0]->text(), "1");

  s->Range = {1, 0, 0, 1, 0, 1};
  FakeApp app;
  app.Quitting = true;
  // While the app is quitting, the close is accepted and nothing is sorted.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(s->Range, (std::array<float, 6>{1, 0, 0, 1, 0, 1}));
}

TEST(ConfigWindow, ASceneThatGoesTakesItsWindowWithIt) {
  // The factory is installed so that CreateConfigWindow makes a wConfig that ConfigWindowOf can
  // find.
  wConfig::InstallFactory();
  auto s = SceneWithElements(2);
  s->CreateConfigWindow();
  // The QPointer becomes null once the window is deleted, which lets the test see that the window
  // went with the scene.
  QPointer<Config> w = wConfig::ConfigWindowOf(*s);
  ASSERT_FALSE(w.isNull());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->efElement[1]->text(), "He");
  w->show();
  s.reset();  // replaced by a later load
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(VisibleWindows<Config>().empty());
  // The factory is cleared so that later tests create no config windows.
  scene::SetConfigWindowFactory({});
}
