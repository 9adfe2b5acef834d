// The display-range dialog: its layout, the filling at activation, the
// atom count by the scene's own rules, and how it ends.
#include "scene/GroupElem3D.h"
#include "scene/ModelOpenGL.h"
#include "ui/wDispRange.h"

#include "../scene/SceneTestSupport.h"
#include "TextFits.h"
#include "UiTestSupport.h"
#include "ui/Menu.h"
#include "ui/NumEditField.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <random>

using namespace uitest;
using Dialog = wDispRange::wDispRange;

namespace {

// Each test atom is iron with the label Fe1; only its fractional position varies.
Atom At(double x, double y, double z) { return scenetest::At("Fe1", 26, x, y, z); }

} // namespace

TEST(DispRangeDialog, LayoutAndTexts) {
  Dialog d;
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.windowTitle(), "DispRange");
  EXPECT_EQ(d.size(), QSize(280, 366));
  EXPECT_EQ(d.nAtomCheck->geometry(), QRect(28, 315, 90, 20));
  EXPECT_EQ(d.DispRangeOK->geometry(), QRect(163, 315, 80, 22));
  EXPECT_EQ(d.TextField1->geometry(), QRect(28, 269, 80, 22));
  EXPECT_EQ(d.efRange[5]->geometry(), QRect(170, 204, 50, 22));
  EXPECT_EQ(d.stRange2->geometry(), QRect(20, 20, 240, 57));
  EXPECT_EQ(d.stRange2->text(), "Warnig");
  for (QLabel* label : d.Labels) EXPECT_TRUE(textfits::LabelFits(*label));
  EXPECT_TRUE(textfits::ButtonFits(*d.nAtomCheck));
  EXPECT_TRUE(textfits::ButtonFits(*d.DispRangeOK));
  const std::vector<QWidget*> order{d.nAtomCheck, d.efRange[0], d.efRange[2], d.efRange[4], d.efRange[1],
                                    d.efRange[3], d.efRange[5], d.DispRangeOK, d.TextField1};
  // Tab goes from the count button through the lower bounds, then the upper bounds, then OK and
  // last the count field.
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_EQ(NextTabStop(order[i - 1]), order[i]) << i;
}

TEST(DispRangeDialog, CrystalCountIsTheNumberTheRangeFillingDraws) {
  struct Case {
    std::array<float, 6> range;
    Atom atom;
    std::int64_t count;
  };
  const Case cases[] = {
      {{0, 1, 0, 1, 0, 1}, At(0, 0, 0), 8},            // on every face
      {{0, 1, 0, 1, 0, 1}, At(0.5, 0.5, 0.5), 1},
      {{0, 1, 0, 1, 0, 1}, At(0, 0.5, 0.5), 2},
      {{0, 1.5f, 0, 1, 0, 1}, At(0.2, 0.5, 0.5), 2},   // 0.2 and 1.2
      {{0, 1.5f, 0, 1, 0, 1}, At(-0.6, 0.5, 0.5), 1},  // 0.4; 1.4 needs a shift the filling never tries
      {{0.25f, 0.75f, 0, 1, 0, 1}, At(0.5, 0.5, 0.5), 1},
      {{0.25f, 0.75f, 0, 1, 0, 1}, At(-0.5, 0.5, 0.5), 0},  // only the shift 0 is tried
      {{1, 0, 0, 1, 0, 1}, At(0.5, 0.5, 0.5), 0},      // a swapped pair takes nothing
  };
  Dialog d;
  // isCrystal selects the periodic counting that matches the crystal filling.
  d.isCrystal = true;
  std::vector<Atom> atoms(1);
  d.Atoms = &atoms;
  for (const Case& c : cases) {
    atoms[0] = c.atom;
    d.Range = c.range;
    EXPECT_EQ(d.CountAtoms(), c.count) << c.atom.X << " in " << c.range[0] << ".." << c.range[1];
  }

  // Against the filling itself, on random atoms and ranges.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-1.5, 1.5);
  std::uniform_real_distribution<float> bound(-2.0f, 3.0f);
  ModelOpenGL scene;
  for (int i = 0; i < 200; ++i) scene.Atoms.push_back(At(coordinate(random), coordinate(random), coordinate(random)));
  d.Atoms = &scene.Atoms;
  for (int trial = 0; trial < 20; ++trial) {
    for (std::size_t k = 0; k < 6; k += 2) {
      const float a = bound(random), b = bound(random);
      // Each pair is sorted, because the filling compared against here works on a sorted range.
      scene.Range[k] = std::min(a, b);
      scene.Range[k + 1] = std::max(a, b);
    }
    d.Range = scene.Range;
    // The test requires the filling to return false before the number of atoms it drew is
    // compared.
    ASSERT_FALSE(scene.CreateAtomsInRange4Crystal(false));
    EXPECT_EQ(d.CountAtoms(), static_cast<std::int64_t>(scene.RenderAtoms().size())) << trial;
  }
}

