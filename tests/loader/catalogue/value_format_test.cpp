/*
 * Tests the value helpers behind the parameter sheet: formatting raw words as text, parsing text
 * back, reading decimals, limits, excluded options, alarm types, read-only cells and carried
 * channels. The ValueRules fixture writes a control table to a temporary folder and points the
 * catalogue at it. The table holds the delivered rows, 47 generated alarm-type options and rows
 * made for the remaining cases. SetUp also fills the special registers of every channel and
 * creates stations 1 and 2. Each test writes register words through Set, Range and Unsupported,
 * then calls the helpers with ctx, which refers to the same store and special registers.
 */
#include "loader/catalogue/value_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "platform/scripted_user_port.h"
#include "tests/support/test_env.h"

namespace vrx::catalogue {
namespace {

// Rows of the delivered English control-module table (AddContList.csv),
// as they stand; the alarm type's 47 further options are generated below.
const char* const kDeliveredRows[] = {
    "2,SV,Set value (SV),41001,42001,43001,44001,1,-19999,32000,0,,0,,,,,,,,,,Limited by SV limit "
    "low and "
    "high,,,,,,,,,,,,2,0100",
    "1,PV,Process value (PV),31001,32001,33001,34001,1,-19999,32000,0,,,,,,,,,,,,Measured value "
    "after "
    "bias/filter/gain,,,,,,,,,,,,2,0100",
    "1,ALSTS,Alarm state (AL5-AL1),31006,32006,33006,34006,4,0000,001F,0,,,,,,,,,,,,Bit 0 = alarm "
    "1 ... bit 4 = "
    "alarm 5,,,,,,,,,,,,2,0100",
    "2,ATSTART,Autotuning,41005,42005,43005,44005,2,0,1,0,OFF:Idle (returns to OFF when tuning "
    "ends),0,,,,,,,,,,ON starts tuning; the module sets OFF when done,pid.bmp,,,,,,,,,,,2,0100",
    ",,,,,,,,,,,ON:Start autotuning",
    "3,INTYP,Input type,41020,42020,43020,44020,2,0,25,0,PT1:Pt100 0.0 to 150.0 "
    "°C,6K/4*020:9,6R/4*020:4,6D/"
    "4*020:24,7K/4*020:9,7R/4*020:4,7D/4*020:24,5V:23,5I:24,5M:22,5U:9,Channels 3 and 4 have no "
    "high-resolution RTD ranges PT1 and "
    "JPT1,input.bmp,,,ExInType34.csv,ExInType34.csv,,,,,,,2,0100",
    ",,,,,,,,,,,PT2:Pt100 -150.0 to 600.0 °C",
    ",,,,,,,,,,,JPT1:JPt100 0.0 to 150.0 °C",
    ",,,,,,,,,,,JPT2:JPt100 -150.0 to 300.0 °C",
    ",,,,,,,,,,,PT3:Pt100 -150.0 to 850.0 °C",
    ",,,,,,,,,,,K1:K thermocouple 0.0 to 400.0 °C",
    ",,,,,,,,,,,K2:K thermocouple 0.0 to 800.0 °C",
    ",,,,,,,,,,,J1:J thermocouple 0.0 to 400.0 °C",
    ",,,,,,,,,,,J2:J thermocouple 0.0 to 800.0 °C",
    ",,,,,,,,,,,K3:K thermocouple 0 to 1200 °C",
    ",,,,,,,,,,,R:R thermocouple 0 to 1600 °C",
    ",,,,,,,,,,,B:B thermocouple 0 to 1800 °C",
    ",,,,,,,,,,,S:S thermocouple 0 to 1600 °C",
    ",,,,,,,,,,,T1:T thermocouple -199.0 to 400.0 °C",
    ",,,,,,,,,,,E1:E thermocouple -199.0 to 800.0 °C",
    ",,,,,,,,,,,T2:T thermocouple 0.0 to 400.0 °C",
    ",,,,,,,,,,,E2:E thermocouple 0.0 to 400.0 °C",
    ",,,,,,,,,,,N1:N thermocouple 0.0 to 400.0 °C",
    ",,,,,,,,,,,N2:N thermocouple 0 to 1300 °C",
    ",,,,,,,,,,,PL2:PL II thermocouple 0 to 1300 °C",
    ",,,,,,,,,,,U:U thermocouple 0.0 to 400.0 °C",
    ",,,,,,,,,,,0-5V:DC 0 to 5 V (scalable)",
    ",,,,,,,,,,,1-5V:DC 1 to 5 V (scalable)",
    ",,,,,,,,,,,0-10V:DC 0 to 10 V (scalable)",
    ",,,,,,,,,,,4-20mA:DC 4 to 20 mA (scalable)",
    ",,,,,,,,,,,0-20mA:DC 0 to 20 mA (scalable)",
    "3,UNIT,Unit,41021,42021,43021,44021,2,0,3,0,°C,6D/4*021:2,7D/"
    "4*021:2,5S:0,5H:0,5P:0,5V:2,5I:2,5M:2,5U:0,,% "
    "and %RH are for DC inputs,,,,,,,,,,,,2,0100",
    ",,,,,,,,,,,°F",
    ",,,,,,,,,,,%",
    ",,,,,,,,,,,%RH",
    "3,RNGH,Input range "
    "high,41023,42023,43023,44023,10,-19999,32000,0,,6K/4*023:1200,6R/4*023:8500,6D/"
    "4*023:1000,7K/4*023:1200,7R/4*023:8500,7D/4*023:1000,5V:1000,5I:1000,5M:1000,5U:1200,Fixed by "
    "the sensor "
    "for thermocouple/RTD; scaling for DC inputs,inrange.bmp,,,,,,,,,,,2,0100",
    "3,RNGL,Input range "
    "low,41024,42024,43024,44024,10,-19999,32000,0,,6K/4*024:0,6R/4*024:-1500,6D/4*024:0,7K/"
    "4*024:0,7R/4*024:-1500,7D/4*024:0,5V:0,5I:0,5M:0,5U:0,,inrange.bmp,,,,,,,,,,,2,0100",
    "3,PVBIAS,PV bias,41025,42025,43025,44025,7,-1000,1000,1,,0,,,,,,,,,,Within -100.0 to 100.0 % "
    "of the input "
    "span,,,,,,,,,,,,2,0100",
    "3,PVFILT,PV filter time "
    "constant,41026,42026,43026,44026,0,0,9999,1,s,0,,,,,,,,,,,,,,,,,,,,,,2,0100",
    "4,SVLIMH,SV limit "
    "high,41031,42031,43031,44031,1,-19999,32000,0,,6K/4*031:1200,6R/4*031:8500,6D/"
    "4*031:1000,7K/4*031:1200,7R/4*031:8500,7D/4*031:1000,,,,,,,,,,,,,,,,,2,0100",
    "4,RAMPUP,SV ramp rate up,41033,42033,43033,44033,7,0,1000,1,,0,,,,,,,,,,0 = no ramp; in % of "
    "the input "
    "span per time unit,,,,,,,,,,,,2,0100",
    "5,ONOFFHYS,ON/OFF hysteresis,41066,42066,43066,44066,7,0,100,1,,2,,,,,,,,,,Up to 10.0 % of "
    "the input "
    "span,,,,,,,,,,,,2,0100",
    "7,AL1TYP,Alarm 1 type,41100,42100,43100,44100,2,0,47,0,0:No alarm,0,,,,,,,,,,Setpoints follow "
    "the type: "
    "absolute/deviation/"
    "percent,alarm.bmp,ExAlType.csv,ExAlType.csv,ExAlType.csv,ExAlType.csv,,,,,,,2,0100",
};
// Kept apart from the rows above so that SetUp can put the 47 generated option lines right after
// AL1TYP; like INTYP's and UNIT's, option lines follow the row they belong to.
const char* const kDeliveredRowsAfterAlarmType[] = {
    "7,AL1SP,Alarm 1 setpoint "
    "(SP),41101,42101,43101,44101,8,-19999,32000,1,,0,,,,,,,,,,,alarm.bmp,,,,,,,,,,,2,"
    "0100",
    "7,AL1SPh,Alarm 1 setpoint 2 (SP2),41102,42102,43102,44102,8,-19999,32000,1,,0,,,,,,,,,,Used "
    "by band and MV "
    "high/low types,alarm.bmp,,,,,,,,,,,2,0100",
    "8,AL2SPh,Alarm 2 setpoint 2 (SP2),41112,42112,43112,44112,8,-19999,32000,1,,0,,,,,,,,,,Used "
    "by band and MV "
    "high/low types,alarm.bmp,,,,,,,,,,,2,0100",
    "7,AL1DLY,Alarm 1 delay "
    "time,41104,42104,43104,44104,3,0,9999,0,s,0,,,,,,,,,,,,,,,,,,,,,,2,0100",
    "12,HBSP,Heater break alarm setpoint,41051,42051,43051,44051,0,0,1000,1,A,0,,,,,,,,,,0.0 = "
    "off; CT1/CT2 up "
    "to 100.0 A and CT3/CT4 up to 50.0 A,ct.jpg,,,,,0,1000,0,500,0,500,4,0100",
    "13,LOOPEN,Loops in use (ch4-ch1),40101,0,0,0,6,0,15,0,,4A:15,4B:3,,,,,,,,,1 = loop in use; "
    "2-loop modules "
    "use ch1 and ch2,,,,,,,,,,,,1,0100",
    "13,CLOCK,Clock,40105,0,0,0,5,0,2359,0,,0,,,,,,,,,,Set the present time from the "
    "PC,,,,,,,,,,,,1,0110",
};

// Rows made for the cases the delivered tables do not hold: group 90,
// registers at offset off of every channel, channelCount 4 unless given.
std::string Made(const char* id, int off, const char* type, const char* min, const char* max,
                 std::initializer_list<std::pair<int, std::string>> more = {}) {
  // Column numbers are 1-based. Column 35 is the channel count, which ZEROCH overrides with an
  // empty field. Columns 29 to 34 hold low/high pairs for channels 2 to 4, as HBSP's delivered row
  // and HEXLIM's cases show.
  std::vector<std::pair<int, std::string>> cols = {{1, "90"}, {2, id},   {3, id},
                                                   {8, type}, {9, min},  {10, max},
                                                   {11, "1"}, {35, "4"}, {36, "0100"}};
  // Columns 4 to 7 get the same registers Reg gives: for off 90 they are 41090, 42090, 43090 and
  // 44090.
  for (int ch = 0; ch < 4; ++ch)
    cols.push_back({4 + ch, std::to_string(40000 + 1000 * (ch + 1) + off)});
  // Extra pairs are applied after the defaults, so a column given in more replaces the default
  // value.
  for (const auto& m : more) cols.push_back(m);
  // Every column number must be 1..36. Columns nobody sets stay empty and become empty fields.
  std::string c[36];
  for (const auto& [n, v] : cols) c[n - 1] = v;
  std::string s = c[0];
  // 36 fields joined by 35 commas, with no trailing comma.
  for (int i = 1; i < 36; ++i) s += "," + c[i];
  return s;
}

// The tables are in the language's code page; the degree sign is one byte.
std::string Cp1252(std::string s) {
  // The search restarts from the front after each replacement, so every two-byte UTF-8 degree sign
  // becomes the single byte the tables use.
  for (std::size_t p; (p = s.find("\xC2\xB0")) != std::string::npos;) s.replace(p, 2, "\xB0");
  return s;
}

// Channel 0..3 selects the thousand and offset the register within it: Reg(2, 22) = 40000 + 3000 +
// 22 = 43022.
int Reg(int channel, int offset) {
  return 40000 + 1000 * (channel + 1) + offset;
}

// Each test gets a fresh temporary folder, catalogue and store, so register words set by one test
// never reach another.
class ValueRules : public ::testing::Test {
 protected:
  // The table must be written and SetLanguageDir called before any Row call, because
  // FindDefinition reads the files on demand.
  void SetUp() override {
    std::string table;
    for (const char* line : kDeliveredRows) table += Cp1252(line) + "\r\n";
    // Option 0 stands in AL1TYP's own line; these add options 1..47, so the options cover AL1TYP's
    // min 0 to max 47.
    for (int k = 1; k <= 47; ++k)
      table += ",,,,,,,,,,," + std::to_string(k) + ":Alarm type " + std::to_string(k) + "\r\n";
    for (const char* line : kDeliveredRowsAfterAlarmType) table += line + std::string("\r\n");
    // NOEDIT has type 9 and ODD the unknown type 11. HEXLIM has hex limits for channels 2 and 3
    // only. SP8 is type 8 under an identifier that names no alarm. ZEROCH has an empty channel
    // count.
    for (const std::string& line :
         {Made("NOEDIT", 90, "9", "0", "100"),
          Made("HEXLIM", 91, "4", "0000", "00FF",
               {{29, "0010"}, {30, "0020"}, {31, "0030"}, {32, "0030"}}),
          Made("SP8", 92, "8", "-19999", "32000"), Made("ODD", 93, "11", "0", "100"),
          Made("ZEROCH", 94, "3", "0", "100", {{35, ""}})})
      table += line + "\r\n";
    test::WriteFileBytes(dir / "AddContList.csv", table);
    // These are the exclusion lists INTYP (channels 3 and 4) and AL1TYP (every channel) name:
    // input types 0 and 2, and alarm type 34.
    test::WriteFileBytes(dir / "ExInType34.csv", "0\r\n2\r\n");
    test::WriteFileBytes(dir / "ExAlType.csv", "34\r\n");
    cat->SetLanguageDir(dir.Path());

    // The offsets match the delivered rows: 20 input type, 21 unit, 22 decimal point, 23/24 range
    // high/low, 31/32 limit high/low of the limited value.
    SpecialRegs& s = cat->specialRegs;
    const auto set = [&](int row, int offset) {
      for (int ch = 0; ch < kChannels; ++ch)
        s.byRow[row - SpecialRegs::kFirstRow][ch] = Reg(ch, offset);
    };
    set(SpecialRegs::RangeHigh, 23);
    set(SpecialRegs::RangeLow, 24);
    set(SpecialRegs::DecimalPoint, 22);
    set(SpecialRegs::Unit, 21);
    set(SpecialRegs::InputType, 20);
    set(SpecialRegs::ValueLimitLow, 32);
    set(SpecialRegs::ValueLimitHigh, 31);
    set(SpecialRegs::LimitedValue, 1);
    // Alarm n's type sits at offset 100 + 10(n - 1): alarm 1 at 100 (AL1TYP's 41100), alarm 2 at
    // 110, up to alarm 5 at 140.
    for (int n = 1; n <= 5; ++n) set(SpecialRegs::AlarmType1 + n - 1, 100 + 10 * (n - 1));
    // Indexed by the unit register's value 0..3, in the one-byte code page; SpecialOptionText
    // gives "" for 4.
    s.unitTexts = {{{'\xB0', 'C'}, {'\xB0', 'F'}, {'%'}, {'%', 'R', 'H'}}};
    // snprintf stops at the array's size, so the identifier cannot overrun it; LimitsOf gives this
    // row the bounds at offsets 32 and 31.
    std::snprintf(s.limitedValueId.data(), s.limitedValueId.size(), "SV");

    // Station 1 holds loops 0..3 and station 2 loops 4..7, the split Set uses.
    store->stationExists[1] = store->stationExists[2] = 1;
    store->Record(1).SetModelCode("VRXAS1KK0000");  // loops 0..3
    store->Record(2).SetModelCode("VRXBS1KK0000");  // loops 4..7, two of them real
  }

