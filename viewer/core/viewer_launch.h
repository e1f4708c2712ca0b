#pragma once
// What the viewer's two parameters mean: which trend buffer to show and the
// title by which the loader finds the window again.
#include <string>
#include <vector>

namespace vrx::viewer {

inline constexpr const char* kVersionLine = "Trend Version 2.2.2";
inline constexpr const char* kAppName = "Trend";
inline constexpr const char* kDocumentTitle = "TrendDisplay";

struct ViewerLaunch {
  bool followsTrend = false;  // started with exactly two parameters
  std::string bufferName;     // the shared block to show
  std::string titleSuffix;    // after "Trend" in the frame title, e.g. "1_2"

  // "Trend" + suffix.
  std::string FrameTitle() const { return std::string(kAppName) + titleSuffix; }
  // "TrendDisplay - Trend" + suffix: what the loader looks for.
  std::string Caption() const { return std::string(kDocumentTitle) + " - " + FrameTitle(); }
};

// params are the arguments that are not the program's own options. Exactly
// two ("/c" with the loader copy's digit or 0, "/n" with the trend number)
// follow a trend; any other count shows the default buffer.
//   Buffer: "VRXLD" + last character of P1 unless "0" + "_LDTrBuf" + last
//   character of P2 unless "0".
//   Suffix: P1 of two characters ending in 0..3 adds that digit plus one;
//   only then a P2 of two characters ending in 1..3 adds "_" and that digit.
// The buffer name follows the characters even where the suffix check fails,
// so the loader may not find such a window and offers TrendDisp again.
ViewerLaunch ParseViewerParams(const std::vector<std::string>& params);

// The code page of the viewer's texts and of the buffer's names: that of the
// language the loader is set to (its setting Language, 0..4, default 0), as
// the table copy and the buffer come from the loader. The viewer keeps no
// settings of its own and never writes this one.
std::string LoaderCodePage();

}  // namespace vrx::viewer
