#pragma once
// The application's version texts: the short one ("1.0.0", the about box and
// the first line of the system description) and the long one
// ("Lumivane 1.0.0, <details>", whose part after ", " the about box shows).
#include <QString>

namespace platform {

// QCoreApplication::applicationVersion().
QString ShortVersion();
// The long version set with SetLongVersion; until then "Lumivane " followed
// by the short version.
QString LongVersion();
void SetLongVersion(const QString& text);

} // namespace platform
