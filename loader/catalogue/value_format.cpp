/*
 * Turns 16-bit register words into shown text and back for each parameter data type, and works out
 * the limits and read-only state of a row. A loop number gives the station (loop / 4 + 1) and the
 * channel (loop % 4). That channel's decimals, input range, alarm types and unit are special
 * registers, located by ctx.special.Reg and read through ctx.store.ReadValue. Parsed text becomes
 * an int64 saturated at 10^18, so RangeCheck can reject any value that no word holds. FormatFixed
 * and ScaleDecimalText work on integers and digits rather than on doubles.
 */
#include "loader/catalogue/value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

#include "common/parse_int.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "platform/user_port.h"

namespace vrx::catalogue {

namespace {

constexpr int kFirstLoop = 0;
constexpr int kTextReadOnly = text_id::kReadOnly;
// Parsed numbers stop growing here: far beyond any 16-bit word, far inside
// int64, so later arithmetic on them cannot overflow.
constexpr std::int64_t kSaturation = 1'000'000'000'000'000'000;

bool ValidLoop(int loop) {
  return loop >= kFirstLoop && loop < kLoops;
}
// Example: loop 9 is station 3, channel 1.
int StationOf(int loop) {
  return loop / 4 + 1;
}
// An invalid loop is treated as channel 0.
int ChannelOf(int loop) {
  return ValidLoop(loop) ? loop % 4 : 0;
}

int ClampDecimals(int decimals) {
  return std::clamp(decimals, 0, kDecimalsLimit);
}

// The count is clamped first, so the result is at most 10^kDecimalsLimit.
std::int64_t Pow10(int decimals) {
  std::int64_t p = 1;
  for (int i = ClampDecimals(decimals); i > 0; --i) p *= 10;
  return p;
}

// The word is read as two's complement: 0xFFFF gives -1 and 0x8000 gives -32768.
std::int64_t Signed(std::uint16_t w) {
  return static_cast<std::int16_t>(w);
}

// The value of a special parameter on the loop's channel; false (and 0) when
// the register is unsupported or the loop is not a loop.
bool ReadSpecial(const ValueContext& ctx, int loop, int specialRow, std::uint16_t& out) {
  out = 0;
  if (!ValidLoop(loop)) return false;
  const int reg = ctx.special.Reg(specialRow, ChannelOf(loop));
  // A result of 1 means the value could not be read; out is zeroed again so that callers see 0.
  if (ctx.store.ReadValue(StationOf(loop), reg, out) == 1) {
    out = 0;
    return false;
  }
  return true;
}

// A failed read counts as 0.
std::int64_t SpecialSigned(const ValueContext& ctx, int loop, int specialRow) {
  std::uint16_t w = 0;
  ReadSpecial(ctx, loop, specialRow, w);
  return Signed(w);
}

// Truncation toward zero that forgives the last-bit error of binary
// fractions: 0.29 * 100 is 28.999999999999996 in double and must give 29.
double TruncateTolerant(double x) {
  if (!std::isfinite(x)) return x;
  // The nudge is 1e-12 of the magnitude, at least 1e-12, and points away from zero:
  // -28.999999999999996 becomes -29, while 28.5 stays 28.
  const double nudge = std::max(std::fabs(x), 1.0) * 1e-12;
  return std::trunc(x < 0 ? x - nudge : x + nudge);
}

std::int64_t ToInt(double x) {
  // NaN becomes 0. Clamping before the cast keeps infinities and huge values inside int64: 1e300
  // gives 10^18.
  if (std::isnan(x)) return 0;
  const double limit = static_cast<double>(kSaturation);
  return static_cast<std::int64_t>(std::clamp(x, -limit, limit));
}

// These are the six characters that the C locale counts as space.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view SkipBlanks(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  return t.substr(i);
}

std::string_view Trim(std::string_view t) {
  t = SkipBlanks(t);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// An integer the way atoi/strtoul read one: blanks, sign, digits (for base
// 16 after an optional "0x"); saturating; 0 without digits.
std::int64_t ReadInteger(std::string_view t, int base) {
  // The clamp keeps the result of LeadingIntOrZero within plus or minus 10^18.
  return std::clamp(LeadingIntOrZero<std::int64_t>(t, base), -kSaturation, kSaturation);
}

// A decimal number read like atof (blanks, sign, digits, point, digits,
// exponent; stops at the first character that does not fit) times
// 10^scale, cut toward zero. Done on the digits, so "1.005" with 3 decimals
// is exactly 1005.
std::int64_t ScaleDecimalText(std::string_view t, int scale) {
  // Example: "12.5e1" with scale 2 collects the digits 125 with one fraction digit and exponent 1,
  // so shift = 1 - 1 + 2 = 2 and the result is 12500.
  t = SkipBlanks(t);
  std::size_t i = 0;
  bool negative = false;
  // A sign must follow the blanks directly; "- 5" then has no digits and gives 0.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string digits;
  int fraction = 0;
  while (i < t.size() && IsDigit(t[i])) digits += t[i++];
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      digits += t[i++];
      ++fraction;
    }
  }
  if (digits.empty()) return 0;
  long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) expNegative = t[j++] == '-';
    // An e with no digits after it is left unread, so "3e" is 3.
    if (j < t.size() && IsDigit(t[j])) {
      while (j < t.size() && IsDigit(t[j]))
        exponent = std::min(exponent * 10 + (t[j++] - '0'), 100000L);
      if (expNegative) exponent = -exponent;
    }
  }
  // Leading zeros are dropped so they do not count toward the 18-digit limit; all zeros give 0.
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return 0;
  digits.erase(0, lead);
  const long shift = exponent - fraction + scale;
  // A negative shift cuts digits from the right, which truncates toward zero: "-0.019" with 2
  // decimals keeps "1" of "19" and gives -1.
  if (shift < 0) {
    const auto drop = static_cast<std::size_t>(-shift);
    if (drop >= digits.size()) return 0;
    digits.resize(digits.size() - drop);
  } else {
    // Eighteen digits stay below 10^18; any more would pass the saturation value, so the result
    // saturates with the input's sign.
    if (digits.size() + static_cast<std::size_t>(shift) > 18)
      return negative ? -kSaturation : kSaturation;
    digits.append(static_cast<std::size_t>(shift), '0');
  }
  if (digits.size() > 18) return negative ? -kSaturation : kSaturation;
  std::int64_t v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return negative ? -v : v;
}

