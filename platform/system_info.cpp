#include "platform/system_info.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vrx::platform {

int SystemPrimaryLanguage() {
  std::string locale;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* v = std::getenv(var); v && *v) {
      locale = v;
      break;
    }
  }
  // The language is what comes before territory, code set and modifier:
  // "ja_JP.UTF-8" -> "ja".
  const std::string lang = locale.substr(0, locale.find_first_of("_.@"));
  if (lang == "ja") return 0x11;
  if (lang == "zh") return 0x04;
  if (lang == "en") return 0x09;
  // No locale at all is the C locale; its messages are English.
  if (lang.empty() || lang == "C" || lang == "POSIX") return 0x09;
  return 0;
}

std::string ExecutableDir() {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<std::size_t>(n));
      const auto slash = path.rfind('/');
      if (slash == std::string::npos) return {};
      return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    buf.resize(buf.size() * 2);  // the link may have been cut off
  }
}

}  // namespace vrx::platform
