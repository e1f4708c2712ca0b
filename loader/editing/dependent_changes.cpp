#include "loader/editing/dependent_changes.h"

#include <algorithm>
#include <cstdlib>

#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"

namespace vrx::editing {

namespace cat = vrx::catalogue;
using cat::SpecialRegs;

namespace {

constexpr int kRawLimit = 32767;
constexpr std::uint32_t kFarthest = 65535;

constexpr int kInputTypes = 26;
constexpr int kSensorTypes = kFirstScaledInputType;

// Highest decimal point per input type, units 0 and 1.
constexpr std::array<std::array<std::uint8_t, 2>, kInputTypes> kMaxDecimals = {{
    {1, 1}, {1, 0}, {1, 1}, {1, 1}, {1, 0},  // 0..4
    {1, 1}, {1, 0}, {1, 1}, {1, 0}, {0, 0},  // 5..9
    {0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0},  // 10..14
    {1, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0},  // 15..19
    {1, 0}, {2, 2}, {2, 2}, {2, 2}, {2, 2},  // 20..24
    {2, 2},                                  // 25
}};

struct RawRange {
  std::int16_t low;
  std::int16_t high;
};

// The sensors' fixed ranges: [type][unit 0 °C, 1 °F][decimal point 0, 1].
// The °F ends are mostly the °C ends converted and rounded to the whole
// degree, and with a decimal point ten times the whole-degree one. Two ends
// do not follow that rule (type 3 °F without decimals, type 4 °F with one);
// they are kept as the modules hold them, since the loader must come to the
// same values as the module it imitates.
constexpr std::array<std::array<std::array<RawRange, 2>, 2>, kSensorTypes> kSensorRanges = {{
    {{{{{0, 150}, {0, 1500}}}, {{{32, 302}, {320, 3020}}}}},               // 0  Pt100 0..150
    {{{{{-150, 600}, {-1500, 6000}}}, {{{-238, 1112}, {-2380, 11120}}}}},  // 1  Pt100 -150..600
    {{{{{0, 150}, {0, 1500}}}, {{{32, 302}, {320, 3020}}}}},               // 2  JPt100 0..150
    {{{{{-150, 300}, {-1500, 3000}}}, {{{-148, 572}, {-2380, 5720}}}}},    // 3  JPt100 -150..300
    {{{{{-150, 850}, {-1500, 8500}}}, {{{-238, 1562}, {-3280, 15620}}}}},  // 4  Pt100 -150..850
    {{{{{0, 400}, {0, 4000}}}, {{{32, 752}, {320, 7520}}}}},               // 5  K 0..400
    {{{{{0, 800}, {0, 8000}}}, {{{32, 1472}, {320, 14720}}}}},             // 6  K 0..800
    {{{{{0, 400}, {0, 4000}}}, {{{32, 752}, {320, 7520}}}}},               // 7  J 0..400
    {{{{{0, 800}, {0, 8000}}}, {{{32, 1472}, {320, 14720}}}}},             // 8  J 0..800
    {{{{{0, 1200}, {0, 12000}}}, {{{32, 2192}, {320, 21920}}}}},           // 9  K 0..1200
    {{{{{0, 1600}, {0, 16000}}}, {{{32, 2912}, {320, 29120}}}}},           // 10 R 0..1600
    {{{{{0, 1800}, {0, 18000}}}, {{{32, 3272}, {320, 32720}}}}},           // 11 B 0..1800
    {{{{{0, 1600}, {0, 16000}}}, {{{32, 2912}, {320, 29120}}}}},           // 12 S 0..1600
    {{{{{-199, 400}, {-1990, 4000}}}, {{{-326, 752}, {-3260, 7520}}}}},    // 13 T -199..400
    {{{{{-199, 800}, {-1990, 8000}}}, {{{-326, 1472}, {-3260, 14720}}}}},  // 14 E -199..800
    {{{{{0, 400}, {0, 4000}}}, {{{32, 752}, {320, 7520}}}}},               // 15 T 0..400
    {{{{{0, 400}, {0, 4000}}}, {{{32, 752}, {320, 7520}}}}},               // 16 E 0..400
    {{{{{0, 400}, {0, 4000}}}, {{{32, 752}, {320, 7520}}}}},               // 17 N 0..400
    {{{{{0, 1300}, {0, 13000}}}, {{{32, 2372}, {320, 23720}}}}},           // 18 N 0..1300
    {{{{{0, 1300}, {0, 13000}}}, {{{32, 2372}, {320, 23720}}}}},           // 19 PL II 0..1300
    {{{{{0, 400}, {0, 4000}}}, {{{32, 752}, {320, 7520}}}}},               // 20 U 0..400
}};

int UnitColumn(int unit) {
  return unit == 0 ? 0 : 1;
}

std::int16_t Signed(std::uint16_t raw) {
  return static_cast<std::int16_t>(raw);
}

std::uint16_t Raw(std::int16_t v) {
  return static_cast<std::uint16_t>(v);
}

// The width between two raw values as the module keeps it: 16 bits, so a
// range whose ends are the wrong way round wraps instead of going negative.
std::uint16_t Span(std::int16_t low, std::int16_t high) {
  return static_cast<std::uint16_t>(high - low);
}

// The special registers of one channel. A role without a register reads 0
// and takes no value, so nothing reaches register 0.
class Channel {
 public:
  Channel(ChannelRegisters& regs, const SpecialRegs& special, int channel)
      : regs_(regs), special_(special), channel_(channel) {}

