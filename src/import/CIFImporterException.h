#pragma once
// The error the CIF reader raises for a file it cannot read: a missing or
// unreadable file, or a file whose text is malformed beyond what the reader
// can take (an unterminated text field, an incomplete atom row, a number too
// large to hold, an impossible unit cell).
#include "platform/RuntimeException.h"

LUMIVANE_EXCEPTION_CLASS(CIFImporterException, RuntimeException);