  // Each ParaDef sits on the heap behind a map node, so references returned earlier stay valid
  // when later ids are added. A row whose lookup fails is reported but still cached and returned.
  const ParaDef& Row(const std::string& id) {
    auto& slot = rows[id];
    if (!slot) {
      slot = std::make_unique<ParaDef>();
      EXPECT_EQ(cat->FindDefinition(sheet_kind::Control, id, *slot), kTableOk) << id;
    }
    return *slot;
  }
  // Stores a value of the channel register at offset of the loop.
  void Set(int loop, int offset, std::uint16_t value) {
    // Loop 5, offset 22 goes to station 2, Reg(1, 22) = 42022, stored at its index from
    // kFirstInputRegister.
    store->Record(loop / 4 + 1).registerImage[Reg(loop % 4, offset) - kFirstInputRegister] = value;
  }
  void Unsupported(int loop, int offset) {
    // Marks a run of one register: the loop's channel register at offset.
    store->MarkUnsupported(loop / 4, Reg(loop % 4, offset), 1);
  }
  // Negative ends are stored as their two's-complement word: -500 becomes 0xFE0C, which the
  // helpers read back as signed.
  void Range(int loop, int low, int high, int dp = 0) {
    Set(loop, 24, static_cast<std::uint16_t>(low));
    Set(loop, 23, static_cast<std::uint16_t>(high));
    Set(loop, 22, static_cast<std::uint16_t>(dp));
  }