// Entry i spells i in four binary digits, highest bit first.
constexpr const char* kPatterns[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                       "0110", "0111", "1000", "1001", "1010", "1011",
                                       "1100", "1101", "1110", "1111"};

using AlarmTable = std::array<std::array<AlarmLimitPair, 2>, kAlarmTypes>;

// Every alarm type starts as {0, 100} for both variants. The listed types mark variant 0 or 1 as a
// deviation alarm (high 100) or a percent alarm (high 1030). The code here compares only the low
// field.
constexpr AlarmTable MakeAlarmTable() {
  AlarmTable t{};
  for (auto& type : t) type = {AlarmLimitPair{0, 100}, AlarmLimitPair{0, 100}};
  constexpr int deviation0[] = {5,  6,  7,  8,  9,  10, 11, 13, 14, 17, 18, 21,
                                22, 25, 26, 29, 30, 41, 42, 43, 44, 45, 46};
  constexpr int percent0[] = {35, 36, 37, 38, 39, 40};
  constexpr int deviation1[] = {15, 17, 19, 21, 23, 25, 27, 29, 31};
  constexpr int percent1[] = {37, 40};
  for (int k : deviation0) t[k][0] = {kAlarmDeviation, 100};
  for (int k : percent0) t[k][0] = {kAlarmPercent, 1030};
  for (int k : deviation1) t[k][1] = {kAlarmDeviation, 100};
  for (int k : percent1) t[k][1] = {kAlarmPercent, 1030};
  return t;
}

constexpr AlarmTable kAlarmTable = MakeAlarmTable();

// FormatValue marks only hex and bit-pattern text this way.
std::string WithCsvMark(const ValueContext& ctx, std::string text) {
  return ctx.csvMode ? "'" + text : text;
}

}  // namespace

