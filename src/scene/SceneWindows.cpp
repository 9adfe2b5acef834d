/*
 * Lets the user-interface layer swap in how the scene's two windows are made, and hands the scene
 * a new window on each request. Both factory slots share one mutex. Without an installed factory,
 * the scene gets the hidden settings window or the display-range dialog that closes at once.
 */
#include "scene/SceneWindows.h"

#include <mutex>
#include <utility>

namespace scene {
namespace {

std::mutex gMutex;
ConfigWindowFactory gConfigFactory;
DispRangeDialogFactory gDispRangeFactory;

template <class Factory>
Factory Exchange(Factory& slot, Factory factory) {
  std::lock_guard<std::mutex> lock(gMutex);
  // Hands back the factory that was installed before, so a caller can put it back later.
  return std::exchange(slot, std::move(factory));
}

template <class Link, class StandIn, class Factory>
std::unique_ptr<Link> Make(const Factory& slot) {
  Factory factory;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // The factory is copied under the lock and called after the lock is released. A factory that
    // installs another factory therefore does not block on the non-recursive mutex.
    factory = slot;
  }
  if (factory) return factory();
  return std::make_unique<StandIn>();
}

}  // namespace

ConfigWindowFactory SetConfigWindowFactory(ConfigWindowFactory factory) {
  return Exchange(gConfigFactory, std::move(factory));
}

DispRangeDialogFactory SetDispRangeDialogFactory(DispRangeDialogFactory factory) {
  return Exchange(gDispRangeFactory, std::move(factory));
}

std::unique_ptr<ConfigWindowLink> NewConfigWindow() {
  return Make<ConfigWindowLink, HiddenConfigWindow>(gConfigFactory);
}

std::unique_ptr<DispRangeDialogLink> NewDispRangeDialog() {
  return Make<DispRangeDialogLink, ClosedDispRangeDialog>(gDispRangeFactory);
}

}  // namespace scene
