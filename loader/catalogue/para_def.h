#pragma once
// One parsed row of a definition table: everything the program knows about a
// parameter. A fixed record without pointers, so tables of rows can be copied
// and cleared as plain memory.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vrx::catalogue {

// The data types of column 8.
namespace para_type {
inline constexpr int Decimal = 0;       // fixed decimals
inline constexpr int RangeDecimal = 1;  // channel decimal point, range = input range
inline constexpr int Selection = 2;     // index into the option texts
inline constexpr int Unsigned = 3;      // "%d"
inline constexpr int Hex = 4;           // "%04X"
inline constexpr int TimeOfDay = 5;     // hours*100 + minutes
inline constexpr int BitPattern = 6;    // "0000".."1111"
inline constexpr int SpanDecimal = 7;   // as 1, range from the span
inline constexpr int AlarmSetting = 8;  // range and decimals by alarm type
inline constexpr int NotEditable = 9;
inline constexpr int ChannelDecimal = 10;  // channel decimal point, range from min/max
}  // namespace para_type

inline constexpr int kChannels = 4;
inline constexpr int kRules = 10;
inline constexpr int kOptionSlots = 256;
inline constexpr int kExcludedMax = 400;

struct ParaChannel {
  std::int32_t excludedCount;
  std::int32_t excluded[kExcludedMax];
  std::int32_t low;  // own limits; channel 0 has none and keeps 0, 0
  std::int32_t high;
};

struct ParaDef {
  std::int32_t errorMark;  // 1: the row was not found or not parsed
  std::int32_t groupNo;
  char id[9];
  char name[129];
  std::int32_t singleRegister;  // 1: only reg[0] is set (a station-wide parameter)
  std::uint16_t reg[kChannels];
  std::int32_t dataType;
  double min;
  double max;
  std::uint32_t minHex;  // min and max of type 4
  std::uint32_t maxHex;
  std::int32_t decimals;
  char texts[kOptionSlots][65];  // slot 0: unit text or option 0; slot k: option k
  double ruleValue[kRules];
  std::uint32_t ruleValueHex[kRules];
  char ruleCond[kRules][26];
  std::uint16_t ruleCondOverlong;  // bit r: the condition of rule r was longer than 25 characters
  char note[128];
  char picture[32];
  ParaChannel channel[kChannels];
  std::int32_t channelCount;
  char version[12];

  void Clear() { std::memset(this, 0, sizeof *this); }
  std::string_view Id() const { return id; }
  std::string_view Name() const { return name; }
  std::string_view Text(int slot) const {
    return slot >= 0 && slot < kOptionSlots ? std::string_view(texts[slot]) : std::string_view();
  }
};

}  // namespace vrx::catalogue