TEST(DispRangeDialog, NonCrystalCountIsTheNumberOfSpheresShown) {
  ModelOpenGL scene;
  scene.WorkSheet1->m_isCrystal = false;
  Exporter& box = scene.m_clNonCrystalBox.emplace();
  box.m_dXmin = -1;
  box.m_dYmin = -2;
  box.m_dZmin = -3;
  scene.trans.emplace();
  scene.trans->Init(2, 4, 6, 90, 90, 90, 2);
  std::mt19937 random(3);
  // The positions reach 0.1 past the box on each side, so some spheres fall outside every range
  // tried.
  std::uniform_real_distribution<double> x(-1.1, 1.1), y(-2.1, 2.1), z(-3.1, 3.1);
  const int n = 500;
  scene.Atoms.resize(n);
  scene.HQAtoms = std::make_shared<GroupElem3D>();
  scene.HQAtoms->SetElemSize(n);
  for (int i = 0; i < n; ++i) scene.HQAtoms->GetElem(i)->Position(Vector(x(random), y(random), z(random)));

  Dialog d;
  d.isCrystal = false;
  d.Atoms = &scene.Atoms;
  d.HQAtoms = scene.HQAtoms;
  d.trans = &*scene.trans;
  // The dialog gets the same box minimum as the scene, so its count follows the same rules as the
  // visibility pass.
  d.m_dXmin = -1;
  d.m_dYmin = -2;
  d.m_dZmin = -3;
  const std::array<float, 6> ranges[] = {
      {-1, 2, -1, 2, -1, 2}, {0, 1, 0, 1, 0, 1}, {0.5f, 0.5f, 0, 1, 0, 1}, {0.2f, 0.7f, 0.1f, 0.4f, 0.3f, 0.9f}};
  for (const auto& range : ranges) {
    scene.Range = d.Range = range;
    // The scene marks its spheres visible for the same range, and its visible count is the number
    // the dialog must match.
    scene.SetAtomsVisibility4NonCrystal(false);
    EXPECT_EQ(d.CountAtoms(), scene.HQAtoms->GetVisibleSize()) << range[0] << ".." << range[1];
  }
  // The last range, 0.2 to 0.7 and so on, leaves some of the 500 spheres out.
  EXPECT_LT(d.CountAtoms(), n);
}

TEST(DispRangeDialog, ActivationFillsTheFieldsAndTheCountCheckKeepsTheTypedOrder) {
  Dialog d;
  d.isCrystal = true;
  std::vector<Atom> atoms{At(0.5, 0.5, 0.5), At(0.25, 0.5, 0.5), At(0.75, 0.5, 0.5)};
  d.Atoms = &atoms;
  d.Range = {1, 0, 0, 1, 0, 1};
  d.show();
  QApplication::setActiveWindow(&d);
  EXPECT_EQ(d.efRange[0]->text(), "1");
  EXPECT_EQ(d.efRange[1]->text(), "0");
  // Activation shows the model's total of 3 atoms, not a count over the range; the swapped a pair
  // would count 0.
  EXPECT_EQ(d.TextField1->text(), "3");
  EXPECT_EQ(d.stRange2->text().toStdString(),
            "The model has 3 atoms.  It will take a substantial amount of time.  Do you want to display a part of "
            "the model, or display all the atoms?");
  EXPECT_TRUE(textfits::LabelFits(*d.stRange2));

  d.efRange[1]->setText("0.6");
  EXPECT_EQ(d.Range[1], 0.6f);
  // The check counts over the sorted 0.6 to 1, where only the atom at 0.75 falls, but keeps Range
  // and the fields in the order typed.
  d.nAtomCheck->click();  // counts over 0.6 to 1
  EXPECT_EQ(d.TextField1->text(), "1");
  EXPECT_EQ(d.Range, (std::array<float, 6>{1, 0.6f, 0, 1, 0, 1}));
  EXPECT_EQ(d.efRange[0]->text(), "1");

  // File > Close hides without sorting; OK sorts, then hides.
  EXPECT_FALSE(Menu::Instance().Dispatch(QStringLiteral("FileClose")));
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.Range, (std::array<float, 6>{1, 0.6f, 0, 1, 0, 1}));
  d.show();
  QApplication::setActiveWindow(&d);
  // OK sorts the a pair to 0.6 to 1 and then hides the dialog.
  d.DispRangeOK->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.Range, (std::array<float, 6>{0.6f, 1, 0, 1, 0, 1}));
}

TEST(DispRangeDialog, ShowModalReturnsWithTheUsersRange) {
  auto dialog = std::make_unique<Dialog>();
  Dialog& d = *dialog;
  std::vector<Atom> atoms(3);
  d.Atoms = &atoms;
  d.Range = {0, 1, 0, 1, 0, 1};
  // A zero-delay timer runs inside ShowModal's event loop, so it edits and closes the dialog while
  // it is modal.
  QTimer::singleShot(0, &d, [&] {
    d.efRange[5]->setText("0.5");
    d.close();  // the close box
  });
  d.ShowModal();
  EXPECT_FALSE(d.isVisible());
  // The close box returns the range as typed; 0 to 0.5 on c was already in order.
  EXPECT_EQ(d.Range, (std::array<float, 6>{0, 1, 0, 1, 0, 0.5f}));

  FakeApp app;  // quitting: closes for good, the range as typed
  app.Quitting = true;
  d.Range = {1, 0, 0, 1, 0, 1};
  QTimer::singleShot(0, &d, [&] { d.close(); });
  d.ShowModal();
  EXPECT_EQ(d.Range, (std::array<float, 6>{1, 0, 0, 1, 0, 1}));
}