// --- Formatting ------------------------------------------------------------

int DecimalsOf(const ValueContext& ctx, int loop, int fallback) {
  std::uint16_t dp = 0;
  // When the decimal point register cannot be read, the fallback is used; either one is clamped.
  if (!ReadSpecial(ctx, loop, SpecialRegs::DecimalPoint, dp)) return ClampDecimals(fallback);
  return ClampDecimals(dp);
}

// Example: -1234 with 2 decimals gives magnitude 1234 and scale 100, so "-12" + "." + "34". A
// value of 5 with 3 decimals pads the fraction "5" to ".005".
std::string FormatFixed(std::int64_t value, int decimals) {
  const int d = ClampDecimals(decimals);
  // Integer arithmetic: the text is exact and needs no locale.
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const auto scale = static_cast<std::uint64_t>(Pow10(d));
  // The sign comes from the value, so -5 with 2 decimals shows as "-0.05".
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / scale);
  if (d > 0) {
    std::string fraction = std::to_string(magnitude % scale);
    text += '.';
    text.append(static_cast<std::size_t>(d) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

// Example: 0xFFF6 with 1 decimal is -10 and shows as "-1.0".
std::string FormatScaled(std::uint16_t raw, int decimals) {
  return FormatFixed(Signed(raw), decimals);
}

std::string FormatReal(double x, int decimals) {
  const int d = ClampDecimals(decimals);
  // Infinity and NaN show as zero.
  if (!std::isfinite(x)) x = 0;
  const double p = static_cast<double>(Pow10(d));
  const double scaled = x * p;
  // So large that it has no fraction left: nothing to cut. + 0.0 turns a cut
  // -0.04 into 0.0 rather than -0.0.
  const double cut = (std::isfinite(scaled) ? TruncateTolerant(scaled) / p : x) + 0.0;
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, cut, std::chars_format::fixed, d);
  // When to_chars cannot fit the text into the buffer, zero with d decimals is shown instead.
  if (r.ec != std::errc()) return FormatFixed(0, d);
  return std::string(buffer, r.ptr);
}

std::string_view OptionShownPart(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) return text.substr(0, colon);
  // ":" never occurs inside a CP932 character; the full-width colon must be
  // found on character boundaries, since 0x81 is also a trail byte.
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x81 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x46)
      return text.substr(0, i);
    // A CP932 lead byte takes its trail byte with it. In 0x82 0x81 0x46 the 0x81 is a trail byte,
    // so the scan steps over it and finds no colon.
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    i += lead ? 2 : 1;
  }
  return text;
}

std::string FormatValue(const ValueContext& ctx, int loop, std::uint16_t raw, const ParaDef& row) {
  // Decimal rows use their own decimals. The range, span and channel kinds use the loop's decimal
  // point register and fall back to the row's decimals.
  switch (row.dataType) {
    case para_type::Decimal: return FormatScaled(raw, row.decimals);
    case para_type::RangeDecimal:
    case para_type::SpanDecimal:
    case para_type::ChannelDecimal: return FormatScaled(raw, DecimalsOf(ctx, loop, row.decimals));
    case para_type::Selection:
      // A raw value outside the option slots or outside the row's min..max shows nothing.
      if (raw >= kOptionSlots || raw < row.min || raw > row.max) return {};
      return std::string(OptionShownPart(row.Text(raw)));
    case para_type::Unsigned: return std::to_string(raw);
    case para_type::Hex: {
      char hex[5];
      constexpr char kDigits[] = "0123456789ABCDEF";
      // Four uppercase digits, highest nibble first: 26 shows as "001A".
      for (int i = 0; i < 4; ++i) hex[i] = kDigits[(raw >> (12 - 4 * i)) & 0xF];
      hex[4] = '\0';
      return WithCsvMark(ctx, hex);
    }
    case para_type::TimeOfDay: {
      std::string text;
      // raw is hours * 100 + minutes, so 905 shows as "09:05"; hours above 99 keep all their
      // digits.
      for (int part : {raw / 100, raw % 100}) {
        if (!text.empty()) text += ':';
        if (part < 10) text += '0';
        text += std::to_string(part);
      }
      return text;
    }
    // Values above 15 show as "0000".
    case para_type::BitPattern: return WithCsvMark(ctx, kPatterns[raw <= 15 ? raw : 0]);
    case para_type::AlarmSetting: {
      int variant = 0;
      const int type = AlarmTypeOf(ctx, loop, row, variant);
      // A percent alarm uses the row's decimals; any other alarm uses the channel's decimal point.
      if (AlarmLimits(type, variant).low == kAlarmPercent) return FormatScaled(raw, row.decimals);
      return FormatScaled(raw, DecimalsOf(ctx, loop, row.decimals));
    }
    // Any other type, NotEditable among them, shows nothing.
    default: return {};
  }
}

