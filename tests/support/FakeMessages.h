/*
 * Stands in as the platform message presenter while it lives and puts the previous one back
 * afterwards; Show records texts in shown, and Ask records them in asked and returns the queued
 * answers in order.
 */
#pragma once
// Records every message box and answers questions from a script.
#include "platform/MsgBox.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class FakeMessages : public platform::MessagePresenter {
public:
  FakeMessages() { previous_ = platform::SetMessagePresenter(this); }
  ~FakeMessages() override { platform::SetMessagePresenter(previous_); }
  FakeMessages(const FakeMessages&) = delete;
  FakeMessages& operator=(const FakeMessages&) = delete;

  void Show(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown.push_back(text);
  }
  // The flag argument plays no part in the answer.
  platform::Answer Ask(const std::string& text, bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    asked.push_back(text);
    // An empty or used-up script answers No.
    if (answers.empty()) return platform::Answer::No;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }

  std::vector<std::string> shown;
  std::vector<std::string> asked;
  std::deque<platform::Answer> answers;

private:
  platform::MessagePresenter* previous_;
  std::mutex mutex_;
};
