#pragma once
// Message boxes shown as Qt dialogs, always on the UI thread.
#include "platform/MsgBox.h"

namespace platform {

class QtMessagePresenter : public MessagePresenter {
public:
  void Show(const std::string& text) override;
  Answer Ask(const std::string& text, bool withCancel) override;
};

// Installs the Qt presenter for the rest of the run.
void InstallQtMessagePresenter();

} // namespace platform
