#include "ui/wDispRange.h"

#include "platform/RuntimeException.h"
#include "platform/qt/Fonts.h"
#include "scene/GroupElem3D.h"
#include "scene/RangeCount.h"
#include "ui/AppServices.h"
#include "ui/Menu.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"
#include "util/NumberText.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace wDispRange {

wDispRange::wDispRange() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setWindowTitle(QStringLiteral("DispRange"));
  setFixedSize(280, 366);
  setModal(true);
  pCreateControls();

  Menu::Menu& bar = Menu::Instance();
  bar.Bind(this, QStringLiteral("FileClose"), [this] {
    // Hidden without sorting the range: the deactivation that hiding
    // brings is not the user's going elsewhere.
    m_bHidingAsTyped = true;
    hide();
    m_bHidingAsTyped = false;
    return false;
  });
  bar.BindEnableMenuItems(this, [] {
    if (MenuItem* item = FileClose()) item->setEnabled(true);
  });
}

wDispRange::~wDispRange() = default;

void wDispRange::pCreateControls() {
  const QFont font12 = platform::FontOfSize(12);
  const QFont systemFont = platform::FontOfSize(0);
  const auto label = [&](const char* name, int x, int y, int w, int h, const char* text, Qt::Alignment align) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setFont(font12);
    Labels.push_back(l);
    return l;
  };
  const auto button = [&](const char* name, int x, int y, int w, int h, const char* text, const QFont& font) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    b->setFont(font);
    b->setAutoDefault(false);
    return b;
  };
  const auto rangeField = [&](int k, int x, int y, const char* text) {
    auto* f = new NumEditField(this);
    f->setObjectName(QStringLiteral("efRange"));
    f->setGeometry(x, y, 50, 22);
    f->setFont(font12);
    f->setText(QString::fromLatin1(text));
    f->KeyDown = [f](const QString& key) { return wConfig::wConfig::RangeKeyRefused(f->text(), key); };
    connect(f, &QLineEdit::textChanged, this, [this, k](const QString& t) {
      Range[static_cast<std::size_t>(k)] = static_cast<float>(Val(t.toStdString()));
    });
    efRange[static_cast<std::size_t>(k)] = f;
  };

  nAtomCheck = button("nAtomCheck", 28, 315, 90, 20, "nAtomCheck", font12);
  connect(nAtomCheck, &QPushButton::clicked, this, [this] { nAtomCheck_Action(); });
  label("stRange", 20, 104, 120, 20, "Display Range", Qt::AlignLeft);
  label("StaticText2", 44, 138, 10, 20, "a", Qt::AlignRight);
  label("StaticText3", 44, 172, 10, 20, "b", Qt::AlignRight);
  label("StaticText4", 44, 206, 10, 20, "c", Qt::AlignRight);
  rangeField(0, 66, 136, "0");
  rangeField(2, 66, 170, "0");
  rangeField(4, 66, 204, "0");
  label("StaticText5", 128, 138, 30, 20, "<-->", Qt::AlignHCenter);
  label("StaticText6", 128, 172, 30, 20, "<-->", Qt::AlignHCenter);
  label("StaticText7", 128, 206, 30, 20, "<-->", Qt::AlignHCenter);
  rangeField(1, 170, 136, "1");
  rangeField(3, 170, 170, "1");
  rangeField(5, 170, 204, "1");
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

  const std::vector<QWidget*> order{nAtomCheck, efRange[0], efRange[2], efRange[4], efRange[1],
                                    efRange[3], efRange[5], DispRangeOK, TextField1};
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

bool wDispRange::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Event_Activate();
  if (event->type() == QEvent::WindowDeactivate && !m_bHidingAsTyped) AdjustRange();
  return QDialog::event(event);
}

void wDispRange::Event_Activate() {
  // Each text change stores the value read back from its text.
  for (std::size_t i = 0; i < efRange.size(); ++i) efRange[i]->setText(QString::fromStdString(Str(Range[i])));
  const QString n = QString::number(Atoms != nullptr ? static_cast<qulonglong>(Atoms->size()) : 0);
  TextField1->setText(n);
  stRange2->setText(QStringLiteral("The model has ^0 atoms.  It will take a substantial amount of time.  Do you "
                                   "want to display a part of the model, or display all the atoms?")
                        .replace(QStringLiteral("^0"), n));
}

void wDispRange::nAtomCheck_Action() {
  const std::array<float, 6> saved = Range;
  AdjustRange();
  TextField1->setText(QString::number(CountAtoms()));
  Range = saved;
}

void wDispRange::AdjustRange() {
  for (std::size_t i = 0; i + 1 < Range.size(); i += 2)
    if (Range[i + 1] < Range[i]) std::swap(Range[i], Range[i + 1]);
}

std::int64_t wDispRange::CountAtoms() const {
  if (Atoms == nullptr) return 0;
  if (isCrystal) return scene::CountCrystalRangeAtoms(*Atoms, Range);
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
  AdjustRange();
  hide();
  event->ignore();
}

void InstallFactory() {
  scene::SetDispRangeDialogFactory([] { return std::make_unique<wDispRange>(); });
}

} // namespace wDispRange
