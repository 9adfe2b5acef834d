#pragma once
// What the element settings window and the display-range dialog share: the
// fixed 280 by 366 window that File > Close hides, and the block of six
// display-range fields (a, b and c, each a minimum and a maximum) with its
// labels and key filter.
#include <QFont>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class NumEditField;
class QLabel;
class QWidget;

namespace rangeblock {

// A fixed-size window of 280 by 366 with close and minimise buttons titled
// `title`.  File > Close, while it is in front, hides it (and counts as not
// handled); `hidingAsTyped` is true while it does, so that the deactivation
// that hiding brings can be told from the user's going to another window.
void SetUpWindow(QWidget& window, const QString& title, bool& hidingAsTyped);

// A one-line label of the layout, vertically centred.
QLabel* NewLabel(QWidget& parent, const char* name, QRect rect, const char* text, Qt::Alignment align,
                 const QFont& font);

// The range block in the layout's order: "Display Range", the labels a, b
// and c, the minimum fields, the three "<-->", the maximum fields.  Fields
// are indexed as the range (0 a minimum, 1 a maximum, ... 5 c maximum),
// start as "0" and "1", filter keys by RangeKeyRefused and hand every text
// change, as a number, to `store` (index, value).  The labels are appended
// to `labels`.
std::array<NumEditField*, 6> NewRangeBlock(QWidget& parent, std::vector<QLabel*>& labels,
                                           std::function<void(int index, float value)> store);

// The key filter of the range and scale fields: digits, one period and
// control characters pass (false); anything else is refused (true).
bool RangeKeyRefused(const QString& text, const QString& key);

// The text of a number in the fields, and the number of a field's text.
QString Text(double v);
float Number(const QString& text);

} // namespace rangeblock
