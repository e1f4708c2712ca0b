#pragma once
// The trend buffer: the one thing the loader and the trend viewer share at
// run time. The loader's sampling threads write it; the viewer maps the same
// named block and reads it without a lock. The layout is an inter-process
// format: every offset below is binding, so it is asserted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace vrx::trend {

inline constexpr int kRingSlots = 1100;  // ring indices 0..1099
inline constexpr int kPenCount = 8;
inline constexpr int kStampSize = 21;  // "YYYY/MM/DD hh:mm:ss" and the NUL
inline constexpr int kNameSize = 33;   // 32 characters and the NUL
inline constexpr int kUnitSize = 23;   // 22 characters and the NUL
inline constexpr double kNoSample = -9999.0;
inline constexpr std::size_t kTrendBufferSize = 94352;
inline constexpr std::size_t kTrendStatusBlockSize = 268;

struct TrendPen {
  std::int32_t defined;   // configured in the running group
  std::int32_t sampled;   // to be read and drawn
  std::int32_t station;   // station number - 1
  std::int32_t channel;   // channel number - 1
  std::int32_t decimals;  // decimals of the shown values
  std::int32_t dataType;  // parameter type code of the pen's parameter
  double scaleMax;        // value at the top of the graph
  double scaleMin;        // value at the bottom
  char itemName[kNameSize];
  char unitText[kUnitSize];
  double samples[kRingSlots];  // kNoSample marks a slot without data
};

struct TrendBuffer {
  std::int32_t viewerOpen;   // 1 while a viewer window shows this buffer
  std::int32_t headerReady;  // 1 once the group name and pen headers are written
  std::int32_t lastIndex;    // ring index of the newest sample, -1 when none
  char groupName[kNameSize];
  char timeStamps[kRingSlots][kStampSize];  // "" where the slot holds no sample
  char reserved[7];
  TrendPen pens[kPenCount];
  std::int32_t sampleCounts[kPenCount];  // samples since the start, held at 1100
};

// Window handles of the trend definition dialogs, indexed by trend number
// (only 1..3 are used). Kept by the loader for its own dialogs.
struct TrendStatusBlock {
  char reserved[8];
  std::uint32_t startButton[13];
  std::uint32_t groupList[13];
  std::uint32_t csvButton[13];
  std::uint32_t viewButton[13];
  std::uint32_t dialogWindow[13];
};

static_assert(std::is_standard_layout_v<TrendPen> && std::is_trivially_copyable_v<TrendPen>);
static_assert(std::is_standard_layout_v<TrendBuffer> && std::is_trivially_copyable_v<TrendBuffer>);
static_assert(sizeof(double) == 8 && sizeof(std::int32_t) == 4);
static_assert(offsetof(TrendPen, defined) == 0);
static_assert(offsetof(TrendPen, sampled) == 4);
static_assert(offsetof(TrendPen, station) == 8);
static_assert(offsetof(TrendPen, channel) == 12);
static_assert(offsetof(TrendPen, decimals) == 16);
static_assert(offsetof(TrendPen, dataType) == 20);
static_assert(offsetof(TrendPen, scaleMax) == 24);
static_assert(offsetof(TrendPen, scaleMin) == 32);
static_assert(offsetof(TrendPen, itemName) == 40);
static_assert(offsetof(TrendPen, unitText) == 73);
static_assert(offsetof(TrendPen, samples) == 96);
static_assert(sizeof(TrendPen) == 8896);
static_assert(offsetof(TrendBuffer, viewerOpen) == 0);
static_assert(offsetof(TrendBuffer, headerReady) == 4);
static_assert(offsetof(TrendBuffer, lastIndex) == 8);
static_assert(offsetof(TrendBuffer, groupName) == 12);
static_assert(offsetof(TrendBuffer, timeStamps) == 45);
static_assert(offsetof(TrendBuffer, reserved) == 23145);
static_assert(offsetof(TrendBuffer, pens) == 23152);
static_assert(offsetof(TrendBuffer, sampleCounts) == 94320);
static_assert(sizeof(TrendBuffer) == kTrendBufferSize);
static_assert(offsetof(TrendStatusBlock, startButton) == 8);
static_assert(offsetof(TrendStatusBlock, groupList) == 60);
static_assert(offsetof(TrendStatusBlock, csvButton) == 112);
static_assert(offsetof(TrendStatusBlock, viewButton) == 164);
static_assert(offsetof(TrendStatusBlock, dialogWindow) == 216);
static_assert(sizeof(TrendStatusBlock) == kTrendStatusBlockSize);

// Names of the shared blocks. `digit` is the loader copy's instance digit
// ("", "1", "2" or "3").
inline constexpr const char* kDefaultBufferName = "LDTrendBuffer";
inline constexpr const char* kStatusBlockName = "LDTrendSts";

// "VRXLD" + digit + "_LDTrBuf" + suffix; suffix is "1".."3" or "tmp".
inline std::string TrendBufferName(const std::string& digit, const std::string& suffix) {
  return "VRXLD" + digit + "_LDTrBuf" + suffix;
}

// The viewer window's title for trend n of the copy with that instance
// digit: "TrendDisplay - Trend" + (digit + 1, or 1 without a digit) + "_" + n.
inline std::string TrendViewerTitle(const std::string& digit, int trend) {
  int copy = digit.empty() ? 1 : (digit[0] - '0') + 1;
  return "TrendDisplay - Trend" + std::to_string(copy) + "_" + std::to_string(trend);
}

// The title of a viewer started without arguments (it shows the default buffer).
inline constexpr const char* kDefaultViewerTitle = "TrendDisplay - Trend";

}  // namespace vrx::trend
