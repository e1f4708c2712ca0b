/*
 * Checks the dependent-change rules: the rescaling arithmetic, the decimal and sensor-range
 * tables, the mapping of a register to its role on a channel, and Recalculate, which rewrites the
 * registers that depend on a changed role register. Tables builds special-register rows and
 * holding usage maps for four channels laid out as in the delivered tables, and FakeRegisters
 * stands in for a station's registers, recording every access and every marked store.
 * Fixture::Change writes the new value first, classifies the register and passes the old value to
 * Recalculate, so the image already holds the change. The last test runs the same recalculation
 * through StoreRegisters over a StationStore.
 */
#include "loader/editing/dependent_changes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "loader/catalogue/station_store.h"

namespace vrx::editing {
namespace {

using catalogue::SpecialRegs;
namespace dc = dependent_class;

// --- Arithmetic --------------------------------------------------------------

TEST(Rescale, RoundsToTheNearestStep) {
  // v is mapped from range from (low plus span) to range to: 500 is half of 0..1000, half of the
  // span 900 is 450, and 450 above 100 is 550.
  struct Case {
    std::int16_t v;
    ScaleRange from, to;
    std::int16_t expected;
  } cases[] = {
      {500, {0, 1000}, {100, 900}, 550},
      {1, {0, 3}, {0, 2}, 1},                     // 0.67
      {1, {0, 4}, {0, 2}, 1},                     // 0.5 goes up
      {1, {0, 5}, {0, 2}, 0},                     // 0.4
      {-100, {0, 1000}, {100, 900}, 10},          // below the source: 90.5 to the low side
      {32000, {-19999, 51999}, {0, 1000}, 1000},  // spans above 32767 are unsigned
      {32767, {-32768, 65535}, {0, 100}, 100},    // the whole 16-bit distance
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rescale(c.v, c.from, c.to), c.expected)
        << c.v << " from " << c.from.low << "+" << c.from.span << " to " << c.to.low << "+"
        << c.to.span;
}

TEST(Rescale, ItsBoundsHold) {
  // An empty source range counts as the farthest distance, to either side.
  EXPECT_EQ(Rescale(5, {0, 0}, {0, 100}), 32767);
  EXPECT_EQ(Rescale(-5, {0, 0}, {0, 100}), -32767);
  // A value equal to the low end of an empty range still goes to +32767, so zero distance counts
  // as the upper side.
  EXPECT_EQ(Rescale(0, {0, 0}, {-200, 100}), 32767);
  // The quotient 65535 * 65535 is capped at 65535 before it becomes signed.
  EXPECT_EQ(Rescale(32767, {-32768, 1}, {0, 65535}), 32767);
  // Mirrored: -32768 lies 65535 below the low end 32767, which gives the negative bound.
  EXPECT_EQ(Rescale(-32768, {32767, 1}, {0, 65535}), -32767);
  // -32768 is never a result.
  EXPECT_EQ(Rescale(-32768, {0, 1}, {0, 1}), -32767);
  // -30000 of 0..1000 scales to -60000 in a span of 2000, and -60000 plus the low end -30000 lies
  // far below 16 bits, so it stops at -32767.
  EXPECT_EQ(Rescale(-30000, {0, 1000}, {-30000, 2000}), -32767);
}

TEST(RescaleClamped, StaysInTheTargetRange) {
  // 1500 of 0..1000 would be 150 and is held at the top 100; -100 would be -10 and is held at 0.
  EXPECT_EQ(RescaleClamped(1500, {0, 1000}, {0, 100}), 100);
  EXPECT_EQ(RescaleClamped(-100, {0, 1000}, {0, 100}), 0);
  EXPECT_EQ(RescaleClamped(500, {0, 1000}, {-50, 100}), 0);
  // The upper end 30000 + 10000 lies beyond 16 bits and still bounds from above.
  EXPECT_EQ(RescaleClamped(500, {0, 1000}, {30000, 10000}), 32767);
  // -500 would be 25000 and is raised to the low end 30000.
  EXPECT_EQ(RescaleClamped(-500, {0, 1000}, {30000, 10000}), 30000);
}

// --- Tables ------------------------------------------------------------------

TEST(MaxDecimals, ByInputTypeAndUnit) {
  // Maximum decimal places by input type and unit column; types outside the table, such as -1, 26
  // and 65535, give 0.
  struct Case {
    int type, unit, expected;
  } cases[] = {
      {0, 0, 1},
      {0, 1, 1},
      {1, 0, 1},
      {1, 1, 0},
      {7, 1, 1},
      {9, 0, 0},
      {13, 1, 0},
      {19, 0, 0},
      {20, 0, 1},
      {20, 1, 0},
      {21, 0, 2},
      {25, 1, 2},
      {4, 2, 0},  // units past 1
                  // take the second
                  // column
      {5, 3, 1},
      {26, 0, 0},
      {-1, 0, 0},
      {65535, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaxDecimals(c.type, c.unit), c.expected) << c.type << "/" << c.unit;
}

TEST(SensorRange, FixedRangesOfTheSensorInputs) {
  // found tells whether the type, unit and decimal point have a fixed range; each decimal point
  // has its own row, so type 3 in unit 1 is -148..572 at 0 decimals and -2380..5720 at 1.
  struct Case {
    int type, unit, dp;
    bool found;
    std::int16_t low, high;
  } cases[] = {
      {0, 0, 0, true, 0, 150},      {1, 1, 0, true, -238, 1112},   {3, 1, 0, true, -148, 572},
      {3, 1, 1, true, -2380, 5720}, {4, 1, 1, true, -3280, 15620}, {5, 0, 1, true, 0, 4000},
      {11, 1, 1, true, 320, 32720}, {13, 1, 0, true, -326, 752},   {20, 0, 0, true, 0, 400},
      {1, 2, 0, true, -238, 1112},  // unit 2: second column
      {21, 0, 0, false, 7, 7},      {25, 0, 0, false, 7, 7},       {-1, 0, 0, false, 7, 7},
      {5, 0, 2, false, 7, 7},       {5, 0, -1, false, 7, 7},
  };
  for (const Case& c : cases) {
    // Both outputs start at 7, so a miss can be seen to leave them untouched.
    std::int16_t low = 7, high = 7;
    EXPECT_EQ(SensorRange(c.type, c.unit, c.dp, low, high), c.found)
        << c.type << "/" << c.unit << "/" << c.dp;
    EXPECT_EQ(low, c.low) << c.type << "/" << c.unit << "/" << c.dp;
    EXPECT_EQ(high, c.high) << c.type << "/" << c.unit << "/" << c.dp;
  }
}

// --- A channel image ---------------------------------------------------------

// Channel ch's registers lie at 41000 + 1000 ch + offset, as in the
// delivered tables.
constexpr int kSv = 1, kInputType = 20, kUnit = 21, kDp = 22, kRangeHigh = 23, kRangeLow = 24,
              kBias = 25, kLimitHigh = 31, kLimitLow = 32, kPlain = 50, kNoAlarm = 60,
              kAlarmType1 = 100, kAlarmSp1 = 101, kAlarmSp1H = 102;

// Channel 2, offset 20 gives 43020; channels are 1000 registers apart.
constexpr int R(int ch, int offset) {
  return 41000 + 1000 * ch + offset;
}
// Alarms are 10 registers apart: alarm 4 of a channel has its type at offset 130, its setpoint at
// 131 and its second setpoint at 132.
constexpr int AlarmType(int ch, int n) {
  return R(ch, kAlarmType1 + 10 * (n - 1));
}
constexpr int AlarmSp(int ch, int n) {
  return R(ch, kAlarmSp1 + 10 * (n - 1));
}
constexpr int AlarmSpH(int ch, int n) {
  return R(ch, kAlarmSp1H + 10 * (n - 1));
}
// Registers outside the channel blocks that belong to a channel by the
// usage map's channel byte only.
constexpr int kSharedOfChannel0 = 40500, kSharedOfChannel1 = 40501;

// Builds the per-channel special-register rows and usage table 0 for channels 0 to 3. The channel
// byte is ch + 1, and as the recalculation tests show, kind 1 registers move with the range as
// absolute values, kind 7 as spans, and kind 8 as alarm setpoints that follow their alarm's type.
struct Tables {
  SpecialRegs special;
  std::unique_ptr<catalogue::UsageMaps> usage = std::make_unique<catalogue::UsageMaps>();

  Tables() {
    for (int ch = 0; ch < 4; ++ch) {
      auto put = [&](int row, int offset) {
        // byRow is indexed by role row minus kFirstRow, then by channel.
        special.byRow[row - SpecialRegs::kFirstRow][ch] = static_cast<std::uint16_t>(R(ch, offset));
      };
      put(SpecialRegs::InputType, kInputType);
      put(SpecialRegs::Unit, kUnit);
      put(SpecialRegs::DecimalPoint, kDp);
      put(SpecialRegs::RangeHigh, kRangeHigh);
      put(SpecialRegs::RangeLow, kRangeLow);
      put(SpecialRegs::ValueLimitHigh, kLimitHigh);
      put(SpecialRegs::ValueLimitLow, kLimitLow);
      put(SpecialRegs::LimitedValue, kSv);
      for (int n = 1; n <= 5; ++n) {
        put(SpecialRegs::AlarmType1 + n - 1, kAlarmType1 + 10 * (n - 1));
        // Each alarm's setpoints take two consecutive rows: AlarmValue1 + 2(n - 1) for the first
        // and the next row for the second.
        put(SpecialRegs::AlarmValue1 + 2 * (n - 1), kAlarmSp1 + 10 * (n - 1));
        put(SpecialRegs::AlarmValue1 + 2 * (n - 1) + 1, kAlarmSp1H + 10 * (n - 1));
      }
      auto use = [&](int reg, int kind, int channelByte) {
        usage->holdingKind[0][reg - 40000] = static_cast<std::uint8_t>(kind);
        usage->holdingChannel[0][reg - 40000] = static_cast<std::uint8_t>(channelByte);
      };
      for (int offset : {kSv, kLimitHigh, kLimitLow}) use(R(ch, offset), 1, ch + 1);
      use(R(ch, kBias), 7, ch + 1);
      use(R(ch, kPlain), catalogue::UsageMaps::kPlainHolding, ch + 1);
      // kNoAlarm has kind 8 but is no alarm's setpoint, so kind 8 alone does not make a register
      // move.
      use(R(ch, kNoAlarm), 8, ch + 1);
      for (int n = 1; n <= 5; ++n) {
        use(AlarmSp(ch, n), 8, ch + 1);
        use(AlarmSpH(ch, n), 8, ch + 1);
        use(AlarmType(ch, n), catalogue::UsageMaps::kPlainHolding, ch + 1);
      }
      for (int offset : {kInputType, kUnit, kDp, kRangeHigh, kRangeLow})
        use(R(ch, offset), catalogue::UsageMaps::kPlainHolding, ch + 1);
    }
    // Shared registers outside any block, given to channels 0 and 1 only by channel bytes 1 and 2.
    usage->holdingKind[0][kSharedOfChannel0 - 40000] = 1;
    usage->holdingChannel[0][kSharedOfChannel0 - 40000] = 1;
    usage->holdingKind[0][kSharedOfChannel1 - 40000] = 1;
    usage->holdingChannel[0][kSharedOfChannel1 - 40000] = 2;
  }
};

// A register image over a map that records what was read and stored and
// fails the test on any access outside the register space.
class FakeRegisters final : public ChannelRegisters {
 public:
  // Raw 16-bit contents; an absent register reads as 0.
  std::map<int, std::uint16_t> values;
  // Registers that read as 0 and ignore stores, whatever values holds.
  std::set<int> unsupported;
  // Registers written by a store call; StoreMarked adds only those whose value changed.
  std::set<int> marked;
  // Counts every Read and store call, unsupported registers included.
  int accesses = 0;

  void Set(int reg, int v) { values[reg] = static_cast<std::uint16_t>(v); }
  // Signed view of a register for the checks, 0 when absent.
  int Get(int reg) const {
    auto it = values.find(reg);
    return it == values.end() ? 0 : static_cast<std::int16_t>(it->second);
  }

  std::uint16_t Read(int reg) override {
    Touch(reg);
    if (unsupported.count(reg)) return 0;
    auto it = values.find(reg);
    return it == values.end() ? 0 : it->second;
  }
  // Stores and marks even when the value is the same.
  void StoreWithMark(int reg, std::uint16_t v) override {
    Touch(reg);
    if (unsupported.count(reg)) return;
    values[reg] = v;
    marked.insert(reg);
  }
  // Skips an unchanged value, so a recalculated register that keeps its value stays unmarked; an
  // absent register counts as 0 here.
  void StoreMarked(int reg, std::uint16_t v) override {
    Touch(reg);
    if (unsupported.count(reg) || values[reg] == v) return;
    values[reg] = v;
    marked.insert(reg);
  }

 private:
  void Touch(int reg) {
    ++accesses;
    // Only 30000 to 49999 is register space here; anything else fails the test.
    if (reg < 30000 || reg > 49999) ADD_FAILURE() << "access to register " << reg;
  }
};

struct Fixture {
  Tables tables;
  FakeRegisters regs;

  // The register of class cls on ch changed to newValue from oldValue.
  bool Change(int ch, int reg, int oldValue, int newValue) {
    regs.Set(reg, newValue);
    const int cls = RegisterClass(tables.special, reg, ch);
    return Recalculate(regs, tables.special, tables.usage->holdingKind[0],
                       tables.usage->holdingChannel[0], ch, cls,
                       static_cast<std::uint16_t>(oldValue));
  }
};

// --- Register classes ----------------------------------------------------------

TEST(RegisterClass, EachRoleOnItsOwnChannel) {
  // Each role's register on channel 2 maps to its class; alarm type n maps to 6 + n, so alarm 1 is
  // 7 and alarm 5 is 11.
  Tables t;
  struct Case {
    int offset, cls;
  } cases[] = {
      {kInputType, dc::InputType},
      {kLimitLow, dc::ValueLimitLow},
      {kLimitHigh, dc::ValueLimitHigh},
      {kRangeHigh, dc::RangeHigh},
      {kRangeLow, dc::RangeLow},
      {kDp, dc::DecimalPoint},
      {kUnit, dc::Unit},
      {kAlarmType1, 7},
      {kAlarmType1 + 40, 11},
      {kSv, dc::None},
      {kAlarmSp1, dc::None},
      {kPlain, dc::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegisterClass(t.special, R(2, c.offset), 2), c.cls) << c.offset;
    // Another channel's register plays no role here.
    EXPECT_EQ(RegisterClass(t.special, R(2, c.offset), 1), dc::None) << c.offset;
  }
  // Channels 4 and -1 lie outside the four filled columns and match nothing.
  EXPECT_EQ(RegisterClass(t.special, R(0, kUnit), 4), dc::None);
  EXPECT_EQ(RegisterClass(t.special, R(0, kUnit), -1), dc::None);
}

TEST(RegisterClass, TheFirstRoleInTheOrderWins) {
  // Two rows name the same register 42500 on channel 1, and expected is the class that wins:
  // RangeHigh beats RangeLow, InputType beats ValueLimitLow, Unit beats AlarmType1 and alarm 2
  // beats alarm 3.
  struct Case {
    int rowA, rowB, expected;
  } cases[] = {
      {SpecialRegs::RangeLow, SpecialRegs::RangeHigh, dc::RangeHigh},
      {SpecialRegs::ValueLimitLow, SpecialRegs::InputType, dc::InputType},
      {SpecialRegs::ValueLimitHigh, SpecialRegs::ValueLimitLow, dc::ValueLimitLow},
      {SpecialRegs::AlarmType1, SpecialRegs::Unit, dc::Unit},
      {SpecialRegs::DecimalPoint, SpecialRegs::RangeLow, dc::RangeLow},
      {SpecialRegs::AlarmType1 + 2, SpecialRegs::AlarmType1 + 1, 8},
  };
  for (const Case& c : cases) {
    SpecialRegs special;
    special.byRow[c.rowA - SpecialRegs::kFirstRow][1] = 42500;
    special.byRow[c.rowB - SpecialRegs::kFirstRow][1] = 42500;
    EXPECT_EQ(RegisterClass(special, 42500, 1), c.expected) << c.rowA << "+" << c.rowB;
  }
}

TEST(RegisterClass, AbsentRolesNeverMatchRegisterZero) {
  // Unset roles do not match register 0.
  SpecialRegs none;
  EXPECT_EQ(RegisterClass(none, 0, 0), dc::None);
  EXPECT_EQ(RegisterClass(none, 41020, 0), dc::None);
}

// --- Recalculation -------------------------------------------------------------

TEST(Recalculate, ARegisterWithoutARoleDoesNothing) {
  Fixture f;
  f.regs.Set(R(0, kSv), 500);
  // Set value, plain, bias and alarm setpoint registers have no role, so a change to any of them
  // returns false.
  for (int offset : {kSv, kPlain, kBias, kAlarmSp1}) {
    const int reg = R(0, offset);
    ASSERT_EQ(RegisterClass(f.tables.special, reg, 0), dc::None);
    EXPECT_FALSE(f.Change(0, reg, 1, 2));
  }
  // Channel 4 and class 13 are out of range: false before any register is touched, as the access
  // count of 0 shows.
  EXPECT_FALSE(Recalculate(f.regs, f.tables.special, f.tables.usage->holdingKind[0],
                           f.tables.usage->holdingChannel[0], 4, dc::RangeLow, 0));
  EXPECT_FALSE(Recalculate(f.regs, f.tables.special, f.tables.usage->holdingKind[0],
                           f.tables.usage->holdingChannel[0], 0, 13, 0));
  EXPECT_EQ(f.regs.accesses, 0);
  EXPECT_TRUE(f.regs.marked.empty());
}

class RangeLowChange : public ::testing::TestWithParam<int> {};

// Range low goes from 0 to 100 under a high of 1000, so the span shrinks from 1000 to 900.
// Absolute values map v to 100 + v * 0.9 (500 to 550, 1000 stays 1000, an unset low limit 0 to
// 100); span values map v to v * 0.9 (bias 100 to 90). Alarm 2's deviation setpoint 100 becomes 90
// and its second setpoint 500 becomes 550; percent setpoints stay.
TEST_P(RangeLowChange, RescalesWhatTheChannelExpressesInItsRange) {
  const int ch = GetParam();
  const int other = ch == 1 ? 2 : 1;
  Fixture f;
  f.regs.Set(R(ch, kRangeHigh), 1000);
  f.regs.Set(R(ch, kSv), 500);
  f.regs.Set(R(ch, kLimitHigh), 1000);  // the range's end stays there
  f.regs.Set(R(ch, kBias), 100);
  f.regs.Set(AlarmType(ch, 1), 0);  // absolute
  f.regs.Set(AlarmSp(ch, 1), 500);
  f.regs.Set(AlarmSpH(ch, 1), 1000);  // the range's end stays there
  f.regs.Set(AlarmType(ch, 2), 5);    // deviation first, absolute second setpoint
  f.regs.Set(AlarmSp(ch, 2), 100);
  f.regs.Set(AlarmSpH(ch, 2), 500);
  f.regs.Set(AlarmType(ch, 3), 35);  // percent of the output
  f.regs.Set(AlarmSp(ch, 3), 250);
  f.regs.Set(AlarmSpH(ch, 3), 1000);
  f.regs.Set(AlarmType(ch, 4), 40);  // percent, both setpoints
  f.regs.Set(AlarmType(ch, 5), 40);
  f.regs.Set(R(ch, kPlain), 500);
  f.regs.Set(R(ch, kNoAlarm), 500);
  f.regs.Set(R(other, kSv), 500);
  f.regs.Set(kSharedOfChannel0, 500);
  f.regs.Set(kSharedOfChannel1, 500);

  EXPECT_TRUE(f.Change(ch, R(ch, kRangeLow), 0, 100));

  EXPECT_EQ(f.regs.Get(R(ch, kSv)), 550);
  EXPECT_EQ(f.regs.Get(R(ch, kBias)), 90);
  EXPECT_EQ(f.regs.Get(R(ch, kLimitHigh)), 1000);
  EXPECT_EQ(f.regs.Get(R(ch, kLimitLow)), 100);  // 0 was the old low end
  EXPECT_EQ(f.regs.Get(AlarmSp(ch, 1)), 550);
  EXPECT_EQ(f.regs.Get(AlarmSp(ch, 2)), 90);
  EXPECT_EQ(f.regs.Get(AlarmSpH(ch, 2)), 550);
  EXPECT_EQ(f.regs.Get(AlarmSp(ch, 3)), 250);
  EXPECT_EQ(f.regs.Get(R(ch, kPlain)), 500);
  EXPECT_EQ(f.regs.Get(R(ch, kNoAlarm)), 500);  // kind 8 but no alarm's setpoint
  EXPECT_EQ(f.regs.Get(R(other, kSv)), 500);
  // Outside the blocks only the channel byte counts.
  EXPECT_EQ(f.regs.Get(kSharedOfChannel0), ch == 0 ? 550 : 500);
  EXPECT_EQ(f.regs.Get(kSharedOfChannel1), ch == 1 ? 550 : 500);

  // Only registers whose value changed are marked; the high limit and alarm 1's second setpoint
  // end where they were.
  std::set<int> changed = {R(ch, kSv),     R(ch, kBias),   R(ch, kLimitLow),
                           AlarmSp(ch, 1), AlarmSp(ch, 2), AlarmSpH(ch, 2)};
  if (ch == 0) changed.insert(kSharedOfChannel0);
  if (ch == 1) changed.insert(kSharedOfChannel1);
  EXPECT_EQ(f.regs.marked, changed);
}

// Channels 0 and 1 own a shared register each; channel 3 owns neither.
INSTANTIATE_TEST_SUITE_P(Channels, RangeLowChange, ::testing::Values(0, 1, 3));

// Low end -200 stays while the span grows from 1000 to 2000: set value 300 is 500 above the low
// end, so it becomes 1000 above it, 800.
TEST(Recalculate, RangeHighChangeStretchesFromTheLowEnd) {
  Fixture f;
  f.regs.Set(R(0, kRangeLow), -200);
  f.regs.Set(R(0, kSv), 300);
  f.regs.Set(R(0, kBias), -50);
  f.regs.Set(R(0, kLimitHigh), 2000);
  f.regs.Set(AlarmType(0, 1), 5);  // deviation
  f.regs.Set(AlarmSp(0, 1), -400);
  f.regs.Set(AlarmType(0, 2), 5);
  f.regs.Set(AlarmSp(0, 2), -900);
  EXPECT_TRUE(f.Change(0, R(0, kRangeHigh), 800, 1800));
  // From -200..800 to -200..1800: twice the distance from the low end.
  EXPECT_EQ(f.regs.Get(R(0, kSv)), 800);
  // The high limit 2000 lay past the old top 800 and lands on the new top 1800.
  EXPECT_EQ(f.regs.Get(R(0, kLimitHigh)), 1800);
  // Span values keep their sign and stay within one span either way.
  EXPECT_EQ(f.regs.Get(R(0, kBias)), -100);
  EXPECT_EQ(f.regs.Get(AlarmSp(0, 1)), -800);
  EXPECT_EQ(f.regs.Get(AlarmSp(0, 2)), -1800);
  // Values beyond one span come back to it: 3000 of 2000 would be 750 of 500.
  f.regs.Set(AlarmSp(0, 1), 3000);
  f.regs.Set(AlarmSp(0, 2), -3000);
  // Now the span shrinks from 2000 to 500, a quarter: bias -100 becomes -25, and set value 800,
  // 1000 above the low end, becomes 50.
  EXPECT_TRUE(f.Change(0, R(0, kRangeHigh), 1800, 300));
  EXPECT_EQ(f.regs.Get(AlarmSp(0, 1)), 500);
  EXPECT_EQ(f.regs.Get(AlarmSp(0, 2)), -500);
  EXPECT_EQ(f.regs.Get(R(0, kBias)), -25);
  EXPECT_EQ(f.regs.Get(R(0, kSv)), 50);
}

// Type 5 in unit 0 has 0..400 at no decimals and 0..4000 at one, so one more decimal multiplies
// range, limits, set value and bias by 10.
TEST(Recalculate, DecimalPointOfASensorMultipliesTheRangeValues) {
  Fixture f;
  f.regs.Set(R(0, kInputType), 5);  // K 0..400
  f.regs.Set(R(0, kUnit), 0);
  f.regs.Set(R(0, kRangeLow), 0);
  f.regs.Set(R(0, kRangeHigh), 400);
  f.regs.Set(R(0, kSv), 250);
  f.regs.Set(R(0, kLimitHigh), 400);
  f.regs.Set(R(0, kBias), 20);
  EXPECT_TRUE(f.Change(0, R(0, kDp), 0, 1));
  EXPECT_EQ(f.regs.Get(R(0, kRangeLow)), 0);
  EXPECT_EQ(f.regs.Get(R(0, kRangeHigh)), 4000);
  EXPECT_EQ(f.regs.Get(R(0, kDp)), 1);
  EXPECT_EQ(f.regs.Get(R(0, kSv)), 2500);
  EXPECT_EQ(f.regs.Get(R(0, kLimitHigh)), 4000);
  EXPECT_EQ(f.regs.Get(R(0, kBias)), 200);
  // The decimal point was written directly by Change, and range low 0 stays 0, so neither is
  // marked.
  EXPECT_EQ(f.regs.marked,
            (std::set<int>{R(0, kRangeHigh), R(0, kSv), R(0, kLimitHigh), R(0, kBias)}));
}

// MaxDecimals(1, 1) is 0, so the decimal point drops to 0 and the range becomes the sensor's
// -238..1112. Values convert as °F = °C * 9/5 + 32 without the decimal: 1000 (100.0 °C) gives 212,
// 0 gives 32, 6000 gives 1112.
TEST(Recalculate, UnitChangeLowersTheDecimalPointAndConvertsTheRange) {
  Fixture f;
  f.regs.Set(R(0, kInputType), 1);  // Pt100 -150.0..600.0 °C
  f.regs.Set(R(0, kDp), 1);
  f.regs.Set(R(0, kRangeLow), -1500);
  f.regs.Set(R(0, kRangeHigh), 6000);
  f.regs.Set(R(0, kSv), 1000);         // 100.0 °C
  f.regs.Set(R(0, kLimitLow), 0);      // 0.0 °C
  f.regs.Set(R(0, kLimitHigh), 6000);  // the top
  EXPECT_TRUE(f.Change(0, R(0, kUnit), 0, 1));
  EXPECT_EQ(f.regs.Get(R(0, kDp)), 0);  // no decimals in °F for this input
  EXPECT_EQ(f.regs.Get(R(0, kRangeLow)), -238);
  EXPECT_EQ(f.regs.Get(R(0, kRangeHigh)), 1112);
  EXPECT_EQ(f.regs.Get(R(0, kSv)), 212);
  EXPECT_EQ(f.regs.Get(R(0, kLimitLow)), 32);
  EXPECT_EQ(f.regs.Get(R(0, kLimitHigh)), 1112);
  for (int offset : {kDp, kRangeLow, kRangeHigh, kSv, kLimitLow, kLimitHigh})
    EXPECT_TRUE(f.regs.marked.count(R(0, offset))) << offset;
}

// Type 9 allows no decimals, so the leftover decimal point 1 drops to 0 and the range becomes
// 0..1200; the set value 2000 of 0..4000 becomes 600 of 0..1200.
TEST(Recalculate, InputTypeChangeForcesTheNewSensorsRange) {
  Fixture f;
  f.regs.Set(R(2, kInputType), 9);  // K 0..1200, no decimals
  f.regs.Set(R(2, kDp), 1);         // left from the previous input
  f.regs.Set(R(2, kRangeLow), 0);
  f.regs.Set(R(2, kRangeHigh), 4000);
  f.regs.Set(R(2, kSv), 2000);
  EXPECT_TRUE(f.Change(2, R(2, kInputType), 5, 9));
  EXPECT_EQ(f.regs.Get(R(2, kDp)), 0);
  EXPECT_EQ(f.regs.Get(R(2, kRangeHigh)), 1200);
  EXPECT_EQ(f.regs.Get(R(2, kSv)), 600);
  EXPECT_FALSE(f.regs.marked.count(R(2, kRangeLow)));  // already the table's value
}

// Range and decimal point stay for a scaled type (23) and an unknown type, with nothing marked. A
// decimal point past the tables is cut to MaxDecimals(5, 0) = 1 with the matching 0..4000; unit 9
// reads as the second column, giving type 1 no decimals and -238..1112.
TEST(Recalculate, ScaledInputsAndGarbageKeepTheirRange) {
  struct Case {
    const char* what;
    int inputType, unit, dp;
    int expectedLow, expectedHigh, expectedDp;
  } cases[] = {
      {"a scaled input", 23, 0, 2, -500, 1500, 2},
      {"input type garbage", 65535, 0, 1, -500, 1500, 1},
      // A sensor with a decimal point past every table: the sensor's own highest.
      {"decimal point garbage", 5, 0, 65535, 0, 4000, 1},
      {"unit garbage", 1, 9, 1, -238, 1112, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.regs.Set(R(0, kInputType), c.inputType);
    f.regs.Set(R(0, kUnit), c.unit);
    f.regs.Set(R(0, kDp), c.dp);
    f.regs.Set(R(0, kRangeLow), -500);
    f.regs.Set(R(0, kRangeHigh), 1500);
    EXPECT_TRUE(f.Change(0, R(0, kDp), 0, c.dp));
    EXPECT_EQ(f.regs.Get(R(0, kRangeLow)), c.expectedLow);
    EXPECT_EQ(f.regs.Get(R(0, kRangeHigh)), c.expectedHigh);
    EXPECT_EQ(static_cast<std::uint16_t>(f.regs.Get(R(0, kDp))), c.expectedDp);
    if (c.inputType >= 21) {
      EXPECT_TRUE(f.regs.marked.empty());
    }
  }
}

TEST(Recalculate, WithoutAnInputTypeRegisterTheRangeStays) {
  Fixture f;
  // Clearing the input-type role of channel 0 leaves no sensor to take a range from.
  f.tables.special.byRow[SpecialRegs::InputType - SpecialRegs::kFirstRow][0] = 0;
  f.regs.Set(R(0, kRangeHigh), 1500);
  EXPECT_TRUE(f.Change(0, R(0, kUnit), 0, 1));
  EXPECT_EQ(f.regs.Get(R(0, kRangeHigh)), 1500);
  EXPECT_TRUE(f.regs.marked.empty());
}

// After a limit change the set value is held between the low and high limits, compared as signed
// 16-bit values; a value inside stays and gets no mark.
TEST(Recalculate, ValueLimitsPullTheLimitedValueIn) {
  struct Case {
    const char* what;
    int low, high, value, expected;
    bool marked;
  } cases[] = {
      {"high lowered below it", -100, 800, 1000, 800, true},
      {"low raised above it", 200, 900, 100, 200, true},
      {"within", -100, 900, 100, 100, false},
      {"compared as signed numbers", -500, 900, -600, -500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.regs.Set(R(1, kLimitLow), c.low);
    f.regs.Set(R(1, kLimitHigh), c.high);
    f.regs.Set(R(1, kSv), c.value);
    EXPECT_TRUE(f.Change(1, R(1, kLimitHigh), 2000, c.high));
    EXPECT_EQ(f.regs.Get(R(1, kSv)), c.expected);
    EXPECT_EQ(f.regs.marked.count(R(1, kSv)) == 1, c.marked);
  }
}

// Alarm 4 of channel 3 changes type. A deviation setpoint is the absolute value minus the range
// low end, and a percent setpoint is its distance from the low end in tenths of a percent of the
// span. With -100..2900, 334 absolute is 434 deviation, and 434 of 3000 is 144 with the fraction
// dropped; back, 144 tenths of 3000 is 432, or 332 absolute.
TEST(Recalculate, AlarmTypeChangeConvertsTheSetpoints) {
  // The types used: 0 absolute/absolute, 5 deviation/absolute, 17
  // deviation/deviation, 35 percent/absolute, 60 beyond the table (= 47,
  // absolute/absolute).
  struct Case {
    const char* what;
    int oldType, newType;
    int lo, hi;
    int sp, spH;
    int expectedSp, expectedSpH;
  } cases[] = {
      {"absolute to deviation keeps 500", 0, 5, 0, 2000, 500, 300, 500, 300},
      {"absolute to percent: 25.0 %", 0, 35, 0, 2000, 500, 300, 250, 300},
      {"a: absolute to deviation", 0, 5, -100, 2900, 334, 7, 434, 7},
      {"b: absolute to percent", 0, 35, -100, 2900, 334, 7, 144, 7},
      {"c: deviation to percent", 5, 35, -100, 2900, 434, 7, 144, 7},
      {"d: deviation to absolute", 5, 0, -100, 2900, 434, 7, 334, 7},
      {"e: percent to absolute", 35, 0, -100, 2900, 144, 7, 332, 7},
      {"f: percent to deviation", 35, 5, -100, 2900, 144, 7, 432, 7},
      // 3500 x 10 wraps to -30536 in 16 bits: below the range, its low end.
      {"e: the product wraps", 35, 0, -100, 2900, 3500, 7, -100, 7},
      {"c: below zero is 0 %", 5, 35, -100, 2900, -50, 7, 0, 7},
      {"second setpoint alone", 5, 17, -100, 2900, 77, 334, 77, 434},
      {"types past 47 are 47", 0, 60, -100, 2900, 334, 334, 334, 334},
      {"from a type past 47", 65535, 5, -100, 2900, 334, 7, 434, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.regs.Set(R(3, kRangeLow), c.lo);
    f.regs.Set(R(3, kRangeHigh), c.hi);
    f.regs.Set(AlarmSp(3, 4), c.sp);
    f.regs.Set(AlarmSpH(3, 4), c.spH);
    f.regs.Set(AlarmSp(3, 1), 111);
    EXPECT_TRUE(f.Change(3, AlarmType(3, 4), c.oldType, c.newType));
    EXPECT_EQ(f.regs.Get(AlarmSp(3, 4)), c.expectedSp);
    EXPECT_EQ(f.regs.Get(AlarmSpH(3, 4)), c.expectedSpH);
    EXPECT_EQ(f.regs.marked.count(AlarmSp(3, 4)) == 1, c.sp != c.expectedSp);
    EXPECT_EQ(f.regs.marked.count(AlarmSpH(3, 4)) == 1, c.spH != c.expectedSpH);
    EXPECT_EQ(f.regs.Get(AlarmSp(3, 1)), 111);  // another alarm
  }
}

// The unsupported bias is neither read nor written, while the set value beside it still rescales
// from 500 to 550.
TEST(Recalculate, UnsupportedRegistersAreNeitherReadNorStored) {
  Fixture f;
  f.regs.Set(R(0, kRangeHigh), 1000);
  f.regs.Set(R(0, kSv), 500);
  f.regs.Set(R(0, kBias), 100);
  f.regs.unsupported = {R(0, kBias)};
  EXPECT_TRUE(f.Change(0, R(0, kRangeLow), 0, 100));
  EXPECT_EQ(f.regs.Get(R(0, kSv)), 550);
  EXPECT_EQ(f.regs.Get(R(0, kBias)), 100);
  EXPECT_FALSE(f.regs.marked.count(R(0, kBias)));
}

// --- Through the loader's store ----------------------------------------------

TEST(StoreRegisters, RecalculatesAStationOfTheStore) {
  // Station 3's module reports version 0100 while the version table asks 0200 for the bias
  // register, so the bias reads as 0 though its image holds 100; the shared register is flagged
  // unsupported in the store.
  Tables t;
  auto cat = std::make_unique<catalogue::Catalogue>();
  auto store = std::make_unique<catalogue::StationStore>(*cat);
  store->stationExists[3] = 1;
  store->Record(3).SetModelCode("VRXASKK00GC");
  const char* version = "0100";
  for (int i = 0; i < 4; ++i) store->Record(3).versionCode[i] = version[i];
  cat->versionTable.Set(R(0, kBias), "0200");  // newer than the module

  auto image = [&](int reg) -> std::uint16_t& {
    // The register image is indexed from 30000.
    return store->Record(3).registerImage[reg - 30000];
  };
  image(R(0, kInputType)) = 1;
  image(R(0, kDp)) = 1;
  image(R(0, kRangeLow)) = static_cast<std::uint16_t>(-1500);
  image(R(0, kRangeHigh)) = 6000;
  image(R(0, kSv)) = 1000;
  image(R(0, kBias)) = 100;
  image(kSharedOfChannel0) = 1000;
  store->MarkUnsupported(3, kSharedOfChannel0, 1);  // a read of it failed
  // Unit is stored as 1 and given a write mark before recalculating with old unit 0.
  store->StoreValue(3, R(0, kUnit), 1);
  store->SetWriteMark(3, R(0, kUnit));

  StoreRegisters regs(*store, 3);
  EXPECT_EQ(regs.Read(R(0, kBias)), 0);
  EXPECT_EQ(regs.Read(kSharedOfChannel0), 0);
  ASSERT_EQ(RegisterClass(t.special, R(0, kUnit), 0), dc::Unit);
  EXPECT_TRUE(Recalculate(regs, t.special, t.usage->holdingKind[0], t.usage->holdingChannel[0], 0,
                          dc::Unit, 0));

  // The same °C to °F conversion as with the fake registers, now in the station's image: decimal
  // point 0, range -238..1112, set value 212.
  EXPECT_EQ(image(R(0, kDp)), 0);
  EXPECT_EQ(image(R(0, kRangeLow)), static_cast<std::uint16_t>(-238));
  EXPECT_EQ(image(R(0, kRangeHigh)), 1112);
  EXPECT_EQ(image(R(0, kSv)), 212);
  for (int offset : {kUnit, kDp, kRangeLow, kRangeHigh, kSv})
    EXPECT_EQ(store->GetWriteMark(3, R(0, offset)), catalogue::kMarkChanged) << offset;
  // Unsupported: kept as they were, unmarked, still unsupported.
  EXPECT_EQ(image(R(0, kBias)), 100);
  EXPECT_EQ(image(kSharedOfChannel0), 1000);
  EXPECT_EQ(store->GetWriteMark(3, R(0, kBias)), catalogue::kMarkNone);
  EXPECT_EQ(store->GetWriteMark(3, kSharedOfChannel0), catalogue::kMarkNone);
  EXPECT_TRUE(store->IsUnsupported(3, kSharedOfChannel0));
  // Unchanged registers keep no mark.
  EXPECT_EQ(store->GetWriteMark(3, R(0, kPlain)), catalogue::kMarkNone);
  EXPECT_EQ(store->GetWriteMark(3, R(0, kInputType)), catalogue::kMarkNone);
}

}  // namespace
}  // namespace vrx::editing