  int RegOf(int row) const { return special_.Reg(row, channel_); }
  bool Has(int row) const { return RegOf(row) != 0; }
  std::uint16_t Get(int row) const { return Has(row) ? regs_.Read(RegOf(row)) : 0; }
  std::int16_t GetSigned(int row) const { return Signed(Get(row)); }
  void StoreWithMark(int row, std::uint16_t v) {
    if (Has(row)) regs_.StoreWithMark(RegOf(row), v);
  }
  void StoreMarked(int row, std::uint16_t v) {
    if (Has(row)) regs_.StoreMarked(RegOf(row), v);
  }
  ChannelRegisters& Regs() { return regs_; }
  const SpecialRegs& Special() const { return special_; }
  int Index() const { return channel_; }

 private:
  ChannelRegisters& regs_;
  const SpecialRegs& special_;
  int channel_;
};

void ClampLimitedValue(Channel& ch) {
  const std::int16_t low = ch.GetSigned(SpecialRegs::ValueLimitLow);
  const std::int16_t high = ch.GetSigned(SpecialRegs::ValueLimitHigh);
  std::int16_t x = ch.GetSigned(SpecialRegs::LimitedValue);
  if (x < low)
    x = low;
  else if (x > high)
    x = high;
  ch.StoreMarked(SpecialRegs::LimitedValue, Raw(x));
}

enum class RangeEnd { Low, High };

// Puts the sensor's fixed range end into the channel. False when the input
// is not a sensor (or the tables name no input type register): then nothing
// changes. oldEnd receives the end's value before.
bool ForceSensorRange(Channel& ch, RangeEnd end, std::int16_t& oldEnd) {
  // Without an input type register the input cannot be known to be a sensor.
  if (!ch.Has(SpecialRegs::InputType)) return false;
  const int type = ch.Get(SpecialRegs::InputType);
  if (type >= kFirstScaledInputType) return false;
  const int unit = ch.Get(SpecialRegs::Unit);
  int dp = ch.Get(SpecialRegs::DecimalPoint);
  const int most = MaxDecimals(type, unit);
  const bool lowered = dp > most;
  if (lowered) dp = most;
  std::int16_t low = 0, high = 0;
  // Cannot fail: the type is a sensor and dp is at most 1 now.
  if (!SensorRange(type, unit, dp, low, high)) return false;

  const int row = end == RangeEnd::Low ? SpecialRegs::RangeLow : SpecialRegs::RangeHigh;
  const std::int16_t fixed = end == RangeEnd::Low ? low : high;
  oldEnd = ch.GetSigned(row);
  if (oldEnd != fixed) ch.StoreWithMark(row, Raw(fixed));
  if (lowered) ch.StoreWithMark(SpecialRegs::DecimalPoint, static_cast<std::uint16_t>(dp));
  return true;
}

// The alarm 1..5 whose first (variant 0) or second (variant 1) setpoint is
// reg on this channel; 0 for none.
int AlarmOfSetpoint(const Channel& ch, int reg, int& variant) {
  for (int n = 1; n <= cat::kAlarms; ++n) {
    if (ch.Special().AlarmValue(n, ch.Index()) == reg) {
      variant = 0;
      return n;
    }
    if (ch.Special().AlarmValueH(n, ch.Index()) == reg) {
      variant = 1;
      return n;
    }
  }
  return 0;
}

bool BelongsToChannel(int offset, int channel, const std::array<std::uint8_t, 10000>& byteOf) {
  const int blockStart = (channel + 1) * 1000;
  return (offset >= blockStart && offset < blockStart + 1000) || byteOf[offset] == channel + 1;
}

// A value measured in spans (a bias, a hysteresis, a deviation) follows the
// span's new width. It may be negative: it is limited to one span either
// way, as its input limits are, not to 0..span, which would turn every
// negative bias or deviation into 0 whenever the range changed.
std::int16_t RescaleSpanValue(std::int16_t v, std::uint16_t fromSpan, std::uint16_t toSpan) {
  const std::int32_t r = Rescale(v, {0, fromSpan}, {0, toSpan});
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(r, -toSpan, toSpan));
}

// The channel's range end of class cls was old; everything expressed in the
// range follows it to the range now stored.
void RescaleRangeDependents(Channel& ch, const std::array<std::uint8_t, 10000>& holdingKind,
                            const std::array<std::uint8_t, 10000>& holdingChannel, int cls,
                            std::int16_t old) {
  const std::int16_t lo = ch.GetSigned(SpecialRegs::RangeLow);
  const std::int16_t hi = ch.GetSigned(SpecialRegs::RangeHigh);
  const ScaleRange from = cls == dependent_class::RangeLow ? ScaleRange{old, Span(old, hi)}
                                                           : ScaleRange{lo, Span(lo, old)};
  const ScaleRange to{lo, Span(lo, hi)};

  for (int i = 0; i < cat::kHoldingCount; ++i) {
    if (!BelongsToChannel(i, ch.Index(), holdingChannel)) continue;
    const int reg = cat::kFirstHoldingRegister + i;
    int kind = holdingKind[static_cast<std::size_t>(i)];
    if (kind == cat::para_type::AlarmSetting) {
      int variant = 0;
      const int alarm = AlarmOfSetpoint(ch, reg, variant);
      if (alarm == 0) continue;
      const int type = ch.Get(SpecialRegs::AlarmType1 + alarm - 1);
      switch (cat::AlarmLimits(type, variant).low) {
        case cat::kAlarmAbsolute: kind = cat::para_type::RangeDecimal; break;
        case cat::kAlarmDeviation: kind = cat::para_type::SpanDecimal; break;
        default: continue;  // percent of the output: not in the range
      }
    }
    if (kind == cat::para_type::RangeDecimal) {
      const std::int16_t v = Signed(ch.Regs().Read(reg));
      ch.Regs().StoreMarked(reg, Raw(RescaleClamped(v, from, to)));
    } else if (kind == cat::para_type::SpanDecimal) {
      const std::int16_t v = Signed(ch.Regs().Read(reg));
      ch.Regs().StoreMarked(reg, Raw(RescaleSpanValue(v, from.span, to.span)));
    }
  }
}

enum class SetpointMode { Absolute = 1, Deviation = 2, Percent = 3 };

SetpointMode ModeOf(int alarmType, int variant) {
  switch (cat::AlarmLimits(alarmType, variant).low) {
    case cat::kAlarmDeviation: return SetpointMode::Deviation;
    case cat::kAlarmPercent: return SetpointMode::Percent;
    default: return SetpointMode::Absolute;
  }
}

// Percent setpoints are in 0.1 %: the full span is 1000 of them, converted
// through 10000 so that the rounding happens on the finer grid.
constexpr ScaleRange kPercentGrid{0, 10000};

std::int16_t TimesTen(std::int16_t v) {
  // The module multiplies in 16 bits.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v * 10));
}

std::int16_t Convert(std::int16_t v, SetpointMode from, SetpointMode to, std::int16_t lo,
                     std::uint16_t span) {
  const ScaleRange absolute{lo, span};
  const ScaleRange deviation{0, span};
  using M = SetpointMode;
  if (from == M::Absolute && to == M::Deviation) return RescaleClamped(v, absolute, deviation);
  if (from == M::Absolute && to == M::Percent)
    return static_cast<std::int16_t>(RescaleClamped(v, absolute, kPercentGrid) / 10);
  if (from == M::Deviation && to == M::Percent)
    return static_cast<std::int16_t>(RescaleClamped(v, deviation, kPercentGrid) / 10);
  if (from == M::Deviation && to == M::Absolute) return RescaleClamped(v, deviation, absolute);
  if (from == M::Percent && to == M::Absolute)
    return RescaleClamped(TimesTen(v), kPercentGrid, absolute);
  if (from == M::Percent && to == M::Deviation)
    return RescaleClamped(TimesTen(v), kPercentGrid, deviation);
  return v;
}

void ConvertAlarmSetpoints(Channel& ch, int alarm, int oldType) {
  const int newType = ch.Get(SpecialRegs::AlarmType1 + alarm - 1);
  const std::int16_t lo = ch.GetSigned(SpecialRegs::RangeLow);
  const std::int16_t hi = ch.GetSigned(SpecialRegs::RangeHigh);
  const std::uint16_t span = Span(lo, hi);
  for (int variant = 0; variant <= 1; ++variant) {
    const SetpointMode before = ModeOf(oldType, variant);
    const SetpointMode after = ModeOf(newType, variant);
    if (before == after) continue;
    const int row = SpecialRegs::AlarmValue1 + 2 * (alarm - 1) + variant;
    const std::int16_t v = ch.GetSigned(row);
    ch.StoreMarked(row, Raw(Convert(v, before, after, lo, span)));
  }
}

}  // namespace

