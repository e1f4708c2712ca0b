#pragma once
// A UserPort for tests and for batch use: it records every call and answers
// questions from a queue (or with a fixed default when the queue is empty).
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user_port.h"

namespace vrx::platform {

class ScriptedUserPort final : public UserPort {
 public:
  struct MessageCall {
    std::string text;
    std::string caption;
    Buttons buttons;
    Icon icon;
    Answer answer;
  };

  // Answers for Message, in order. When none is left the default answer is
  // given: Ok for Buttons::Ok, else the defaultAnswer set here.
  void QueueAnswer(Answer a);
  void SetDefaultAnswer(Answer a);
  // Paths for the file choosers, in order; empty = cancel.
  void QueueFile(std::string path);

  std::vector<MessageCall> Messages() const;
  std::vector<int> MeterPositions() const;
  std::vector<std::string> StatusTexts() const;
  std::vector<std::string> FileDialogTitles() const;

  void SetCodePage(const std::string& codePage) override;
  std::string CodePage() const override;
  Answer Message(const std::string& text, Buttons buttons, Icon icon,
                 const std::string& caption = {}) override;
  std::string ChooseOpenFile(const std::string& title, const FileFilter& filter,
                             const std::string& startFolder) override;
  std::string ChooseSaveFile(const std::string& title, const FileFilter& filter,
                             const std::string& defaultExtension,
                             const std::string& startFolder) override;
  void MeterPosition(int percent) override;
  void StatusText(const std::string& text) override;

 private:
  mutable std::mutex mutex_;
  std::string codePage_ = "CP932";
  std::deque<Answer> answers_;
  Answer defaultAnswer_ = Answer::No;
  std::deque<std::string> files_;
  std::vector<MessageCall> messages_;
  std::vector<int> meter_;
  std::vector<std::string> status_;
  std::vector<std::string> fileTitles_;
};

}  // namespace vrx::platform
