#pragma once
// The fonts of the program's windows.
//
// The windows' fixed layouts give their text sizes in points of a 72-dpi
// screen, where a point is a pixel.  A Qt point is 1/72 inch of the real
// screen, a third larger on a 96-dpi Linux screen, and such text no longer
// fits the rectangles laid out for it.  Every window therefore sizes its
// fonts here, in pixels equal to the layout's sizes.
#include <QFont>
#include <QString>

namespace platform {

// The size of text for which a layout gives none (the system font at its
// default size): 12 pixels, the Linux desktop's usual 9 points at 96 dpi.
inline constexpr int kSystemTextSize = 12;

// The fonts the layouts name; where the system lacks one, the system's own
// font of the same kind stands in.
inline constexpr const char* kLucidaGrande = "Lucida Grande";
inline constexpr const char* kMonaco = "Monaco";                    // monospaced
inline constexpr const char* kOsakaMono = "Osaka\u2212\u7b49\u5e45";  // monospaced

enum class FontKind { Proportional, Monospaced };

// The font `family` (UTF-8) when the system has it, else the system's font of
// that kind; `size` pixels high (0 stands for kSystemTextSize); plain,
// neither bold, italic nor underlined.
QFont FontOfSize(int size, FontKind kind = FontKind::Proportional, const char* family = kLucidaGrande);

// The width in pixels that one line of the text takes in the font: its
// advance, or its ink where that reaches further.
int TextWidth(const QFont& font, const QString& text);

} // namespace platform