std::int16_t Rescale(std::int16_t v, ScaleRange from, ScaleRange to) {
  const auto d = static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(v) - from.low));
  std::uint32_t q = kFarthest;
  if (from.span != 0) {
    // At most 65535 * 65535 + 32767: within 32 bits.
    q = (d * to.span + from.span / 2u) / from.span;
    if (q > kFarthest) q = kFarthest;
  }
  const std::int32_t r =
      v < from.low ? to.low - static_cast<std::int32_t>(q) : to.low + static_cast<std::int32_t>(q);
  return static_cast<std::int16_t>(std::clamp(r, -kRawLimit, kRawLimit));
}

std::int16_t RescaleClamped(std::int16_t v, ScaleRange from, ScaleRange to) {
  const std::int32_t low = to.low;
  const std::int32_t high = low + to.span;  // may lie beyond 16 bits
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(Rescale(v, from, to), low, high));
}

int RegisterClass(const SpecialRegs& special, int reg, int channel) {
  if (reg == 0) return dependent_class::None;
  struct Role {
    int row;
    int cls;
  };
  static constexpr Role kOrder[] = {
      {SpecialRegs::InputType, dependent_class::InputType},
      {SpecialRegs::ValueLimitLow, dependent_class::ValueLimitLow},
      {SpecialRegs::ValueLimitHigh, dependent_class::ValueLimitHigh},
      {SpecialRegs::RangeHigh, dependent_class::RangeHigh},
      {SpecialRegs::RangeLow, dependent_class::RangeLow},
      {SpecialRegs::DecimalPoint, dependent_class::DecimalPoint},
      {SpecialRegs::Unit, dependent_class::Unit},
      {SpecialRegs::AlarmType1, dependent_class::AlarmType1},
      {SpecialRegs::AlarmType1 + 1, dependent_class::AlarmType1 + 1},
      {SpecialRegs::AlarmType1 + 2, dependent_class::AlarmType1 + 2},
      {SpecialRegs::AlarmType1 + 3, dependent_class::AlarmType1 + 3},
      {SpecialRegs::AlarmType1 + 4, dependent_class::AlarmType1 + 4},
  };
  for (const Role& role : kOrder)
    if (special.Reg(role.row, channel) == reg) return role.cls;
  return dependent_class::None;
}

