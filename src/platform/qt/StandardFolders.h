#pragma once
// Hands the desktop's standard Documents and configuration folders to the
// suite's folder globals (platform/Globals.h).  Call at start-up, before
// mGlobals::InitGlobals.
namespace platform {
void UseQtStandardFolders();
} // namespace platform
