/*
 * Checks how ParseViewerParams turns the viewer's launch parameters into a buffer name, a caption,
 * a followsTrend flag and a refusal text. A table pins accepted and refused pairs, and a second
 * test compares the result with the trend-buffer helpers the loader uses, so both sides agree on
 * the block's name and the window title.
 */
#include "viewer/core/viewer_launch.h"

#include <gtest/gtest.h>

#include "common/trend_buffer.h"

namespace vrx::viewer {
namespace {

struct LaunchCase {
  std::vector<std::string> params;
  const char* buffer;  // nullptr: the pair is refused
  // Expected Caption(): the first parameter's digit is shown plus one, so /0 /2 gives Trend1_2 and
  // /3 /1 gives Trend4_1.
  const char* caption;
};

TEST(ViewerLaunch, BufferNameAndCaptionFollowTheParameters) {
  const LaunchCase cases[] = {
      {{}, "LDTrendBuffer", "TrendDisplay - Trend"},
      {{"/0", "/2"}, "VRXLD_LDTrBuf2", "TrendDisplay - Trend1_2"},
      {{"/1", "/3"}, "VRXLD1_LDTrBuf3", "TrendDisplay - Trend2_3"},
      {{"/0", "/1"}, "VRXLD_LDTrBuf1", "TrendDisplay - Trend1_1"},
      {{"/3", "/1"}, "VRXLD3_LDTrBuf1", "TrendDisplay - Trend4_1"},
      // A pair that names no loader copy or no trend would make a block no
      // loader writes and a window no loader finds.
      {{"/0", "/4"}, nullptr, nullptr},
      {{"/x", "/y"}, nullptr, nullptr},
      {{"/5", "/2"}, nullptr, nullptr},
      {{"/1", "/4"}, nullptr, nullptr},
      {{"/1", "/0"}, nullptr, nullptr},
      {{"/12", "/2"}, nullptr, nullptr},
      {{"/1", "/22"}, nullptr, nullptr},
      {{"0", "1"}, nullptr, nullptr},
      {{"-0", "/1"}, nullptr, nullptr},
      {{"", ""}, nullptr, nullptr},
      // Any other count shows the default buffer.
      {{"/0"}, "LDTrendBuffer", "TrendDisplay - Trend"},
      {{"/0", "/1", "/2"}, "LDTrendBuffer", "TrendDisplay - Trend"},
      {{"/x"}, "LDTrendBuffer", "TrendDisplay - Trend"},
  };
  for (const LaunchCase& c : cases) {
    const ViewerLaunch l = ParseViewerParams(c.params);
    std::string shown;
    for (const auto& p : c.params) shown += "[" + p + "]";
    // Only a count of exactly two parameters sets followsTrend, whether the pair is accepted or
    // refused; other counts fall back to the default buffer.
    EXPECT_EQ(l.followsTrend, c.params.size() == 2) << shown;
    if (!c.buffer) {
      // The refusal must quote both parameters joined by one blank, as in "/0 /4". Every refused
      // row has two parameters, so indexes 0 and 1 are in range.
      EXPECT_NE(l.refusal.find(c.params[0] + " " + c.params[1]), std::string::npos)
          << shown << ": " << l.refusal;
      EXPECT_EQ(l.bufferName, "") << shown << ": nothing to open";
      continue;
    }
    EXPECT_EQ(l.refusal, "") << shown;
    EXPECT_EQ(l.bufferName, c.buffer) << shown;
    EXPECT_EQ(l.Caption(), c.caption) << shown;
  }
}

TEST(ViewerLaunch, AgreesWithTheNamesTheLoaderCreatesAndLooksFor) {
  // The loader passes "/" + its digit (or 0) and "/" + the trend number.
  for (std::string digit : {"", "1", "2", "3"}) {
    for (int n = 1; n <= 3; ++n) {
      const ViewerLaunch l = ParseViewerParams(
          {"/" + (digit.empty() ? std::string("0") : digit), "/" + std::to_string(n)});
      EXPECT_EQ(l.refusal, "");
      EXPECT_EQ(l.bufferName, trend::TrendBufferName(digit, std::to_string(n)));
      EXPECT_EQ(l.Caption(), trend::TrendViewerTitle(digit, n));
    }
  }
  EXPECT_EQ(ParseViewerParams({}).Caption(), trend::kDefaultViewerTitle);
  EXPECT_EQ(ParseViewerParams({}).bufferName, trend::kDefaultBufferName);
}

}  // namespace
}  // namespace vrx::viewer