int MaxDecimals(int inputType, int unit) {
  if (inputType < 0 || inputType >= kInputTypes) return 0;
  return kMaxDecimals[static_cast<std::size_t>(inputType)]
                     [static_cast<std::size_t>(UnitColumn(unit))];
}

bool SensorRange(int inputType, int unit, int decimalPoint, std::int16_t& low, std::int16_t& high) {
  if (inputType < 0 || inputType >= kSensorTypes || decimalPoint < 0 || decimalPoint > 1)
    return false;
  const RawRange& r =
      kSensorRanges[static_cast<std::size_t>(inputType)][static_cast<std::size_t>(UnitColumn(unit))]
                   [static_cast<std::size_t>(decimalPoint)];
  low = r.low;
  high = r.high;
  return true;
}

bool Recalculate(ChannelRegisters& regs, const SpecialRegs& special,
                 const std::array<std::uint8_t, 10000>& holdingKind,
                 const std::array<std::uint8_t, 10000>& holdingChannel, int channel, int cls,
                 std::uint16_t oldValue) {
  if (channel < 0 || channel >= cat::kChannels) return false;
  Channel ch(regs, special, channel);
  namespace dc = dependent_class;
  switch (cls) {
    case dc::ValueLimitLow:
    case dc::ValueLimitHigh: ClampLimitedValue(ch); return true;
    case dc::RangeLow:
    case dc::RangeHigh:
      RescaleRangeDependents(ch, holdingKind, holdingChannel, cls, Signed(oldValue));
      return true;
    case dc::DecimalPoint:
    case dc::Unit:
    case dc::InputType: {
      std::int16_t oldEnd = 0;
      if (!ForceSensorRange(ch, RangeEnd::Low, oldEnd)) return true;
      RescaleRangeDependents(ch, holdingKind, holdingChannel, dc::RangeLow, oldEnd);
      ForceSensorRange(ch, RangeEnd::High, oldEnd);
      RescaleRangeDependents(ch, holdingKind, holdingChannel, dc::RangeHigh, oldEnd);
      return true;
    }
    default:
      if (cls >= dc::AlarmType1 && cls < dc::AlarmType1 + cat::kAlarms) {
        ConvertAlarmSetpoints(ch, cls - dc::AlarmType1 + 1, oldValue);
        return true;
      }
      return false;
  }
}

bool StoreRegisters::Supported(int reg) {
  std::uint16_t ignored = 0;
  return store_.ReadValue(station_, reg, ignored) == 0;
}

std::uint16_t StoreRegisters::Read(int reg) {
  std::uint16_t v = 0;
  return store_.ReadValue(station_, reg, v) == 0 ? v : 0;
}

void StoreRegisters::StoreWithMark(int reg, std::uint16_t v) {
  if (!Supported(reg)) return;
  store_.StoreValue(station_, reg, v);
  store_.SetWriteMark(station_, reg);
}

void StoreRegisters::StoreMarked(int reg, std::uint16_t v) {
  if (!Supported(reg)) return;
  store_.StoreValueMarked(station_, reg, v);
}

}  // namespace vrx::editing
