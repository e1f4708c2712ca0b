/*
 * Pins how ParseViewerParams maps launch parameters to a buffer name, a caption and a followsTrend
 * flag. It does this first by a table of cases, then against the loader's naming helpers for each
 * loader digit and trend numbers 1 to 3.
 */
#include "viewer/core/viewer_launch.h"

#include <gtest/gtest.h>

#include "common/trend_buffer.h"

namespace vrx::viewer {
namespace {

struct LaunchCase {
  std::vector<std::string> params;
  const char* buffer;
  const char* caption;
};

TEST(ViewerLaunch, BufferNameAndCaptionFollowTheParameters) {
  const LaunchCase cases[] = {
      {{}, "LDTrendBuffer", "TrendDisplay - Trend"},
      {{"/0", "/2"}, "VRXLD_LDTrBuf2", "TrendDisplay - Trend1_2"},
      {{"/1", "/3"}, "VRXLD1_LDTrBuf3", "TrendDisplay - Trend2_3"},
      {{"/0", "/1"}, "VRXLD_LDTrBuf1", "TrendDisplay - Trend1_1"},
      {{"/3", "/1"}, "VRXLD3_LDTrBuf1", "TrendDisplay - Trend4_1"},
      // A failed check ends the suffix; the buffer name still takes the last
      // characters, so the loader will not find this window.
      {{"/5", "/2"}, "VRXLD5_LDTrBuf2", "TrendDisplay - Trend"},
      {{"/1", "/4"}, "VRXLD1_LDTrBuf4", "TrendDisplay - Trend2"},
      {{"/1", "/0"}, "VRXLD1_LDTrBuf", "TrendDisplay - Trend2"},
      {{"/12", "/2"}, "VRXLD2_LDTrBuf2", "TrendDisplay - Trend"},
      {{"/1", "/22"}, "VRXLD1_LDTrBuf2", "TrendDisplay - Trend2"},
      {{"", ""}, "VRXLD_LDTrBuf", "TrendDisplay - Trend"},
      // Any other count shows the default buffer.
      {{"/0"}, "LDTrendBuffer", "TrendDisplay - Trend"},
      {{"/0", "/1", "/2"}, "LDTrendBuffer", "TrendDisplay - Trend"},
  };
  for (const LaunchCase& c : cases) {
    const ViewerLaunch l = ParseViewerParams(c.params);
    std::string shown;
    for (const auto& p : c.params) shown += "[" + p + "]";
    // Malformed pairs still get a name here. /12 /2 keeps the last character of each parameter and
    // gives VRXLD2_LDTrBuf2 with the plain caption. /1 /4 keeps Trend2 in the caption but drops
    // the trend suffix.
    EXPECT_EQ(l.bufferName, c.buffer) << shown;
    EXPECT_EQ(l.Caption(), c.caption) << shown;
    EXPECT_EQ(l.followsTrend, c.params.size() == 2) << shown;
  }
}

TEST(ViewerLaunch, AgreesWithTheNamesTheLoaderCreatesAndLooksFor) {
  // The loader passes "/" + its digit (or 0) and "/" + the trend number.
  for (std::string digit : {"", "1", "2", "3"}) {
    for (int n = 1; n <= 3; ++n) {
      // An empty loader digit is passed as /0. So /0 /1 must parse to the same name
      // TrendBufferName builds from an empty digit, VRXLD_LDTrBuf1.
      const ViewerLaunch l = ParseViewerParams(
          {"/" + (digit.empty() ? std::string("0") : digit), "/" + std::to_string(n)});
      EXPECT_EQ(l.bufferName, trend::TrendBufferName(digit, std::to_string(n)));
      EXPECT_EQ(l.Caption(), trend::TrendViewerTitle(digit, n));
    }
  }
  EXPECT_EQ(ParseViewerParams({}).Caption(), trend::kDefaultViewerTitle);
  EXPECT_EQ(ParseViewerParams({}).bufferName, trend::kDefaultBufferName);
}

}  // namespace
}  // namespace vrx::viewer
