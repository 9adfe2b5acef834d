/*
 * Keeps one process-wide presenter pointer, swapped atomically, that MsgBox and AskYesNo forward
 * to; without one, they print to standard error and questions answer No.
 */
#include "platform/MsgBox.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {
std::atomic<MessagePresenter*> gPresenter{nullptr};
}

MessagePresenter* SetMessagePresenter(MessagePresenter* presenter) {
  // The presenter is not owned.
  return gPresenter.exchange(presenter);
}

} // namespace platform

void MsgBox(const std::string& text) {
  if (auto* p = platform::gPresenter.load()) {
    p->Show(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

platform::Answer AskYesNo(const std::string& text, bool withCancel) {
  if (auto* p = platform::gPresenter.load()) return p->Ask(text, withCancel);
  std::fprintf(stderr, "%s\n", text.c_str());
  return platform::Answer::No;
}
