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
  // Not empty: the two parameters name no trend of a loader copy, and the
  // text says so; nothing may be shown or opened.
  std::string refusal;

  // "Trend" + suffix.
  std::string FrameTitle() const { return std::string(kAppName) + titleSuffix; }
  // "TrendDisplay - Trend" + suffix: what the loader looks for.
  std::string Caption() const { return std::string(kDocumentTitle) + " - " + FrameTitle(); }
};

// params are the arguments that are not the program's own options. Exactly
// two follow a trend, and they must be what the loader passes: "/c" with the
// copy's digit 1..3 or 0 for the first copy, "/n" with the trend 1..3.
//   Buffer: "VRXLD" + c unless "0" + "_LDTrBuf" + n.
//   Suffix: c plus one, "_", n.
// Any other pair is refused: its buffer would be a block no loader writes,
// made and left behind by the viewer, under a title no loader looks for.
// Any other count shows the default buffer.
ViewerLaunch ParseViewerParams(const std::vector<std::string>& params);

// The code page of the viewer's texts and of the buffer's names: that of the
// language the loader is set to (its setting Language, 0..4, default 0), as
// the table copy and the buffer come from the loader. The viewer keeps no
// settings of its own and never writes this one.
std::string LoaderCodePage();

}  // namespace vrx::viewer