  // Members are built in this order: store needs cat's version table, and ctx needs both the store
  // and cat's special registers.
  test::TempDir dir;
  std::unique_ptr<Catalogue> cat = std::make_unique<Catalogue>();
  std::unique_ptr<StationStore> store = std::make_unique<StationStore>(cat->versionTable);
  ValueContext ctx{*store, cat->specialRegs};
  std::map<std::string, std::unique_ptr<ParaDef>> rows;
};

// The word is read as signed 16-bit: 0xFF38 is -200, so 1 decimal gives "-20.0". Decimals above 9
// are clamped to 9, and a negative count gives none.
TEST(ValueFormat, FormatScaledShowsTheSignedWordWithItsDecimals) {
  struct Case {
    std::uint16_t raw;
    int decimals;
    const char* text;
  } cases[] = {
      {1234, 2, "12.34"},
      {0xFF38, 1, "-20.0"},
      {0xFFFF, 1, "-0.1"},
      {0xFFFF, 0, "-1"},
      {0x8000, 0, "-32768"},
      {0x8000, 1, "-3276.8"},
      {0x7FFF, 3, "32.767"},
      {5, 3, "0.005"},
      {0, 2, "0.00"},
      {1, 9, "0.000000001"},
      {12, 65535, "0.000000012"},  // clamped to 9
                                   // decimals
      {12, -1, "12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatScaled(c.raw, c.decimals), c.text) << c.raw << "/" << c.decimals;
  // FormatFixed takes a 64-bit value; the lowest int64 prints in full, with nothing lost to
  // negating it.
  EXPECT_EQ(FormatFixed(-65535, 1), "-6553.5");
  EXPECT_EQ(FormatFixed(std::numeric_limits<std::int64_t>::min(), 0), "-9223372036854775808");
}

// Digits past the decimals are cut, not rounded (12.349 gives 12.34). A result that cuts to zero
// carries no minus sign, and NaN or infinity prints as zero.
TEST(ValueFormat, FormatRealCutsTowardZeroWithoutBinaryFractionErrors) {
  struct Case {
    double x;
    int decimals;
    std::string text;
  } cases[] = {
      {0.29, 2, "0.29"},        {-0.29, 2, "-0.29"},
      {1.005, 3, "1.005"},      {12.349, 2, "12.34"},
      {-12.349, 2, "-12.34"},   {-0.04, 1, "0.0"},
      {100.0, 0, "100"},        {2.5, 65535, "2.500000000"},
      {std::nan(""), 1, "0.0"}, {std::numeric_limits<double>::infinity(), 0, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatReal(c.x, c.decimals), c.text) << c.x << "/" << c.decimals;
  // Scaling would overflow to infinity: the number is printed as it is.
  const std::string huge = FormatReal(-1e300, 9);
  EXPECT_EQ(huge.size(), 1u + 301u + 10u);
  EXPECT_EQ(huge.substr(0, 6), "-10000");
  EXPECT_EQ(huge.substr(huge.size() - 10), ".000000000");
}

// A text without either colon is shown whole. The two-byte colon counts only where it starts a
// character, as the "\x82\x81F" case shows.
TEST(ValueFormat, OptionShowsThePartBeforeTheFirstColon) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"RUN:Control running", "RUN"},
      {"0:No alarm", "0"},
      {"a:b:c", "a"},
      {"\xB0"
       "F",
       "\xB0"
       "F"},
      {"\x83\x89\x83\x93\x81\x46\x89\x5E\x93\x5D", "\x83\x89\x83\x93"},  // full-width colon (CP932)
      // 0x81 0x46 across a character boundary: the trail byte of "ａ" then "F".
      {"\x82\x81"
       "F",
       "\x82\x81"
       "F"},
      {"x\x81\x46y:z", "x\x81\x46y"},  // ":" wins over the full-width colon
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OptionShownPart(c.text), c.shown) << c.text;
}

// Types beyond the table (48, 65535, -1) get 0..100 like type 0, and variant 7 of type 15 gives
// the same as variant 1.
TEST(ValueFormat, AlarmLimitTable) {
  struct Case {
    int type, variant, low, high;
  } cases[] = {
      {0, 0, 0, 100},     {4, 0, 0, 100},     {5, 0, -100, 100},  {11, 0, -100, 100},
      {12, 0, 0, 100},    {13, 0, -100, 100}, {15, 0, 0, 100},    {15, 1, -100, 100},
      {16, 1, 0, 100},    {31, 1, -100, 100}, {34, 0, 0, 100},    {35, 0, -30, 1030},
      {40, 0, -30, 1030}, {35, 1, 0, 100},    {37, 1, -30, 1030}, {40, 1, -30, 1030},
      {41, 0, -100, 100}, {46, 0, -100, 100}, {47, 0, 0, 100},    {41, 1, 0, 100},
      {48, 0, 0, 100},    {65535, 1, 0, 100}, {-1, 0, 0, 100},    {15, 7, -100, 100},
  };
  for (const Case& c : cases) {
    const AlarmLimitPair p = AlarmLimits(c.type, c.variant);
    EXPECT_EQ(p.low, c.low) << c.type << "/" << c.variant;
    EXPECT_EQ(p.high, c.high) << c.type << "/" << c.variant;
  }
  // Counting over every type and both variants pins the whole table, not only the types listed
  // above.
  int counts[2][2] = {};
  for (int t = 0; t < kAlarmTypes; ++t)
    for (int v = 0; v < 2; ++v) {
      const int low = AlarmLimits(t, v).low;
      if (low == kAlarmDeviation) ++counts[v][0];
      if (low == kAlarmPercent) ++counts[v][1];
    }
  EXPECT_EQ(counts[0][0], 23);
  EXPECT_EQ(counts[0][1], 6);
  EXPECT_EQ(counts[1][0], 9);
  EXPECT_EQ(counts[1][1], 2);
}

// The digit after "AL" names the alarm, 1 to 5; anything else, including AL6, gives 0.
TEST(ValueFormat, AlarmNamedByTheIdentifier) {
  EXPECT_EQ(AlarmNumberOf("AL1SP"), 1);
  EXPECT_EQ(AlarmNumberOf("AL5SPh"), 5);
  EXPECT_EQ(AlarmNumberOf("AL6SP"), 0);
  EXPECT_EQ(AlarmNumberOf("SV"), 0);
  EXPECT_EQ(AlarmVariantOf("AL1SPh"), 1);
  EXPECT_EQ(AlarmVariantOf("AL1HYS"), 0);  // only a lower-case h marks the second setpoint
}

// Unsupported and outside 0..kLoops-1 fall back to the decimals passed in. A stored 0xFFFF is
// clamped to kDecimalsLimit, and 9 still passes unchanged.
TEST_F(ValueRules, DecimalsOfReadsTheChannelDecimalPoint) {
  Set(1, 22, 2);
  EXPECT_EQ(DecimalsOf(ctx, 1, 1), 2);
  EXPECT_EQ(DecimalsOf(ctx, 0, 1), 0);  // channel 1 holds 0
  Unsupported(1, 22);
  EXPECT_EQ(DecimalsOf(ctx, 1, 1), 1);
  Set(2, 22, 9);
  EXPECT_EQ(DecimalsOf(ctx, 2, 0), 9);
  Set(2, 22, 0xFFFF);
  EXPECT_EQ(DecimalsOf(ctx, 2, 0), kDecimalsLimit);
  EXPECT_EQ(DecimalsOf(ctx, -1, 3), 3);
  EXPECT_EQ(DecimalsOf(ctx, kLoops, 3), 3);
  // With no decimal-point register for any channel, the result is 0, not the decimals passed in.
  cat->specialRegs.byRow[SpecialRegs::DecimalPoint - SpecialRegs::kFirstRow] = {};
  EXPECT_EQ(DecimalsOf(ctx, 1, 1), 0);  // no register: reads as 0
}

TEST_F(ValueRules, FormatValueOfEveryType) {
  Set(0, 22, 3);  // loop 0: three decimals
  Set(1, 22, 2);  // loop 1: two decimals
  // Loop 2's decimal point is unsupported, so channel-decimal rows fall back to the row's own
  // decimals.
  Unsupported(2, 22);
  Set(0, 100, 35);  // alarm 1 of loop 0: MV high, in percent
  Set(1, 100, 1);   // alarm 1 of loop 1: absolute
  Set(1, 110, 15);  // alarm 2 of loop 1: SP2 is a width (deviation), with the channel's decimals
  // Loop 3 is channel 4 of station 1, its alarm 1 type 0xFFFF.
  Set(3, 100, 0xFFFF);  // beyond the table: taken as 47 (absolute)
  struct Case {
    const char* id;
    int loop;
    std::uint16_t raw;
    bool csv;
    std::string text;
  } cases[] = {
      {"PVFILT", 0, 0xFFFF, false, "-0.1"},  // type 0: the row's decimals
      {"PVFILT", 1, 1234, false, "123.4"},
      {"SV", 1, 12345, false, "123.45"},  // type 1: the channel's decimals
      {"SV", 2, 12345, false, "12345"},   // unsupported decimal point: the row's 0
      {"SV", 0, 0x8000, false, "-32.768"},
      {"ATSTART", 0, 1, false, "ON"},  // type 2: the word before ":"
      {"AL1TYP", 0, 35, false, "35"},
      {"AL1TYP", 0, 48, false, ""},   // above max
      {"AL1TYP", 0, 300, false, ""},  // beyond the option slots
      {"UNIT", 0, 1, false,
       "\xB0"
       "F"},
      {"AL1DLY", 0, 65535, false, "65535"},  // type 3
      {"ALSTS", 0, 255, false, "00FF"},      // type 4
      {"ALSTS", 0, 255, true, "'00FF"},
      {"ALSTS", 0, 0xABCD, false, "ABCD"},
      {"CLOCK", 0, 905, false, "09:05"},  // type 5
      {"CLOCK", 0, 0, false, "00:00"},
      {"CLOCK", 0, 65535, false, "655:35"},
      {"LOOPEN", 0, 5, false, "0101"},  // type 6
      {"LOOPEN", 0, 5, true, "'0101"},
      {"LOOPEN", 0, 16, false, "0000"},
      {"LOOPEN", 0, 0xFFFF, false, "0000"},
      {"PVBIAS", 0, 0xFFF6, false, "-0.010"},  // type 7
      {"AL1SP", 0, 1030, false, "103.0"},      // type 8, percent: the row's decimals
      {"AL1SP", 1, 1030, false, "10.30"},      // absolute: the channel's
      {"AL2SPh", 1, 250, false, "2.50"},
      {"AL1SP", 3, 1030, false, "1030"},
      {"SP8", 1, 1030, false, "10.30"},  // names no alarm: absolute
      {"NOEDIT", 0, 7, false, ""},       // type 9
      {"ODD", 0, 7, false, ""},
      {"RNGL", 0, 0xFF38, false, "-0.200"},  // type 10
  };
  for (const Case& c : cases) {
    // csvMode puts an apostrophe before hex and bit-pattern texts; it stays set between cases, so
    // each case sets it again.
    ctx.csvMode = c.csv;
    EXPECT_EQ(FormatValue(ctx, c.loop, c.raw, Row(c.id)), c.text)
        << c.id << " loop " << c.loop << " raw " << c.raw;
  }
  // An option outside min..max is not shown even when the row has a text for it.
  auto narrowed = std::make_unique<ParaDef>(Row("AL1TYP"));
  narrowed->min = 2;
  narrowed->max = 10;
  EXPECT_EQ(FormatValue(ctx, 0, 2, *narrowed), "2");
  EXPECT_EQ(FormatValue(ctx, 0, 1, *narrowed), "");
  EXPECT_EQ(FormatValue(ctx, 0, 20, *narrowed), "");
}

// What the sheet shows is what the input dialog reads back: for every type
// that has a text form, parsing the shown text gives the same word.
TEST_F(ValueRules, ShownTextParsesBackToTheSameWord) {
  // Covers every type with a text form: decimal, channel decimal, span, alarm setting, range,
  // unsigned, hex, bit pattern and time.
  const char* const ids[] = {"PVFILT", "SV",    "PVBIAS", "AL1SP", "AL1SPh", "RNGL",
                             "AL1DLY", "ALSTS", "LOOPEN", "CLOCK", "HEXLIM"};
  const std::uint16_t raws[] = {0,    1,    5,      59,     60,     99,    905,
                                1030, 2359, 0x7FFF, 0x8000, 0xFF38, 0xFFFF};
  for (int dp : {0, 1, 2, 3, 9})
    for (int alarmType : {0, 5, 35}) {
      Set(0, 22, static_cast<std::uint16_t>(dp));
      Set(0, 100, static_cast<std::uint16_t>(alarmType));
      for (const char* id : ids)
        for (std::uint16_t raw : raws) {
          const ParaDef& row = Row(id);
          int type = row.dataType;
          // By default the word reads as signed: 0xFF38 is expected back as -200.
          std::int64_t expected = static_cast<std::int16_t>(raw);
          // A percent setting is shown with the row's decimals, so it is parsed like a type-0
          // decimal.
          if (type == para_type::AlarmSetting && LimitsOf(ctx, 0, row).percent)
            type = para_type::Decimal;
          // Unsigned and hex words come back whole: 0xFFFF as 65535.
          if (type == para_type::Unsigned || type == para_type::Hex) expected = raw;
          // Only 4 bits are shown; a word above 15 shows "0000" and reads back as 0.
          if (type == para_type::BitPattern) expected = raw <= 15 ? raw : 0;
          // Minutes 60..99 cannot come back: 99 shows "00:99", which parses to kBadTime; 65535
          // shows "655:35" and returns.
          if (type == para_type::TimeOfDay) expected = raw % 100 <= 59 ? raw : kBadTime;
          const std::string text = FormatValue(ctx, 0, raw, row);
          EXPECT_EQ(ParseValue(ctx, 0, text, row.decimals, type), expected)
              << id << " raw " << raw << " dp " << dp << " alarm type " << alarmType << " text "
              << text;
        }
    }
}

// Registers full of garbage (a decimal point of 65535, alarm and input types
// beyond every table, an inverted full-scale range) and loops outside 0..127
// give defined answers.
TEST_F(ValueRules, GarbageInTheSpecialRegistersStaysDefined) {
  // Loops 0..7 cover every channel of both stations.
  for (int loop = 0; loop < 8; ++loop) {
    Set(loop, 22, 0xFFFF);
    Set(loop, 21, 0xFFFF);
    Set(loop, 20, 0xFFFF);
    // Low 32767 and high 0x8000 (-32768) form the widest range, upside down.
    Set(loop, 24, 0x7FFF);
    Set(loop, 23, 0x8000);
    for (int n = 0; n < 5; ++n) Set(loop, 100 + 10 * n, 0xFFFF);
  }
  store->sheetRows = {Row("SV"), Row("RNGH")};
  const char* const ids[] = {"SV",     "PV",     "ALSTS",  "ATSTART", "INTYP",  "UNIT",   "RNGH",
                             "PVBIAS", "PVFILT", "AL1TYP", "AL1SP",   "AL1SPh", "AL2SPh", "HBSP",
                             "LOOPEN", "CLOCK",  "NOEDIT", "HEXLIM",  "SP8",    "ODD",    "ZEROCH"};
  // Negative loops and loops at or past 128 must still give defined results.
  for (int loop : {-5, -1, 0, 3, 4, 7, 127, 128, 1000})
    for (const char* id : ids) {
      const ParaDef& row = Row(id);
      for (std::uint16_t raw : {0, 0x7FFF, 0x8000, 0xFFFF}) {
        const std::string text = FormatValue(ctx, loop, raw, row);
        if (row.dataType == para_type::Decimal || row.dataType == para_type::RangeDecimal ||
            row.dataType == para_type::SpanDecimal || row.dataType == para_type::AlarmSetting ||
            row.dataType == para_type::ChannelDecimal) {
          // Even with decimals clamped from 65535, a decimal text stays at most 20 characters.
          EXPECT_LE(text.size(), 20u) << id << " loop " << loop;
        }
        EXPECT_TRUE(std::isfinite(ToReal(ctx, loop, raw, 65535, row.dataType)));
        // The result is not checked; the call only has to return.
        ParseValue(ctx, loop, text, 65535, row.dataType);
      }
      const RangeLimits l = LimitsOf(ctx, loop, row);
      EXPECT_LE(l.low, l.high) << id << " loop " << loop;
      // Values beyond what a word holds, signed or unsigned, are refused whatever the limits say.
      EXPECT_FALSE(RangeCheck(ctx, loop, 65536, row));
      EXPECT_FALSE(RangeCheck(ctx, loop, -32769, row));
      // Called only to show they return for every garbage loop and row.
      ChannelCarries(ctx, loop, sheet_kind::Control, row);
      ReadOnlyCell(ctx, false, loop, 1);
    }
  EXPECT_EQ(DecimalsOf(ctx, 0, 0), kDecimalsLimit);
  EXPECT_EQ(SpecialOptionText(ctx, 0), "");
  int variant = 0;
  EXPECT_EQ(AlarmTypeOf(ctx, 0, Row("AL1SP"), variant), 0xFFFF);  // as stored; the table clamps it
  EXPECT_TRUE(ReadOnlyCell(ctx, false, 0, 1) == false);           // input type 65535 is no sensor
  // Deviation of a full-scale span: +-65535 raw, which RangeCheck narrows to
  // what a word holds.
  Set(0, 100, 5);
  EXPECT_EQ(LimitsOf(ctx, 0, Row("AL1SP")).high, 65535);
}

// sheetValues is indexed by row, then loop. Loop 5 is channel 2 of station 2 with 1 decimal, so
// 250 shows as "25.0". A row or loop outside the sheet shows "".
TEST_F(ValueRules, FormatSheetCellReadsTheCache) {
  store->sheetRows.push_back(Row("SV"));
  store->sheetValues[0][5] = 250;
  Set(5, 22, 1);
  EXPECT_EQ(FormatSheetCell(ctx, 5, 0), "25.0");
  EXPECT_EQ(FormatSheetCell(ctx, 5, 1), "");
  EXPECT_EQ(FormatSheetCell(ctx, 5, -1), "");
  EXPECT_EQ(FormatSheetCell(ctx, kLoops, 0), "");
}

TEST_F(ValueRules, ParseValueOfEveryType) {
  // Loop 0 has 1 channel decimal and loop 1 has 2; the type-1, 8 and 10 cases scale by these, not
  // by the decimals passed in.
  Set(0, 22, 1);
  Set(1, 22, 2);
  struct Case {
    std::string text;
    int decimals, type, loop;
    std::int64_t raw;
  } cases[] = {
      {"0.29", 2, 0, 0, 29},  // exact: not 28
      {"1.005", 3, 0, 0, 1005},
      {"-20.0", 1, 0, 0, -200},
      {"  12.34xyz", 2, 0, 0, 1234},
      {"12.349", 2, 0, 0, 1234},  // cut, not rounded
      {"-0.05", 1, 0, 0, 0},
      {"+.5", 1, 0, 0, 5},
      {"1e3", 0, 0, 0, 1000},
      {"2.5E-1", 2, 0, 0, 25},
      {"abc", 1, 0, 0, 0},
      {"12,5", 1, 0, 0, 120},  // a comma is no decimal point, whatever the locale
      {"99999999999999999999999", 0, 0, 0, 1'000'000'000'000'000'000},
      {"12.3", 0, 1, 0, 123},  // type 1: the channel's decimals
      {"1.5", 0, 10, 1, 150},
      {"50.5", 0, 8, 0, 505},
      {"7", 0, 11, 1, 700},  // unknown types scale like type 1
      {"123", 0, 3, 0, 123},
      {"12.7", 0, 3, 0, 12},
      {"-5", 0, 3, 0, -5},
      {"00ff", 0, 4, 0, 255},
      {"0x1A", 0, 4, 0, 26},
      {"FFFF", 0, 4, 0, 65535},
      {"12:34", 0, 5, 0, 1234},
      {"9:05", 0, 5, 0, 905},
      {"9:5", 0, 5, 0, 905},  // nine past five minutes, not 00:95
      {"12:", 0, 5, 0, 1200},
      {":30", 0, 5, 0, 30},
      {"12:60", 0, 5, 0, kBadTime},
      {"12:-5", 0, 5, 0, kBadTime},
      {"1234", 0, 5, 0, kBadTime},
      {"0101", 0, 6, 0, 5},
      {" 1111 ", 0, 6, 0, 15},
      {"0102", 0, 6, 0, kNoPattern},
      {"'0101", 0, 6, 0, kNoPattern},
      {"3", 0, 2, 0, 0},
      {"42", 0, 9, 0, 0},
  };
  // Each case passes the decimals, type and loop it gives; unknown and no-text types still parse
  // to a defined word.
  for (const Case& c : cases)
    EXPECT_EQ(ParseValue(ctx, c.loop, c.text, c.decimals, c.type), c.raw)
        << c.text << " type " << c.type;
}

TEST_F(ValueRules, ToRealGivesTheEngineeringValue) {
  // Range and channel decimals use loop 0's 1 decimal, not the 3 passed in: 0xFF38 = -200 gives
  // -20.0. Alarm 1 of loop 0 has type 0, absolute, so 1030 gives 103.0.
  Set(0, 22, 1);
  EXPECT_DOUBLE_EQ(ToReal(ctx, 0, 0xFFFF, 1, para_type::Decimal), -0.1);
  EXPECT_DOUBLE_EQ(ToReal(ctx, 0, 0xFF38, 3, para_type::RangeDecimal), -20.0);
  EXPECT_DOUBLE_EQ(ToReal(ctx, 0, 0xFF38, 3, para_type::ChannelDecimal), -20.0);
  EXPECT_DOUBLE_EQ(ToReal(ctx, 0, 1030, 3, para_type::AlarmSetting), 103.0);
  EXPECT_DOUBLE_EQ(ToReal(ctx, 0, 0xFFFF, 1, para_type::Unsigned), 65535.0);
  EXPECT_DOUBLE_EQ(ToReal(ctx, 0, 0xFFFF, 1, para_type::Hex), 65535.0);
  // With the decimal point unsupported, SpanDecimal falls back to the 2 passed in: 1234 gives
  // 12.34.
  Unsupported(0, 22);
  EXPECT_DOUBLE_EQ(ToReal(ctx, 0, 1234, 2, para_type::SpanDecimal), 12.34);
}

TEST_F(ValueRules, LimitsOfEveryRule) {
  Range(0, 0, 1000);
  Range(1, 0, 1000, 1);
  Range(2, 1000, -500);  // a falling scaling
  Set(3, 32, 100);       // loop 3: SV bounded to 100..800, input range 0..2000
  Set(3, 31, 800);
  Range(3, 0, 2000);
  // Loop 4 is channel 1 of station 2.
  Unsupported(4, 23);  // loop 4: range high unsupported, low 300
  Set(4, 24, 300);
  // Types 35 (percent), 5 (deviation), 37 (percent for both setpoints) and 15 (width) for alarm 1
  // of loops 0..3.
  Set(0, 100, 35);  // alarm 1 types
  Set(1, 100, 5);
  Set(2, 100, 37);
  Set(3, 100, 15);
  struct Case {
    const char* id;
    int loop;
    std::int64_t low, high;
    bool percent;
  } cases[] = {
      {"SVLIMH", 0, 0, 1000, false},  // type 1: the input range
      {"SVLIMH", 2, -500, 1000, false},
      {"SVLIMH", 4, 0, 300, false},  // unsupported end counts as 0
      {"SV", 3, 100, 800, false},    // the limited value: its bounds
      {"SV", 0, 0, 0, false},
      {"ALSTS", 0, 0x00, 0x1F, false},    // type 4: minHex..maxHex
      {"HEXLIM", 0, 0x00, 0xFF, false},   // channel 1 has no own limits
      {"HEXLIM", 1, 0x10, 0x20, false},   // channel 2's own
      {"HEXLIM", 2, 0x00, 0xFF, false},   // channel 3: low not below high
      {"PVBIAS", 0, -1000, 1000, false},  // type 7: +-100.0 % of 1000
      {"PVBIAS", 1, -1000, 1000, false},  // the span is raw: decimals do not scale it again
      {"PVBIAS", 2, -1500, 1500, false},
      {"RAMPUP", 0, 0, 1000, false},
      {"ONOFFHYS", 3, 0, 200, false},    // 10.0 % of 2000
      {"AL1SP", 0, -30, 1030, true},     // type 8, percent
      {"AL1SPh", 0, 0, 1000, false},     // type 35's second setpoint is absolute
      {"AL1SP", 1, -1000, 1000, false},  // deviation
      {"AL1SPh", 1, 0, 1000, false},
      {"AL1SPh", 2, -30, 1030, true},
      {"AL1SP", 2, -30, 1030, true},      // type 37 is in percent for both setpoints
      {"AL1SPh", 3, -2000, 2000, false},  // type 15's width
      {"SP8", 3, 0, 2000, false},         // names no alarm: absolute
      {"HBSP", 0, 0, 1000, false},        // own limits per channel
      {"HBSP", 1, 0, 1000, false},
      {"HBSP", 2, 0, 500, false},
      {"HBSP", 3, 0, 500, false},
      {"CLOCK", 0, 0, 2359, false},
      {"RNGL", 0, -19999, 32000, false},
  };
  // A falling range is reported low to high: loop 2's 1000..-500 gives -500..1000. Type 7 takes
  // the row's max as a percentage of the raw span: 100.0 % of 1000 is ±1000.
  for (const Case& c : cases) {
    const RangeLimits l = LimitsOf(ctx, c.loop, Row(c.id));
    EXPECT_EQ(l.low, c.low) << c.id << " loop " << c.loop;
    EXPECT_EQ(l.high, c.high) << c.id << " loop " << c.loop;
    EXPECT_EQ(l.percent, c.percent) << c.id << " loop " << c.loop;
  }
}

TEST_F(ValueRules, RangeCheckLimitsAndExcludedValues) {
  Range(0, 0, 1000);
  // Span 32767 - (-32768) = 65535, so loop 1's deviation limits are ±65535.
  Range(1, -32768, 32767);  // span 65535
  Set(1, 100, 5);           // deviation: +-65535, more than a word holds
  struct Case {
    const char* id;
    int loop;
    std::int64_t value;
    bool ok;
  } cases[] = {
      {"SVLIMH", 0, 1000, true},
      {"SVLIMH", 0, 1001, false},
      {"SVLIMH", 0, -1, false},
      {"INTYP", 0, 0, true},   // PT1 exists on channel 1
      {"INTYP", 2, 0, false},  // but not on channel 3
      {"INTYP", 3, 2, false},
      {"INTYP", 2, 1, true},
      {"INTYP", 2, 26, false},
      {"AL1TYP", 1, 34, false},  // reserved type excluded on every channel
      {"AL1TYP", 1, 33, true},
      {"AL1SP", 1, -32768, true},
      {"AL1SP", 1, -40000, false},  // would be stored wrapped
      {"AL1SP", 1, 65535, true},
      {"AL1SP", 1, 65536, false},
      {"HBSP", 3, 500, true},
      {"HBSP", 3, 501, false},
      {"CLOCK", 0, kBadTime, false},
      {"LOOPEN", 0, kNoPattern, false},
      {"LOOPEN", 0, 15, true},
      {"PVFILT", 0, 1'000'000'000'000'000'000, false},
  };
  // Limits wider than a word are narrowed: -40000 is refused though within -65535, while 65535
  // still fits an unsigned word.
  for (const Case& c : cases)
    EXPECT_EQ(RangeCheck(ctx, c.loop, c.value, Row(c.id)), c.ok)
        << c.id << " loop " << c.loop << " " << c.value;
}

TEST_F(ValueRules, ExcludedIndexPerChannel) {
  // INTYP's channels 3 and 4 share the list [0, 2] from ExInType34.csv.
  const ParaDef& in = Row("INTYP");
  // The result is the value's position in the list: input type 2 on channel 4 is entry 1.
  EXPECT_EQ(ExcludedIndex(in, 2, 0), 0);
  EXPECT_EQ(ExcludedIndex(in, 3, 2), 1);
  EXPECT_EQ(ExcludedIndex(in, 2, 1), kNotExcluded);
  // Channels 1 and 2 have no list, and channels outside 0..3 are never excluded.
  EXPECT_EQ(ExcludedIndex(in, 0, 0), kNotExcluded);
  EXPECT_EQ(ExcludedIndex(in, 4, 0), kNotExcluded);
  EXPECT_EQ(ExcludedIndex(in, -1, 0), kNotExcluded);
  auto broken = std::make_unique<ParaDef>(in);
  broken->channel[2].excludedCount = 100000;  // a damaged count reads no further than the list
  EXPECT_EQ(ExcludedIndex(*broken, 2, 12345), kNotExcluded);
}

// Alarm 2's type is at offset 110; AL2SPh names alarm 2 with the second setpoint, hence variant 1.
TEST_F(ValueRules, AlarmTypeOfReadsTheNamedAlarm) {
  Set(1, 110, 15);
  int variant = -1;
  EXPECT_EQ(AlarmTypeOf(ctx, 1, Row("AL2SPh"), variant), 15);
  EXPECT_EQ(variant, 1);
  // Alarm 1 of loop 1 was never set, so its type reads as 0.
  EXPECT_EQ(AlarmTypeOf(ctx, 1, Row("AL1SP"), variant), 0);
  EXPECT_EQ(variant, 0);
  Unsupported(1, 110);
  EXPECT_EQ(AlarmTypeOf(ctx, 1, Row("AL2SPh"), variant), 0);
  // SP8 names no alarm, so the type is 0.
  EXPECT_EQ(AlarmTypeOf(ctx, 1, Row("SP8"), variant), 0);
}

TEST_F(ValueRules, ReadOnlyCellsAndTheirNotice) {
  // Row 115 holds the notice IsReadOnly shows.
  std::string table = "#texts\r\n";
  for (int n = 1; n <= 198; ++n)
    table += std::to_string(n) + "," +
             (n == 115 ? "This parameter is read-only and cannot be changed." : "t") + "\r\n";
  TextTable texts;
  texts.Parse(table, {});
  platform::ScriptedUserPort port;

  // The row index counts into sheetRows, or into relatedRows when related is true. Row 4 is past
  // sheetRows and is read-only, as is loop -1.
  store->sheetRows = {Row("PV"), Row("RNGL"), Row("RNGH"), Row("SV")};
  store->relatedRows = {Row("SV"), Row("PV")};
  // Input types 15 and 20 fix the range, so RNGL and RNGH are read-only. Type 25 leaves them
  // writable. An unsupported input type locks them as well.
  Set(0, 20, 15);  // loop 0: a thermocouple, its range is the sensor's
  Set(1, 20, 25);  // loop 1: a DC input, scalable
  Set(2, 20, 20);
  Unsupported(3, 20);
  struct Case {
    bool related;
    int loop, row;
    bool readOnly;
  } cases[] = {
      {false, 0, 0, true},  {false, 0, 1, true},  {false, 0, 2, true}, {false, 0, 3, false},
      {false, 1, 1, false}, {false, 1, 2, false}, {false, 2, 1, true}, {false, 3, 2, true},
      {true, 1, 0, false},  {true, 1, 1, true},   {false, 0, 4, true}, {false, -1, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadOnlyCell(ctx, c.related, c.loop, c.row), c.readOnly)
        << (c.related ? "related " : "sheet ") << c.row << " loop " << c.loop;

  // A writable cell shows no message; a read-only one shows the notice once with an OK button.
  EXPECT_FALSE(IsReadOnly(ctx, false, 0, 3, texts, &port));
  EXPECT_TRUE(port.Messages().empty());
  EXPECT_TRUE(IsReadOnly(ctx, false, 0, 1, texts, &port));
  ASSERT_EQ(port.Messages().size(), 1u);
  EXPECT_EQ(port.Messages()[0].text, "This parameter is read-only and cannot be changed.");
  EXPECT_EQ(port.Messages()[0].buttons, platform::Buttons::Ok);
  // Without a port the answer is the same, with no notice.
  EXPECT_TRUE(IsReadOnly(ctx, false, 0, 0, texts, nullptr));
}

TEST_F(ValueRules, ChannelCarriesOnTwoLoopModules) {
  // The rows show the three channel counts: SV 2, HBSP 4, ZEROCH empty.
  const ParaDef& loopRow = Row("SV");      // channelCount 2
  const ParaDef& ctRow = Row("HBSP");      // channelCount 4
  const ParaDef& noCount = Row("ZEROCH");  // channelCount 0
  struct Case {
    int loop, kind;
    const ParaDef* row;
    bool carries;
  } cases[] = {
      {2, 1, &loopRow, true},  // A module: every channel
      {4, 1, &loopRow, true},  {5, 1, &loopRow, true}, {6, 1, &loopRow, false},
      {7, 1, &loopRow, false}, {6, 1, &ctRow, true},   {7, 1, &ctRow, true},
      {6, 1, &noCount, false}, {5, 1, &noCount, true}, {6, 2, &loopRow, true},  // event sheet
      {-1, 1, &loopRow, true},
  };
  // Loops 6 and 7 are channels 3 and 4 of station 2's two-loop module. A two-channel row is not
  // carried there, while a four-channel one is. The empty count covers only channels 1 and 2. The
  // event sheet carries every channel, and loop -1 counts as carried.
  for (const Case& c : cases)
    EXPECT_EQ(ChannelCarries(ctx, c.loop, c.kind, *c.row), c.carries)
        << c.row->Id() << " loop " << c.loop;
  // On the favourites sheet the answer follows favoriteSubKind: 1 carries loop 6, 0 does not.
  store->favoriteSubKind = 1;
  EXPECT_TRUE(ChannelCarries(ctx, 6, sheet_kind::Favorites, loopRow));
  store->favoriteSubKind = 0;
  EXPECT_FALSE(ChannelCarries(ctx, 6, sheet_kind::Favorites, loopRow));
}

TEST_F(ValueRules, SpecialOptionTextIsTheChannelUnit) {
  // Unit words 1, 3 and 4 on loops 1..3; loop 0's unit stays 0, the first text.
  Set(1, 21, 1);
  Set(2, 21, 3);
  Set(3, 21, 4);
  EXPECT_EQ(SpecialOptionText(ctx, 0),
            "\xB0"
            "C");
  EXPECT_EQ(SpecialOptionText(ctx, 1),
            "\xB0"
            "F");
  EXPECT_EQ(SpecialOptionText(ctx, 2), "%RH");
  EXPECT_EQ(SpecialOptionText(ctx, 3), "");
  // An unsupported unit reads as 0, so the first text, °C, is shown.
  Unsupported(1, 21);
  EXPECT_EQ(SpecialOptionText(ctx, 1),
            "\xB0"
            "C");
}

}  // namespace
}  // namespace vrx::catalogue
