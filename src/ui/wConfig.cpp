/*
 * Implements the settings window of one scene. pCreateControls builds four element columns
 * (read-only symbol, size field, colour swatch) scrolled by sbElements, then the shared range
 * block and the scale field. Init and pShowElements copy the scene's values into those controls
 * with pIsShowing set, so that the text-change handlers, which write back into the scene, ignore
 * those changes. Edits reach the scene through platform::AfterJobs. pbDraw_Action builds new
 * render data inside a job scope and puts the old data back when the build is cancelled or throws.
 * closeEvent only hides the window unless it is disposing or the program is quitting.
 */
#include "ui/wConfig.h"

#include "crystal/mAtom.h"
#include "platform/MsgBox.h"
#include "platform/qt/Fonts.h"
#include "platform/StepFailure.h"
#include "platform/qt/ProgressSheet.h"
#include "scene/ModelOpenGL.h"
#include "scene/RangeMemory.h"
#include "ui/AppServices.h"
#include "ui/NumEditField.h"
#include "ui/RangeBlock.h"
#include "worksheet/WorkSheet1.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace wConfig {

namespace {

using rangeblock::Number;
using rangeblock::Text;

bool Quitting() {
  const AppServices* app = AppServices::Instance();
  // With no AppServices instance the program counts as not quitting.
  return app != nullptr && app->Quitting;
}

// A one-pixel black line of the element grid.
QWidget* NewLine(QWidget* parent, int x1, int y1, int x2, int y2) {
  auto* line = new QWidget(parent);
  // Both end points are included: the line from 77 to 259 is 183 wide and 1 high.
  line->setGeometry(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, Qt::black);
  line->setPalette(palette);
  return line;
}

} // namespace

// ------------------------------------------------------------------ rColor

rColor::rColor(wConfig* owner, int index) : QWidget(owner), Index(index), m_clOwner(owner) {
  setObjectName(QStringLiteral("rColor"));
  setFocusPolicy(Qt::NoFocus);
}

void rColor::paintEvent(QPaintEvent*) { m_clOwner->rColor_Paint(*this); }

void rColor::enterEvent(QEnterEvent*) {
  // The pointing cursor shows only over a column that has an element; empty columns past the list
  // keep the arrow.
  if (m_clOwner->pElementOf(Index) != nullptr) setCursor(Qt::PointingHandCursor);
}

void rColor::leaveEvent(QEvent*) { setCursor(Qt::ArrowCursor); }

// The press is taken so that the swatch receives the release.
void rColor::mousePressEvent(QMouseEvent* event) { event->accept(); }

void rColor::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The position is relative to the swatch, so rColor_MouseUp can drop a release that was dragged
  // outside it.
  m_clOwner->rColor_MouseUp(*this, p.x(), p.y());
}

// ----------------------------------------------------------------- wConfig

wConfig::wConfig() {
  rangeblock::SetUpWindow(*this, QString(), m_bHidingAsTyped);
  // Set before the controls are built; it can be replaced later, and rColor_MouseUp calls it only
  // while it is set.
  PickColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this, QString()); };
  pCreateControls();
}

wConfig::~wConfig() = default;