// --- Parsing ---------------------------------------------------------------

std::int64_t ParseValue(const ValueContext& ctx, int loop, std::string_view text, int decimals,
                        int dataType) {
  switch (dataType) {
    case para_type::Decimal: return ScaleDecimalText(text, ClampDecimals(decimals));
    case para_type::Selection:
    // Selections and NotEditable rows are not typed in and parse as 0.
    case para_type::NotEditable: return 0;
    case para_type::Unsigned: return ReadInteger(text, 10);
    case para_type::Hex: return ReadInteger(text, 16);
    case para_type::TimeOfDay: {
      // Hours and minutes are read as two numbers, so "9:5" is 09:05; joining
      // the digits would make it 00:95.
      const std::size_t colon = text.find(':');
      if (colon == std::string_view::npos) return kBadTime;
      const std::int64_t minutes = ReadInteger(text.substr(colon + 1), 10);
      const std::int64_t hours = ReadInteger(text.substr(0, colon), 10);
      // Minutes must be 0..59. Hours have no upper bound here but are capped before the multiply,
      // so "25:00" gives 2500.
      if (minutes < 0 || minutes > 59 || hours < 0) return kBadTime;
      return std::min(hours, kSaturation / 100) * 100 + minutes;
    }
    case para_type::BitPattern: {
      const std::string_view t = Trim(text);
      // Only an exact four-digit match after trimming counts: "11" is not "0011".
      for (int i = 0; i < 16; ++i)
        if (t == kPatterns[i]) return i;
      return kNoPattern;
    }
    // Range, span, channel and alarm values, and any type not listed, use the loop's decimal point
    // register.
    default: return ScaleDecimalText(text, DecimalsOf(ctx, loop, decimals));
  }
}

std::int64_t ParseValue(const ValueContext& ctx, int loop, std::string_view text,
                        const ParaDef& row) {
  // A percent alarm is read with the row's own decimals, matching how FormatValue shows it.
  if (row.dataType == para_type::AlarmSetting && LimitsOf(ctx, loop, row).percent)
    return ParseValue(ctx, loop, text, row.decimals, para_type::Decimal);
  return ParseValue(ctx, loop, text, row.decimals, row.dataType);
}

double ToReal(const ValueContext& ctx, int loop, std::uint16_t raw, int decimals, int dataType) {
  // Decimal rows divide by their own decimals and the scaled kinds by the channel's; any other
  // type returns the unsigned word.
  switch (dataType) {
    case para_type::Decimal:
      return static_cast<double>(Signed(raw)) / static_cast<double>(Pow10(decimals));
    case para_type::RangeDecimal:
    case para_type::SpanDecimal:
    case para_type::AlarmSetting:
    case para_type::ChannelDecimal:
      return static_cast<double>(Signed(raw)) /
             static_cast<double>(Pow10(DecimalsOf(ctx, loop, decimals)));
    default: return raw;
  }
}

// --- Alarms ----------------------------------------------------------------

AlarmLimitPair AlarmLimits(int alarmType, int variant) {
  // An out-of-range type becomes the nearest end of the table, and any nonzero variant means 1.
  const int type = std::clamp(alarmType, 0, kAlarmTypes - 1);
  return kAlarmTable[static_cast<std::size_t>(type)][variant == 0 ? 0 : 1];
}

