/*
 * Helpers for windows that hold a display-range block: six NumEditFields giving the lower and
 * upper limit along a, b and c, with their labels. SetUpWindow fixes the window's frame and binds
 * Close so it hides the window. NewRangeBlock places the labels and fields on the parent and
 * reports each edit through store as an index and a float, and RangeKeyRefused is every field's
 * KeyDown filter. Text and Number convert between numbers and field texts through Str and Val.
 */
#include "ui/RangeBlock.h"

#include "platform/qt/Fonts.h"
#include "ui/Menu.h"
#include "ui/NumEditField.h"
#include "util/NumberText.h"

#include <QLabel>
#include <QWidget>

namespace rangeblock {

void SetUpWindow(QWidget& window, const QString& title, bool& hidingAsTyped) {
  window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::WindowMinimizeButtonHint);
  window.setWindowTitle(title);
  window.setFixedSize(280, 366);
  Menu::Menu& bar = Menu::Instance();
  // The window and the flag are captured by reference and must outlive this binding, which goes
  // when the window is destroyed.
  bar.Bind(&window, QStringLiteral("FileClose"), [&window, &hidingAsTyped] {
    // While the flag is set, the window's own hide handling can tell a Close from the menu.
    hidingAsTyped = true;
    window.hide();
    hidingAsTyped = false;
    // Returning false lets Dispatch go on to an application handler for FileClose after the window
    // has hidden.
    return false;
  });
  bar.BindEnableMenuItems(&window, [] {
    // This enabler runs after automatic enabling; FileClose() may return nullptr when the bar
    // holds no such item.
    if (MenuItem* item = FileClose()) item->setEnabled(true);
  });
}

QLabel* NewLabel(QWidget& parent, const char* name, QRect rect, const char* text, Qt::Alignment align,
                 const QFont& font) {
  auto* l = new QLabel(QString::fromUtf8(text), &parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(rect);
  l->setAlignment(align | Qt::AlignVCenter);
  l->setFont(font);
  return l;
}

std::array<NumEditField*, 6> NewRangeBlock(QWidget& parent, std::vector<QLabel*>& labels,
                                           std::function<void(int index, float value)> store) {
  const QFont font = platform::FontOfSize(12);
  std::array<NumEditField*, 6> fields{};
  const auto label = [&](const char* name, QRect rect, const char* text, Qt::Alignment align) {
    labels.push_back(NewLabel(parent, name, rect, text, align, font));
  };
  const auto field = [&](int k, int x, int y) {
    auto* f = new NumEditField(&parent);
    f->setObjectName(QStringLiteral("efRange"));
    f->setGeometry(x, y, 50, 22);
    f->setFont(font);
    // Index k is 2 × axis plus 0 for the lower and 1 for the upper limit: a gives 0 and 1, c gives
    // 4 and 5. Lower limits start at "0", upper ones at "1".
    f->setText(k % 2 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    // pKeyDown may let a leading "-" through, but this filter refuses it, so the range is typed
    // without a sign.
    f->KeyDown = [f](const QString& key) { return RangeKeyRefused(f->text(), key); };
    // Every text change reaches store, including one made by the field resetting its own text.
    QObject::connect(f, &QLineEdit::textChanged, &parent, [store, k](const QString& t) { store(k, Number(t)); });
    fields[static_cast<std::size_t>(k)] = f;
  };
  label("stRange", {20, 104, 120, 20}, "Display Range", Qt::AlignLeft);
  label("StaticText2", {44, 138, 10, 20}, "a", Qt::AlignRight);
  label("StaticText3", {44, 172, 10, 20}, "b", Qt::AlignRight);
  label("StaticText4", {44, 206, 10, 20}, "c", Qt::AlignRight);
  // The lower-limit fields are created before the upper ones, so the default tab order runs down
  // one column and then the other.
  for (int axis = 0; axis < 3; ++axis) field(2 * axis, 66, 136 + 34 * axis);
  label("StaticText5", {128, 138, 30, 20}, "<-->", Qt::AlignHCenter);
  label("StaticText6", {128, 172, 30, 20}, "<-->", Qt::AlignHCenter);
  label("StaticText7", {128, 206, 30, 20}, "<-->", Qt::AlignHCenter);
  for (int axis = 0; axis < 3; ++axis) field(2 * axis + 1, 170, 136 + 34 * axis);
  return fields;
}

bool RangeKeyRefused(const QString& text, const QString& key) {
  // A key that types nothing is refused.
  if (key.isEmpty()) return true;
  const char16_t c = key.at(0).unicode();
  const bool digit = c >= u'0' && c <= u'9';
  const bool control = c < 32 || c == 127;
  if (!digit && !control && c != u'.') return true;
  // Example: in "0.5", a "." is refused, while "7" or Backspace (code 8, a control) is allowed.
  return c == u'.' && text.contains(QLatin1Char('.'));
}

QString Text(double v) { return QString::fromStdString(Str(v)); }
float Number(const QString& text) { return static_cast<float>(Val(text.toStdString())); }

} // namespace rangeblock
