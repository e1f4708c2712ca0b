#include "loader/app/instance_check.h"

#include "common/codepage.h"
#include "platform/window_registry.h"

namespace vrx::shell {

namespace {

constexpr int kLangJapanese = 0x11;
constexpr int kLangChinese = 0x04;

// These two messages are shown before any text table is read, so they are
// the only texts of the program that are built in.
constexpr const char* kQuestionJa =
    " 既にVRX loader が起動しています。\n 多重起動してよろしいですか？";
constexpr const char* kQuestionEn =
    " VRX loader has already been started.\n Are you sure you want to start multiple?";
constexpr const char* kLimitJa = " VRX loader の多重起動は４個までです。";
constexpr const char* kLimitEn = " VRX loader is up to boot multiple of 4.";

int MessageLanguage(int systemLanguage) {
  if (systemLanguage == kLangJapanese) return 0;
  if (systemLanguage == kLangChinese) return 2;
  return 1;
}

}  // namespace

std::string MultipleStartQuestion(bool japanese) {
  return japanese ? FromUtf8(kQuestionJa, CodePageOfLanguage(0)) : kQuestionEn;
}

std::string FourCopiesMessage(bool japanese) {
  return japanese ? FromUtf8(kLimitJa, CodePageOfLanguage(0)) : kLimitEn;
}

InstanceResult CheckInstance(const std::string& runtimeDir, const std::string& appName,
                             int systemLanguage, platform::UserPort& port) {
  InstanceResult result;
  // The first copy: the plain name's lock is free.
  if (result.lock.Open(runtimeDir, appName) == 0 && result.lock.TryLock()) {
    result.instanceName = appName;
    return result;
  }
  result.lock.Close();

  bool found = false;
  for (int i = 0; i < 4 && !found; ++i) {
    std::string name = i == 0 ? appName : appName + std::to_string(i);
    platform::NamedLock lock;
    if (lock.Open(runtimeDir, name) != 0) continue;
    if (lock.TryLock()) {
      result.lock = std::move(lock);
      result.instanceName = name;
      found = true;
    } else if (!platform::window_registry::Find(runtimeDir, name)) {
      // A copy holds the name but shows no window (it is still starting, or
      // hangs): the name is taken all the same.
      result.lock = std::move(lock);
      result.instanceName = name;
      found = true;
    }
  }

  const bool japanese = systemLanguage == kLangJapanese;
  result.language = MessageLanguage(systemLanguage);
  port.SetCodePage(CodePageOfLanguage(japanese ? 0 : 1));

  if (!found) {
    platform::window_registry::Raise(runtimeDir, appName);
    port.Message(FourCopiesMessage(japanese), platform::Buttons::Ok, platform::Icon::Information,
                 appName);
    result.outcome = InstanceOutcome::LimitReached;
    result.instanceName.clear();
    return result;
  }

  platform::Answer a =
      port.Message(MultipleStartQuestion(japanese), platform::Buttons::YesNoDefaultNo,
                   platform::Icon::Warning, appName);
  if (a != platform::Answer::Yes) {
    result.lock.Close();
    result.outcome = InstanceOutcome::Declined;
    result.instanceName.clear();
  }
  return result;
}

}  // namespace vrx::shell