int AlarmNumberOf(std::string_view id) {
  // AL1 is tried first, so an identifier holding both AL1 and AL2 counts as alarm 1; the digit is
  // built as '0' + n.
  for (int n = 1; n <= kAlarms; ++n) {
    const char name[4] = {'A', 'L', static_cast<char>('0' + n), '\0'};
    if (id.find(name) != std::string_view::npos) return n;
  }
  return 0;
}

int AlarmVariantOf(std::string_view id) {
  // Any lowercase h anywhere in the identifier selects variant 1.
  return id.find('h') != std::string_view::npos ? 1 : 0;
}

int AlarmTypeOf(const ValueContext& ctx, int loop, const ParaDef& row, int& variantOut) {
  // The variant is set even when the identifier names no alarm. Such a row, and an unreadable type
  // register, both give type 0.
  variantOut = AlarmVariantOf(row.Id());
  const int n = AlarmNumberOf(row.Id());
  if (n == 0) return 0;
  std::uint16_t type = 0;
  ReadSpecial(ctx, loop, SpecialRegs::AlarmType1 + n - 1, type);
  return type;
}

// --- Checks ----------------------------------------------------------------

RangeLimits LimitsOf(const ValueContext& ctx, int loop, const ParaDef& row) {
  RangeLimits l;
  const int ch = ChannelOf(loop);
  // The input range in rising order: a reversed (falling) scaling is a valid
  // setting, and its span is taken as a magnitude anyway.
  const auto inputRange = [&] {
    const std::int64_t a = SpecialSigned(ctx, loop, SpecialRegs::RangeLow);
    const std::int64_t b = SpecialSigned(ctx, loop, SpecialRegs::RangeHigh);
    return std::pair{std::min(a, b), std::max(a, b)};
  };
  const auto span = [&] {
    return std::llabs(SpecialSigned(ctx, loop, SpecialRegs::RangeHigh) -
                      SpecialSigned(ctx, loop, SpecialRegs::RangeLow));
  };
  // own holds the channel's own limits; a pair with low < high overrides the row's limits.
  const ParaChannel& own = row.channel[ch];
  switch (row.dataType) {
    case para_type::RangeDecimal: {
      const std::string_view limited = ctx.special.limitedValueId.data();
      // Only the row whose identifier equals limitedValueId uses the value-limit registers; every
      // other range row takes the input range.
      if (!limited.empty() && row.Id() == limited) {
        l.low = SpecialSigned(ctx, loop, SpecialRegs::ValueLimitLow);
        l.high = SpecialSigned(ctx, loop, SpecialRegs::ValueLimitHigh);
      } else {
        std::tie(l.low, l.high) = inputRange();
      }
      break;
    }
    case para_type::Hex:
      if (own.low < own.high) {
        l.low = own.low;
        l.high = own.high;
      } else {
        l.low = row.minHex;
        l.high = row.maxHex;
      }
      break;
    case para_type::SpanDecimal: {
      // min and max are percentages of the span with the row's decimals; the
      // span is raw, so the limits come out raw (in the channel's decimals).
      const double divisor = 100.0 * static_cast<double>(Pow10(row.decimals));
      const auto s = static_cast<double>(span());
      // Example: a range of 0..1000 gives span 1000. A row with 2 decimals gives divisor 10000, so
      // max 10000 (100.00%) gives high 1000 and min 500 (5.00%) gives low 50.
      l.low = ToInt(TruncateTolerant(s * row.min / divisor));
      l.high = ToInt(TruncateTolerant(s * row.max / divisor));
      break;
    }
    case para_type::AlarmSetting: {
      int variant = 0;
      const int type = AlarmTypeOf(ctx, loop, row, variant);
      const int expressed = AlarmLimits(type, variant).low;
      // Percent alarms have fixed limits and set percent, which makes ParseValue read them with
      // the row's decimals. Deviation alarms may reach a span either way. All other alarms lie
      // within the input range.
      if (expressed == kAlarmPercent) {
        l.low = kAlarmPercent;
        l.high = 1030;
        l.percent = true;
      } else if (expressed == kAlarmDeviation) {
        l.high = span();
        l.low = -l.high;
      } else {
        std::tie(l.low, l.high) = inputRange();
      }
      break;
    }
    default:
      if (own.low < own.high) {
        l.low = own.low;
        l.high = own.high;
      } else {
        // Row limits are cut toward zero and saturated.
        l.low = ToInt(std::trunc(row.min));
        l.high = ToInt(std::trunc(row.max));
      }
      break;
  }
  return l;
}

