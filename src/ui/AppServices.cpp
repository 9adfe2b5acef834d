/*
 * Keeps the one registered application object in a file-local pointer.
 */
#include "ui/AppServices.h"

namespace {
AppServices* g_clApp = nullptr;
} // namespace

AppServices* AppServices::Instance() { return g_clApp; }

AppServices::AppServices() { g_clApp = this; }

AppServices::~AppServices() {
  // An older object's destructor leaves a newer registration in place.
  if (g_clApp == this) g_clApp = nullptr;
}
