#include "viewer/core/viewer_launch.h"

#include "common/codepage.h"
#include "common/trend_buffer.h"
#include "platform/settings_store.h"

namespace vrx::viewer {

namespace {

// The last character of a parameter, left out when it is "0" (the first
// loader copy has no digit) or when the parameter is empty.
std::string LastUnlessZero(const std::string& p) {
  if (p.empty() || p.back() == '0') return {};
  return std::string(1, p.back());
}

}  // namespace

ViewerLaunch ParseViewerParams(const std::vector<std::string>& params) {
  ViewerLaunch launch;
  if (params.size() != 2) {
    launch.bufferName = trend::kDefaultBufferName;
    return launch;
  }
  const std::string& p1 = params[0];
  const std::string& p2 = params[1];
  launch.followsTrend = true;
  launch.bufferName = trend::TrendBufferName(LastUnlessZero(p1), LastUnlessZero(p2));
  if (p1.size() == 2 && p1[1] >= '0' && p1[1] <= '3') {
    launch.titleSuffix += static_cast<char>(p1[1] + 1);
    if (p2.size() == 2 && p2[1] >= '1' && p2[1] <= '3') {
      launch.titleSuffix += '_';
      launch.titleSuffix += p2[1];
    }
  }
  return launch;
}

std::string LoaderCodePage() {
  const platform::SettingsStore settings("Talvenko Systems", "VRX loader");
  int language = settings.GetInt("VRX_Support", "Language", 0);
  // The loader takes a language without a folder as the first one.
  if (language < 0 || language > 4) language = 0;
  return CodePageOfLanguage(language);
}

}  // namespace vrx::viewer
