/*
 * Implements UserPort without a screen. Every call is recorded in vectors under one mutex, and
 * Message and the file choosers take their results from queues filled beforehand, first in first
 * out. The read accessors return copies taken under the mutex, so a test can inspect them while
 * other threads keep calling.
 */
#include "platform/scripted_user_port.h"

namespace vrx::platform {

void ScriptedUserPort::QueueAnswer(Answer a) {
  std::lock_guard lk(mutex_);
  answers_.push_back(a);
}

void ScriptedUserPort::SetDefaultAnswer(Answer a) {
  std::lock_guard lk(mutex_);
  defaultAnswer_ = a;
}

void ScriptedUserPort::QueueFile(std::string path) {
  std::lock_guard lk(mutex_);
  files_.push_back(std::move(path));
}

std::vector<ScriptedUserPort::MessageCall> ScriptedUserPort::Messages() const {
  std::lock_guard lk(mutex_);
  return messages_;
}

std::vector<int> ScriptedUserPort::MeterPositions() const {
  std::lock_guard lk(mutex_);
  return meter_;
}

std::vector<std::string> ScriptedUserPort::StatusTexts() const {
  std::lock_guard lk(mutex_);
  return status_;
}

std::vector<std::string> ScriptedUserPort::FileDialogTitles() const {
  std::lock_guard lk(mutex_);
  return fileTitles_;
}

void ScriptedUserPort::SetCodePage(const std::string& codePage) {
  std::lock_guard lk(mutex_);
  codePage_ = codePage;
}

std::string ScriptedUserPort::CodePage() const {
  std::lock_guard lk(mutex_);
  return codePage_;
}

Answer ScriptedUserPort::Message(const std::string& text, Buttons buttons, Icon icon,
                                 const std::string& caption) {
  std::lock_guard lk(mutex_);
  // A queued answer wins even for an Ok-only box and is used up. For example, queuing Yes and then
  // calling with Buttons::Ok returns Yes.
  Answer answer = buttons == Buttons::Ok ? Answer::Ok : defaultAnswer_;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  // The recorded answer is the one returned.
  messages_.push_back({text, caption, buttons, icon, answer});
  return answer;
}

std::string ScriptedUserPort::ChooseOpenFile(const std::string& title, const FileFilter&,
                                             const std::string&) {
  std::lock_guard lk(mutex_);
  fileTitles_.push_back(title);
  // With no path queued, the result is empty, meaning cancel; the title is recorded either way.
  if (files_.empty()) return {};
  std::string path = std::move(files_.front());
  files_.pop_front();
  return path;
}

std::string ScriptedUserPort::ChooseSaveFile(const std::string& title, const FileFilter& filter,
                                             const std::string&, const std::string& startFolder) {
  // No lock is taken here because ChooseOpenFile takes the non-recursive mutex itself. The save
  // chooser shares the open chooser's queue and title record, and the default extension is
  // ignored.
  return ChooseOpenFile(title, filter, startFolder);
}

void ScriptedUserPort::MeterPosition(int percent) {
  std::lock_guard lk(mutex_);
  meter_.push_back(percent);
}

void ScriptedUserPort::StatusText(const std::string& text) {
  std::lock_guard lk(mutex_);
  status_.push_back(text);
}

}  // namespace vrx::platform
