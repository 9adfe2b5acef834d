/*
 * Builds and runs the display-range dialog. The six range fields write their values into Range
 * through the range block's callback. Each activation refills the fields, the atom count and the
 * warning from Range and Atoms. nAtomCheck counts the atoms a sorted copy of the range would draw,
 * shows the count in TextField1, and leaves Range as typed. A normal close sorts each pair and
 * hides the dialog for reuse; while the application quits, it rejects and really closes.
 */
#include "ui/wDispRange.h"

#include "platform/RuntimeException.h"
#include "platform/qt/Fonts.h"
#include "scene/GroupElem3D.h"
#include "scene/RangeCount.h"
#include "ui/AppServices.h"
#include "ui/NumEditField.h"
#include "ui/RangeBlock.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace wDispRange {

wDispRange::wDispRange() {
  rangeblock::SetUpWindow(*this, QStringLiteral("DispRange"), m_bHidingAsTyped);
  setModal(true);
  pCreateControls();
}

wDispRange::~wDispRange() = default;

void wDispRange::pCreateControls() {
  const QFont font12 = platform::FontOfSize(12);
  const QFont systemFont = platform::FontOfSize(0);
  const auto label = [&](const char* name, int x, int y, int w, int h, const char* text, Qt::Alignment align) {
    Labels.push_back(rangeblock::NewLabel(*this, name, {x, y, w, h}, text, align, font12));
    return Labels.back();
  };
  const auto button = [&](const char* name, int x, int y, int w, int h, const char* text, const QFont& font) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    b->setFont(font);
    b->setAutoDefault(false);
    return b;
  };
  nAtomCheck = button("nAtomCheck", 28, 315, 90, 20, "nAtomCheck", font12);
  connect(nAtomCheck, &QPushButton::clicked, this, [this] { nAtomCheck_Action(); });
  // Field k stores its value in Range[k], so Range always holds what was last typed, even when a
  // pair is reversed.
  efRange = rangeblock::NewRangeBlock(*this, Labels,
                                      [this](int k, float value) { Range[static_cast<std::size_t>(k)] = value; });
  DispRangeOK = button("DispRangeOK", 163, 315, 80, 22, "OK", systemFont);
  DispRangeOK->setDefault(true);  // Return ends the dialog
  connect(DispRangeOK, &QPushButton::clicked, this, [this] { close(); });
  TextField1 = new QLineEdit(this);
  TextField1->setObjectName(QStringLiteral("TextField1"));
  TextField1->setGeometry(28, 269, 80, 22);
  TextField1->setFont(systemFont);
  // 20 pixels wider than the design's 130, which the text overruns.
  label("stRange1", 113, 270, 150, 20, "atoms in Display Range", Qt::AlignLeft);
  stRange2 = label("stRange2", 20, 20, 240, 57, "Warnig", Qt::AlignLeft);
  stRange2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  stRange2->setWordWrap(true);

  // Visits fields 0, 2, 4 and then 1, 3, 5: the first member of each pair, then the second.
  const std::vector<QWidget*> order{nAtomCheck, efRange[0], efRange[2], efRange[4], efRange[1],
                                    efRange[3], efRange[5], DispRangeOK, TextField1};
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

bool wDispRange::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Event_Activate();
  // Leaving the dialog sorts the pairs unless m_bHidingAsTyped is set, so a range read afterwards
  // is ordered.
  if (event->type() == QEvent::WindowDeactivate && !m_bHidingAsTyped) AdjustRange();
  return QDialog::event(event);
}

void wDispRange::Event_Activate() {
  // Each text change stores the value read back from its text.
  for (std::size_t i = 0; i < efRange.size(); ++i) efRange[i]->setText(rangeblock::Text(Range[i]));
  // Without Atoms, the count and the warning show 0.
  const QString n = QString::number(Atoms != nullptr ? static_cast<qulonglong>(Atoms->size()) : 0);
  TextField1->setText(n);
  stRange2->setText(QStringLiteral("The model has ^0 atoms.  It will take a substantial amount of time.  Do you "
                                   "want to display a part of the model, or display all the atoms?")
                        .replace(QStringLiteral("^0"), n));
}

void wDispRange::nAtomCheck_Action() {
  // The typed pairs are put back afterwards, so the fields still match Range; only the count uses
  // the sorted copy.
  const std::array<float, 6> saved = Range;
  AdjustRange();
  TextField1->setText(QString::number(CountAtoms()));
  Range = saved;
}

void wDispRange::AdjustRange() {
  // Steps through the pairs (0,1), (2,3), (4,5); for example, (0.8, 0.2) becomes (0.2, 0.8), and
  // equal values stay as they are.
  for (std::size_t i = 0; i + 1 < Range.size(); i += 2)
    if (Range[i + 1] < Range[i]) std::swap(Range[i], Range[i + 1]);
}

std::int64_t wDispRange::CountAtoms() const {
  if (Atoms == nullptr) return 0;
  if (isCrystal) return scene::CountCrystalRangeAtoms(*Atoms, Range);
  // A crystal is counted from Atoms alone; a non-crystal also needs trans and HQAtoms.
  if (trans == nullptr || !HQAtoms) throw NilObjectException("The display-range dialog has no transform or spheres.");
  const scene::VisibleBox box = scene::NonCrystalVisibleBox(Range, *trans, Vector(m_dXmin, m_dYmin, m_dZmin));
  return scene::CountNonCrystalRangeAtoms(*HQAtoms, static_cast<std::int64_t>(Atoms->size()), box);
}

void wDispRange::closeEvent(QCloseEvent* event) {
  const AppServices* app = AppServices::Instance();
  if (app != nullptr && app->Quitting) {  // closes for good, Range as typed
    done(QDialog::Rejected);
    event->accept();
    return;
  }
  // Ignoring the event keeps the dialog alive, while hide ends exec so ShowModal returns with the
  // sorted Range.
  AdjustRange();
  hide();
  event->ignore();
}

void InstallFactory() {
  // Each call of the factory makes a new, hidden dialog.
  scene::SetDispRangeDialogFactory([] { return std::make_unique<wDispRange>(); });
}

} // namespace wDispRange