void wConfig::pCreateControls() {
  const QFont font12 = platform::FontOfSize(12);
  const QFont font10 = platform::FontOfSize(10);
  const auto label = [&](const char* name, int x, int y, int w, int h, const char* text, Qt::Alignment align,
                         const QFont& font) {
    Labels.push_back(rangeblock::NewLabel(*this, name, {x, y, w, h}, text, align, font));
    return Labels.back();
  };
  const auto field = [&](const char* name, int x, int y, int w, int h, const char* text) {
    auto* f = new NumEditField(this);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(x, y, w, h);
    f->setFont(font12);
    f->setText(QString::fromLatin1(text));
    // Return clicks the button instead of calling pbDraw_Action, so it takes the same path as a
    // mouse click.
    connect(f, &QLineEdit::returnPressed, this, [this] { pbDraw->click(); });
    return f;
  };

  pbDraw = new QPushButton(QStringLiteral("&Redraw"), this);
  pbDraw->setObjectName(QStringLiteral("pbDraw"));
  pbDraw->setGeometry(191, 319, 69, 20);
  pbDraw->setFont(font12);
  pbDraw->setDefault(true);
  connect(pbDraw, &QPushButton::clicked, this, [this] { pbDraw_Action(); });

  const auto column = [&](int i) {
    // Columns are 45 wide and 46 apart: 77, 123, 169 and 215. The one-pixel gaps at 122, 168 and
    // 214 hold the vertical grid lines.
    const int x = 77 + 46 * i;
    auto* element = new QLineEdit(this);
    element->setObjectName(QStringLiteral("efElement"));
    element->setGeometry(x, 14, 45, 20);
    element->setFont(font12);
    element->setReadOnly(true);
    element->setFrame(false);
    // Return presses Redraw here too, as in every field of the window.
    connect(element, &QLineEdit::returnPressed, this, [this] { pbDraw->click(); });
    efElement[static_cast<std::size_t>(i)] = element;

    NumEditField* size = field("efSize", x, 35, 45, 20, "");
    size->AbortMinus = true;
    size->setMaxLength(4);
    size->setFrame(false);
    connect(size, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      // Text set by pShowElements or Init arrives here with pIsShowing true and is not written
      // back into the scene.
      if (pIsShowing) return;
      // What a running job reads changes once it has ended.
      const int offset = pOffsetShowElements;
      platform::AfterJobs(this, [this, i, offset, text] {
        const std::int64_t e = std::int64_t{offset} + i;
        // The bounds are checked again when the deferred call runs, because the scene or its
        // element list may differ by then.
        if (TargetModel != nullptr && e >= 0 && e < static_cast<std::int64_t>(TargetModel->Elements.size()))
          TargetModel->Elements[static_cast<std::size_t>(e)].Size = Number(text);
      });
    });
    efSize[static_cast<std::size_t>(i)] = size;

    auto* swatch = new rColor(this, i);
    swatch->setGeometry(x, 56, 45, 20);
    rColors[static_cast<std::size_t>(i)] = swatch;
  };
  column(0);

  sbElements = new QScrollBar(Qt::Horizontal, this);
  sbElements->setObjectName(QStringLiteral("sbElements"));
  sbElements->setGeometry(77, 76, 183, 16);
  // Init replaces this maximum with one that fits the scene's element count.
  sbElements->setRange(0, 100);
  sbElements->setSingleStep(1);
  sbElements->setPageStep(20);
  sbElements->setTracking(true);
  sbElements->setFocusPolicy(Qt::StrongFocus);
  connect(sbElements, &QScrollBar::valueChanged, this, [this](int v) { sbElements_ValueChanged(v); });

  // k is the range index, 0 to 5, passed straight into Range; the same pIsShowing guard applies as
  // for the sizes.
  efRange = rangeblock::NewRangeBlock(*this, Labels, [this](int k, float value) {
    if (pIsShowing || TargetModel == nullptr) return;
    platform::AfterJobs(this, [this, k, value] {
      if (TargetModel != nullptr) TargetModel->Range[static_cast<std::size_t>(k)] = value;
    });
  });
  for (NumEditField* f : efRange) connect(f, &QLineEdit::returnPressed, this, [this] { pbDraw->click(); });

  label("stScale", 20, 238, 110, 20, "Scale", Qt::AlignLeft, font12);
  efScale = field("efScale", 44, 270, 60, 22, "1");
  efScale->AbortMinus = true;
  efScale->setAlignment(Qt::AlignRight);
  // The scale field refuses keys by the same rule as the range fields.
  efScale->KeyDown = [this](const QString& key) { return rangeblock::RangeKeyRefused(efScale->text(), key); };
  connect(efScale, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (pIsShowing || TargetModel == nullptr) return;
    platform::AfterJobs(this, [this, text] {
      if (TargetModel != nullptr) TargetModel->Scale = Number(text);
    });
  });
  label("StaticText10", 116, 272, 10, 20, "/", Qt::AlignHCenter, font12);
  stUnit = label("stUnit", 138, 272, 60, 20, "^0", Qt::AlignLeft, font12);
  label("stElement", 20, 14, 45, 20, "Element", Qt::AlignRight, font10);
  label("stSize", 20, 35, 45, 20, "Size", Qt::AlignRight, font10);
  label("stColor", 20, 56, 45, 20, "Color", Qt::AlignRight, font10);
  for (int i = 1; i < 4; ++i) column(i);

  // Two horizontal lines, under the symbol row and the size row, and three vertical lines in the
  // gaps between the four columns.
  Lines = {NewLine(this, 77, 34, 259, 34), NewLine(this, 77, 55, 259, 55), NewLine(this, 122, 14, 122, 76),
           NewLine(this, 168, 14, 168, 76), NewLine(this, 214, 14, 214, 76)};

  // Keyboard focus: Redraw, column 0, the scroll bar, the minima, the
  // maxima, the scale, then columns 1 to 3.
  std::vector<QWidget*> order{pbDraw, efElement[0], efSize[0], sbElements, efRange[0], efRange[2], efRange[4],
                              efRange[1], efRange[3], efRange[5], efScale};
  for (std::size_t i = 1; i < 4; ++i) {
    order.push_back(efElement[i]);
    order.push_back(efSize[i]);
  }
  // Each widget is chained to the one before it, so focus follows the vector's order.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void wConfig::Init() {
  if (TargetModel == nullptr) return;
  pIsShowing = true;
  setWindowTitle(QString::fromStdString(TargetModel->Myname));
  for (std::size_t k = 0; k < efRange.size(); ++k) efRange[k]->setText(Text(TargetModel->Range[k]));
  const auto n = static_cast<std::int64_t>(TargetModel->Elements.size());
  // The last scroll position shows the last four elements: 10 elements give a maximum of 6, which
  // shows elements 6 to 9. Four or fewer give 0.
  sbElements->setMaximum(static_cast<int>(std::clamp<std::int64_t>(n - 4, 0, INT32_MAX)));
  efScale->setText(Text(TargetModel->Scale));
  // Cleared before pShowElements and pShowUnit, which set and clear the guard themselves.
  pIsShowing = false;
  pShowElements(0);
  pShowUnit();
}

