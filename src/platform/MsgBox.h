#pragma once
// Message boxes as the lower layers see them.  The Qt side installs a
// presenter that shows real dialogs; tests install a recorder.  Without a
// presenter, messages go to standard error and questions answer No.
#include <string>

namespace platform {

enum class Answer { Yes, No, Cancel };

class MessagePresenter {
public:
  virtual ~MessagePresenter() = default;
  // Shows a message with an OK button and waits until it is dismissed.
  virtual void Show(const std::string& text) = 0;
  // Asks a question with Yes and No buttons (and Cancel when asked for).
  virtual Answer Ask(const std::string& text, bool withCancel) = 0;
};

// Installs the presenter (nullptr restores the default); returns the previous one.
MessagePresenter* SetMessagePresenter(MessagePresenter* presenter);

} // namespace platform

// The framework's MsgBox: shows text and waits.
void MsgBox(const std::string& text);
// A Yes/No question (Cancel too when withCancel).
platform::Answer AskYesNo(const std::string& text, bool withCancel = false);
