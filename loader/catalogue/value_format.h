#pragma once
// What a raw register word means and whether a value may be stored: display
// text, typed text read back, engineering values, limits, excluded values,
// read-only cells and the channels a parameter exists on. The sheet, the
// input dialogs, the related-parameter screen and the parameter list all go
// through these functions, so a value looks and checks the same everywhere.
//
// Texts are bytes in the code page of the language; option and unit texts
// come from the tables unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/station_store.h"

namespace vrx::platform {
class UserPort;
}

namespace vrx::catalogue {

class TextTable;

// What the rules read besides the definition row: the store, for the values
// of the channel's special parameters, and the registers of those.
//
// csvMode is the spreadsheet form of the parameter list's CSV output:
// hexadecimal words and bit patterns get a leading "'" so that a spreadsheet
// keeps them as text. It lives here rather than in a process-wide flag, so
// only the output that asks for it gets it and the sheet on screen cannot be
// left in that form by an interrupted export.
struct ValueContext {
  StationStore& store;
  const SpecialRegs& special;
  bool csvMode = false;
};

// Decimals are clamped to 0..kDecimalsLimit wherever they scale a value: a
// decimal-point register holding garbage (65535) must not turn into a
// 65535-digit text or an infinite power of ten.
inline constexpr int kDecimalsLimit = 9;

// --- Formatting ------------------------------------------------------------

// The channel's decimal point (special parameter 202); fallback when the
// register is unsupported or the loop is not one of 0..127. A decimal-point
// parameter without a register reads as 0. Clamped to 0..kDecimalsLimit.
int DecimalsOf(const ValueContext& ctx, int loop, int fallback);

// The word as a signed number divided by 10^decimals with that many
// decimals: 1234, 2 -> "12.34"; 0xFF38, 1 -> "-20.0".
std::string FormatScaled(std::uint16_t raw, int decimals);
// The same for a value that is already signed (limits, spans).
std::string FormatFixed(std::int64_t value, int decimals);
// x cut (toward zero) to the decimals and printed with them. Independent of
// the process locale; a non-finite x prints as 0.
std::string FormatReal(double x, int decimals);

// The display text of a raw word of the row on the loop.
std::string FormatValue(const ValueContext& ctx, int loop, std::uint16_t raw, const ParaDef& row);

// The part of an option text the sheet shows: up to the first ":", or,
// without one, up to the first full-width colon (CP932 0x81 0x46, found on
// character boundaries).
std::string_view OptionShownPart(std::string_view text);

// --- Parsing ---------------------------------------------------------------

// Result of ParseValue for a time whose minute part is missing or not 0..59.
inline constexpr std::int64_t kBadTime = -1;
// The index ParseValue gives a text that is none of the 16 bit patterns.
inline constexpr std::int64_t kNoPattern = 16;

// The raw value a typed text stands for, as a signed number (it may lie
// outside a 16-bit word; RangeCheck refuses what cannot be stored). Decimal
// texts are scaled exactly: "0.29" with 2 decimals is 29, not 28. Leading
// blanks are skipped and reading stops at the first character that does not
// fit, like atof; a text without digits reads as 0. Times are hours ":"
// minutes (kBadTime when the minutes are not 0..59), bit patterns give their
// index or kNoPattern, types 2 and 9 give 0.
std::int64_t ParseValue(const ValueContext& ctx, int loop, std::string_view text, int decimals,
                        int dataType);

// The raw value of a text as FormatValue shows the row on the loop: the one
// reading of a typed, pasted or command-line value. An alarm setpoint whose
// alarm type is expressed in percent carries the row's own decimals, not the
// channel's decimal point.
std::int64_t ParseValue(const ValueContext& ctx, int loop, std::string_view text,
                        const ParaDef& row);

// The engineering value of a raw word: types 0 (row decimals) and 1, 7, 8,
// 10 (channel decimal point) as signed scaled numbers, every other type the
// word unchanged.
double ToReal(const ValueContext& ctx, int loop, std::uint16_t raw, int decimals, int dataType);

// --- Alarms ----------------------------------------------------------------

inline constexpr int kAlarmTypes = 48;
inline constexpr int kAlarms = 5;

// How a setpoint of an alarm type is expressed (the low member of its pair).
inline constexpr int kAlarmAbsolute = 0;      // a value in the input range
inline constexpr int kAlarmDeviation = -100;  // plus or minus the span
inline constexpr int kAlarmPercent = -30;     // -3.0..103.0 % of the output, row decimals

struct AlarmLimitPair {
  int low;
  int high;
};

// The alarm limit table: the pair of an alarm type and variant (0 first
// setpoint, 1 second). Types above 47 count as 47, below 0 as 0; any variant
// other than 0 counts as 1.
AlarmLimitPair AlarmLimits(int alarmType, int variant);

// The alarm 1..5 an identifier names ("AL1".."AL5", first match), 0 for none.
int AlarmNumberOf(std::string_view id);
// 1 when the identifier is that of a second setpoint (contains "h"), else 0.
int AlarmVariantOf(std::string_view id);

// The value of the channel's alarm-type parameter of the alarm the row names
// (0 when it is unsupported or the row names no alarm; such a row then
// behaves as an absolute setpoint). variantOut receives the row's variant.
// The value is returned as stored; AlarmLimits clamps it.
int AlarmTypeOf(const ValueContext& ctx, int loop, const ParaDef& row, int& variantOut);

// --- Checks ----------------------------------------------------------------

// The raw limits of a row on a loop, as RangeCheck applies them, by type:
//   1  the channel's input range (in rising order); for the limited value
//      (text row 215) the channel's bounds of rows 213 and 214 instead
//   4  the channel's own pair when low < high, else minHex..maxHex
//   7  min and max as percentages (with the row's decimals) of the span:
//      the limits the input dialog's range line shows. The span is raw,
//      in the channel's decimals already, so they are not scaled again.
//   8  by the alarm type's pair: percent -30..1030, deviation -span..+span,
//      absolute the input range
//   others  the channel's own pair when low < high, else min..max
// Unsupported special registers count as 0.
struct RangeLimits {
  std::int64_t low = 0;
  std::int64_t high = 0;
  // Type 8 of a percent alarm type: the limits carry the row's decimals, not
  // the channel's decimal point.
  bool percent = false;
};
RangeLimits LimitsOf(const ValueContext& ctx, int loop, const ParaDef& row);

// True when value (as ParseValue gives it) may be stored: it fits a 16-bit
// word, lies within LimitsOf and is not one of the channel's excluded values.
bool RangeCheck(const ValueContext& ctx, int loop, std::int64_t value, const ParaDef& row);

inline constexpr int kNotExcluded = -1;
// Position of value in channel's excluded list (channel 0..3), or kNotExcluded.
int ExcludedIndex(const ParaDef& row, int channel, std::int64_t value);

// True when the row must not be edited on the loop: an input register, or
// the input range of a sensor input (input type 20 or less), whose range the
// module fixes. A loop outside 0..127 counts as read-only.
bool ReadOnlyRow(const ValueContext& ctx, int loop, const ParaDef& row);
// Tells the user that a value is read-only (text 115, OK button); port may
// be null (no notice).
void TellReadOnly(const TextTable& texts, platform::UserPort* port);

// Whether the loop's channel carries the row on a sheet of that kind: a B
// module has two loops, so its channels 3 and 4 carry only rows whose
// channelCount reaches them. Every other module, event sheets and channels 1
// and 2 carry every row.
// favoriteSubKind is that of the favorites sheet (kind 0).
bool ChannelCarries(const ValueContext& ctx, int loop, int sheetKind, int favoriteSubKind,
                    const ParaDef& row);

// The unit text of the channel (option of special parameter 203 for its
// value 0..3); the first text when the register is unsupported, empty for a
// value above 3.
std::string SpecialOptionText(const ValueContext& ctx, int loop);

}  // namespace vrx::catalogue
