#pragma once
// The limit of four running copies. Each copy owns a named lock of its
// instance name ("VRX loader", then "VRX loader1" .. "VRX loader3") and marks
// its main window with the same name, so later copies can tell a live copy
// from a name left behind.
#include <string>

#include "platform/named_lock.h"
#include "platform/user_port.h"

namespace vrx::shell {

enum class InstanceOutcome {
  Run,           // go on with instanceName
  Declined,      // the user did not want a further copy
  LimitReached,  // four copies run; the first was raised and the user told
};

struct InstanceResult {
  InstanceOutcome outcome = InstanceOutcome::Run;
  std::string instanceName;
  int language = -1;  // the language chosen for the start-up messages, -1 when none was shown
  platform::NamedLock lock;  // the instance lock; owned unless the name was reused
};

// The start-up messages, in the code page of the language given.
std::string MultipleStartQuestion(bool japanese);
std::string FourCopiesMessage(bool japanese);

// Runs the instance check. systemLanguage is the primary language id of the
// user's locale (0x11 Japanese, 0x04 Chinese). The port gets the code page of
// the message it shows.
InstanceResult CheckInstance(const std::string& runtimeDir, const std::string& appName,
                             int systemLanguage, platform::UserPort& port);

}  // namespace vrx::shell