::Element* wConfig::pElementOf(int column) const {
  if (TargetModel == nullptr) return nullptr;
  // The sum is taken in 64 bits so the offset plus the column cannot overflow int.
  const std::int64_t e = std::int64_t{pOffsetShowElements} + column;
  if (e < 0 || e >= static_cast<std::int64_t>(TargetModel->Elements.size())) return nullptr;
  return &TargetModel->Elements[static_cast<std::size_t>(e)];
}

void wConfig::pShowElements(int first) {
  pIsShowing = true;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const std::int64_t index = std::int64_t{first} + i;
    // Columns past the end of the list are disabled and emptied.
    const bool exists = TargetModel != nullptr && index < static_cast<std::int64_t>(TargetModel->Elements.size());
    efElement[c]->setEnabled(exists);
    efSize[c]->setEnabled(exists);
    rColors[c]->setEnabled(exists);
    if (exists) {
      const Element& e = TargetModel->Elements[static_cast<std::size_t>(index)];
      efElement[c]->setText(QString::fromStdString(mAtom::AtomNoToName(e.Element)));
      efSize[c]->setText(Text(e.Size));
    } else {
      efElement[c]->clear();
      efSize[c]->clear();
    }
    // The swatch reads its colour through pElementOf at paint time, so it only needs a repaint
    // here.
    rColors[c]->update();
  }
  pIsShowing = false;
}

void wConfig::pShowUnit() {
  // A worksheet whose Opt1 is nonzero means nanometres; no worksheet, or no scene, shows Angstrom.
  const bool nm = TargetModel != nullptr && TargetModel->WorkSheet1 && TargetModel->WorkSheet1->Opt1 != 0;
  stUnit->setText(nm ? QStringLiteral("nm") : QStringLiteral("Angstrom"));
}

void wConfig::sbElements_ValueChanged(int value) {
  // Negative values are clamped to 0, so pElementOf and pShowElements always start at a valid
  // offset.
  pOffsetShowElements = std::max(0, value);
  pShowElements(pOffsetShowElements);
}

void wConfig::rColor_Paint(rColor& swatch) {
  QColor color(Qt::white);
  // A column with no element paints white.
  if (const Element* e = pElementOf(swatch.Index)) color = QColor(e->myColor.Red, e->myColor.Green, e->myColor.Blue);
  QPainter(&swatch).fillRect(swatch.rect(), color);
}

