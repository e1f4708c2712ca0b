#include "common/trend_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vrx::trend {
namespace {

// The layout is checked at compile time; this writes fields through the
// struct and reads them back at the byte offsets another program would use.
TEST(TrendBufferLayout, FieldsLandAtTheirByteOffsets) {
  std::vector<unsigned char> bytes(kTrendBufferSize, 0);
  auto* buffer = reinterpret_cast<TrendBuffer*>(bytes.data());
  buffer->lastIndex = 1099;
  std::strcpy(buffer->timeStamps[1099], "2026/12/16 03:10:59");
  buffer->pens[7].scaleMin = -2.5;
  buffer->pens[7].samples[1099] = kNoSample;
  buffer->sampleCounts[7] = 1100;

  std::int32_t i = 0;
  std::memcpy(&i, bytes.data() + 8, 4);
  EXPECT_EQ(i, 1099);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 45 + 21 * 1099), "2026/12/16 03:10:59");
  double d = 0;
  std::memcpy(&d, bytes.data() + 23152 + 8896 * 7 + 32, 8);
  EXPECT_EQ(d, -2.5);
  std::memcpy(&d, bytes.data() + 23152 + 8896 * 7 + 96 + 8 * 1099, 8);
  EXPECT_EQ(d, -9999.0);
  std::memcpy(&i, bytes.data() + 94320 + 4 * 7, 4);
  EXPECT_EQ(i, 1100);
}

TEST(TrendBufferNames, BlockNamesAndViewerTitles) {
  EXPECT_EQ(TrendBufferName("", "1"), "VRXLD_LDTrBuf1");
  EXPECT_EQ(TrendBufferName("", "tmp"), "VRXLD_LDTrBuftmp");
  EXPECT_EQ(TrendBufferName("1", "2"), "VRXLD1_LDTrBuf2");
  EXPECT_EQ(TrendViewerTitle("", 3), "TrendDisplay - Trend1_3");
  EXPECT_EQ(TrendViewerTitle("1", 2), "TrendDisplay - Trend2_2");
}

}  // namespace
}  // namespace vrx::trend
