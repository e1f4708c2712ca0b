/*
 * Turns the viewer's free parameters into a ViewerLaunch and reads the loader's code page;
 * ParseViewerParams checks the pair with SlashDigit before the same two digits give both the
 * buffer name and the title suffix.
 */
#include "viewer/core/viewer_launch.h"

#include "common/codepage.h"
#include "common/trend_buffer.h"
#include "platform/settings_store.h"

namespace vrx::viewer {

namespace {

// "/" and one character out of [first, last].
bool SlashDigit(const std::string& p, char first, char last) {
  return p.size() == 2 && p[0] == '/' && p[1] >= first && p[1] <= last;
}

}  // namespace

ViewerLaunch ParseViewerParams(const std::vector<std::string>& params) {
  ViewerLaunch launch;
  // Any count but two leaves followsTrend false and refusal empty, so the default buffer is shown.
  if (params.size() != 2) {
    launch.bufferName = trend::kDefaultBufferName;
    return launch;
  }
  const std::string& copy = params[0];
  const std::string& trendNo = params[1];
  launch.followsTrend = true;
  if (!SlashDigit(copy, '0', '3') || !SlashDigit(trendNo, '1', '3')) {
    launch.refusal = "\"" + copy + " " + trendNo +
                     "\" names no trend of a loader copy: /C is /0 (the first copy) to /3, "
                     "/N is /1 to /3";
    return launch;
  }
  const char digit = copy[1];
  launch.bufferName = trend::TrendBufferName(digit == '0' ? std::string() : std::string(1, digit),
                                             trendNo.substr(1));
  // The digit character plus one is the next digit: "/0" "/2" gives suffix "1_2" and an empty copy
  // part in the buffer name; "/3" "/1" gives "4_1".
  launch.titleSuffix = std::string(1, static_cast<char>(digit + 1)) + "_" + trendNo[1];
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
