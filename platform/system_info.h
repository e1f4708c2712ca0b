#pragma once
// Facts about the running system that the start-up needs.
#include <string>

namespace vrx::platform {

// The primary language of the user's locale as a Windows-style primary
// language id: 0x11 Japanese, 0x04 Chinese, 0x09 English, 0 unknown. Taken
// from LC_ALL, LC_MESSAGES, then LANG (as the C library would).
int SystemPrimaryLanguage();

// The folder holding the running executable (from /proc/self/exe).
std::string ExecutableDir();

}  // namespace vrx::platform
