#pragma once
// The user of the command-line tools: messages go to stderr, decoded from
// the language's code page; questions take the answer given on the command
// line (--yes / --no), else ask on a terminal, else answer No.
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/user_port.h"

namespace vrx::cli {

class ConsoleUserPort final : public platform::UserPort {
 public:
  enum class Policy { Ask, Yes, No };
  explicit ConsoleUserPort(Policy policy = Policy::Ask) : policy_(policy) {}

  void SetCodePage(const std::string& codePage) override;
  std::string CodePage() const override;
  platform::Answer Message(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                           const std::string& caption = {}) override;
  std::string ChooseOpenFile(const std::string&, const platform::FileFilter&,
                             const std::string&) override {
    return {};
  }
  std::string ChooseSaveFile(const std::string&, const platform::FileFilter&, const std::string&,
                             const std::string&) override {
    return {};
  }
  void MeterPosition(int) override {}
  void StatusText(const std::string&) override {}

 private:
  Policy policy_;
  mutable std::mutex mutex_;
  std::string codePage_ = "CP1252";
};

}  // namespace vrx::cli