// The word test lets -32768..65535 through, so both signed and unsigned words pass; after it come
// the row's limits, then the channel's excluded values.
bool RangeCheck(const ValueContext& ctx, int loop, std::int64_t value, const ParaDef& row) {
  // A value no 16-bit word can hold would be stored wrapped around.
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::uint16_t>::max())
    return false;
  const RangeLimits l = LimitsOf(ctx, loop, row);
  if (value < l.low || value > l.high) return false;
  return ExcludedIndex(row, ChannelOf(loop), value) == kNotExcluded;
}

int ExcludedIndex(const ParaDef& row, int channel, std::int64_t value) {
  if (channel < 0 || channel >= kChannels) return kNotExcluded;
  const ParaChannel& c = row.channel[channel];
  // The count is clamped to 0..kExcludedMax before the scan, and the index of the first match is
  // returned.
  const int count = std::clamp(c.excludedCount, 0, kExcludedMax);
  for (int i = 0; i < count; ++i)
    if (c.excluded[i] == value) return i;
  return kNotExcluded;
}

bool ReadOnlyRow(const ValueContext& ctx, int loop, const ParaDef& row) {
  // Anything that is not a loop is read-only.
  if (!ValidLoop(loop)) return true;
  const int ch = ChannelOf(loop);
  const int reg = row.reg[ch];
  // Registers 30001..39999 are always read-only.
  if (reg >= 30001 && reg <= 39999) return true;
  const int high = ctx.special.Reg(SpecialRegs::RangeHigh, ch);
  const int low = ctx.special.Reg(SpecialRegs::RangeLow, ch);
  // reg != 0 keeps a zero register from matching a range register that is also zero.
  if (reg != 0 && (reg == high || reg == low)) {
    // A sensor input has the fixed range of its sensor.
    std::uint16_t inputType = 0;
    ReadSpecial(ctx, loop, SpecialRegs::InputType, inputType);
    // An unreadable input type reads as 0, so it also locks the range.
    if (inputType <= 20) return true;
  }
  return false;
}

void TellReadOnly(const TextTable& texts, platform::UserPort* port) {
  // Without a port, nothing is shown.
  if (port)
    port->Message(texts.GetText(kTextReadOnly), platform::Buttons::Ok, platform::Icon::Warning);
}

bool ChannelCarries(const ValueContext& ctx, int loop, int sheetKind, int favoriteSubKind,
                    const ParaDef& row) {
  // Event sheets and favorites sub-kind 1 carry every row, and so do an invalid loop and any
  // station whose module is not kKindB.
  if (sheetKind == sheet_kind::Event) return true;
  if (sheetKind == sheet_kind::Favorites && favoriteSubKind == 1) return true;
  if (!ValidLoop(loop) || ctx.store.ModuleKindOf(loop / 4 + 1) != kKindB) return true;
  const int ch = loop % 4;
  // On a kKindB module, channels 0 and 1 always carry the row; channels 2 and 3 carry it only when
  // channelCount is greater than the channel number, so channel 3 needs 4.
  return ch < 2 || row.channelCount > ch;
}

std::string SpecialOptionText(const ValueContext& ctx, int loop) {
  std::uint16_t unit = 0;
  // An unreadable unit register gives the first unit text; a unit past the end of the table gives
  // empty text.
  if (!ReadSpecial(ctx, loop, SpecialRegs::Unit, unit)) return ctx.special.unitTexts[0].data();
  if (unit >= ctx.special.unitTexts.size()) return {};
  return ctx.special.unitTexts[unit].data();
}

}  // namespace vrx::catalogue