void wConfig::rColor_MouseUp(rColor& swatch, int x, int y) {
  // The test includes the right and bottom edges, width and height; anything further out is a drag
  // off the swatch and is ignored.
  if (x < 0 || x > swatch.width() || y < 0 || y > swatch.height()) return;
  Element* e = pElementOf(swatch.Index);
  // The colour is written straight into the element rather than deferred, so the picker is not
  // opened while a job runs.
  if (e == nullptr || !PickColor || platform::JobRunning()) return;
  const QColor picked = PickColor(QColor(e->myColor.Red, e->myColor.Green, e->myColor.Blue));
  if (!picked.isValid()) return;  // cancelled: the old colour stays
  // QColor components are 0 to 255, so the casts to uint8_t keep every value.
  e->myColor = Color{static_cast<std::uint8_t>(picked.red()), static_cast<std::uint8_t>(picked.green()),
                     static_cast<std::uint8_t>(picked.blue())};
  swatch.update();
}

void wConfig::pbDraw_Action() {
  // One job at a time: a Redraw asked for while a job runs is not started.
  if (TargetModel == nullptr || platform::JobRunning()) return;
  // The scene (and with it this window) stays while its Redraw runs.
  const std::shared_ptr<ModelOpenGL> keep = TargetModel->weak_from_this().lock();
  ModelOpenGL& scene = *TargetModel;
  // The negated comparison also refuses NaN, and isfinite refuses infinity.
  if (!(scene.Scale > 0.0f) || !std::isfinite(scene.Scale)) {
    MsgBox("The scale must be a number greater than 0.");
    return;
  }
  // A scene without a worksheet is built as a crystal.
  const bool isCrystal = !scene.WorkSheet1 || scene.WorkSheet1->m_isCrystal;
  const std::array<float, 6> saved = scene.Range;
  if (isCrystal) {
    std::array<float, 6> sorted = saved;
    // The pairs are sorted only for the memory check: an a minimum of 2 with an a maximum of -1 is
    // checked as -1 to 2. scene.Range itself keeps what was typed.
    for (std::size_t i = 0; i < 6; i += 2)
      if (sorted[i + 1] < sorted[i]) std::swap(sorted[i], sorted[i + 1]);
    const std::string refusal = scene::RangeMemoryMessage(scene.Atoms, sorted);
    if (!refusal.empty()) {
      MsgBox(refusal);
      return;
    }
  }

  const platform::JobScope job;
  // The new render data are built beside the shown ones, which the main
  // window goes on drawing; a Redraw that is cancelled (or fails) at any
  // step puts them back, so the view stays as it was.
  scene.AdjustRange();
  // The shown render data are moved out and held here so that every failure path can put them
  // back.
  ModelOpenGL::RenderData shown = scene.TakeRenderData();
  bool built = false;
  // Memory that runs out, or a thread that cannot start, ends the Redraw as
  // Cancel does.
  const bool ended = platform::RunStep([&] {
    try {
      // A true result from CreateRendersData counts as not built.
      built = !scene.CreateRendersData(platform::AsWindow(this), isCrystal, false);
      // Range goes back to its values before AdjustRange, whether or not the build succeeded.
      scene.Range = saved;
      if (built) {
        if (wTarget.StopDrawing) wTarget.StopDrawing();
        // A ReInit that returns false (its own progress sheet was cancelled) also counts as not
        // built, so the old render data are put back below.
        if (wTarget.ReInit) built = wTarget.ReInit();
      }
    } catch (...) {
      scene.Range = saved;
      scene.RestoreRenderData(std::move(shown));
      throw;
    }
  });
  // The data are restored only when RunStep returned true and nothing was built.
  if (ended && !built) scene.RestoreRenderData(std::move(shown));
}

void wConfig::closeEvent(QCloseEvent* event) {
  // The window is really closed only while disposing or quitting; at all other times it is hidden
  // and the close is ignored.
  if (Disposing || Quitting()) {
    event->accept();
    return;
  }
  // The range is adjusted on hiding, just as it is when the window loses activation.
  if (TargetModel != nullptr) TargetModel->AdjustRange();
  hide();
  event->ignore();
}

void wConfig::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A deactivation caused by SetUpWindow's File > Close hiding the window is skipped; any other
  // loss of activation adjusts the range.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !m_bHidingAsTyped && TargetModel != nullptr)
    TargetModel->AdjustRange();
}

void InstallFactory() {
  // Each call of the factory makes a new window, so every scene gets its own.
  scene::SetConfigWindowFactory([] { return std::make_unique<wConfig>(); });
}

// dynamic_cast gives nullptr when the scene's config window is of another type, or when it has
// none.
wConfig* ConfigWindowOf(const ModelOpenGL& scene) { return dynamic_cast<wConfig*>(scene.ConfigWindow.get()); }

} // namespace wConfig
