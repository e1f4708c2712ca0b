// What a transfer does with a station, planned from the delivered tables
// without a line: the runs and their order, where they stop, what is left
// out, the waits, the special registers a download prepares and the meter.
#include "loader/transfer/run_planner.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "loader/catalogue/text_table.h"
#include "tests/loader/delivered_tables.h"

namespace vrx::transfer {

// gtest finds these PrintTo overloads by argument-dependent lookup and uses them in failure
// output. kKinds is indexed by the kind's integer value, so its names must stay in the order of
// StepKind's values.
static void PrintTo(const RunStep& step, std::ostream* os) {
  static const char* const kKinds[] = {"Move", "Lacked", "TooOld", "Excluded"};
  *os << kKinds[static_cast<int>(step.kind)] << "(" << step.firstRegister << " x" << step.count
      << ", wait " << step.waitMs << ")";
}

static void PrintTo(const PreparedRole& role, std::ostream* os) {
  *os << "role " << role.role << ":";
  // &(*os << " ") writes the separating space and hands the same stream on.
  for (const RunStep& step : role.steps) PrintTo(step, &(*os << " "));
}

namespace {

using catalogue::Classification;
using catalogue::SpecialRegs;
using Steps = std::vector<RunStep>;

// Steps of an upload or reread carry no wait, so waitMs defaults to 0.
RunStep Move(int reg, int count, int waitMs = 0) {
  return {StepKind::Move, reg, count, waitMs};
}
// A download step is the same run with kWriteWaitMs, the wait before each write.
RunStep Written(int reg, int count) {
  return Move(reg, count, kWriteWaitMs);
}
// Registers the firmware is too old for, and registers left out by exclusion, are always
// single-register steps with no wait.
RunStep TooOld(int reg) {
  return {StepKind::TooOld, reg, 1, 0};
}
RunStep Excluded(int reg) {
  return {StepKind::Excluded, reg, 1, 0};
}
// One Lacked step for each register first..last.
Steps Lacked(int first, int last) {
  Steps out;
  for (int reg = first; reg <= last; ++reg) out.push_back({StepKind::Lacked, reg, 1, 0});
  return out;
}
// Parts are concatenated in the given order, so an expected plan can mix single steps with Lacked
// ranges.
Steps Join(std::initializer_list<Steps> parts) {
  Steps out;
  for (const Steps& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The steps that begin at first..last.
Steps Window(const Steps& steps, int first, int last) {
  Steps out;
  // Only the first register decides, so a run that starts before first is dropped even if it
  // reaches into the window; the cases choose windows that begin at run starts.
  for (const RunStep& s : steps)
    if (s.firstRegister >= first && s.firstRegister <= last) out.push_back(s);
  return out;
}

// alarm is 1-based and channel 0-based, matching how Excluding indexes AlarmTypes.
struct AlarmType {
  int alarm;    // 1..5
  int channel;  // 0..3
  std::uint16_t type;
};

// A station of the delivered tables in a store of its own.
struct PlannerFixture {
  // Members are built in declaration order: store and planner take cat, so cat must come before
  // them, and loaded is computed last, once texts and cat exist.
  catalogue::TextTable texts;
  catalogue::Catalogue cat;
  catalogue::StationStore store{cat};
  RunPlanner planner{cat, store};
  bool loaded = test::LoadDeliveredTables(texts, cat);

  // ControllerSystem keeps the tables LoadDeliveredTables loaded. Any other classification reloads
  // cat, and a failure turns loaded false.
  void UseClassification(Classification c) {
    if (c != Classification::ControllerSystem)
      loaded = loaded && cat.LoadForClassification(c, texts) == catalogue::kTableOk;
  }
  // firmware must have at least four characters, and each one becomes one versionCode entry;
  // "0200" gives '0', '2', '0', '0'.
  void Define(int station, const std::string& model, const std::string& firmware) {
    store.stationExists[station] = 1;
    store.Record(station).SetModelCode(model);
    for (int i = 0; i < 4; ++i)
      store.Record(station).versionCode[i] = static_cast<std::uint16_t>(firmware[i]);
  }
  // The exclusions TransferStation takes from these alarm types.
  std::vector<int> Excluding(const std::vector<AlarmType>& types) const {
    // Every type starts at 0 and only the listed pairs are set; {1, 0, 47} sets all[0][0] to 47.
    AlarmTypes all{};
    for (const AlarmType& t : types) all[t.alarm - 1][t.channel] = t.type;
    return ExcludedSetpoints(cat.specialRegs, all);
  }
};

struct StepsCase {
  std::string name;
  Classification classification;
  int station;
  std::string model;
  std::string firmware;
  TransferMode mode;
  RegisterSpace space;
  std::vector<AlarmType> alarmTypes;
  int first, last;  // the registers the expected steps begin at
  Steps expected;
};

const std::vector<StepsCase> kStepsCases = {
    {"ControlUploadHoldingChannel1",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0200",
     TransferMode::Upload,
     RegisterSpace::Holding,
     {},
     40000,
     41099,
     {Move(40101, 8), Move(41001, 8), Move(41020, 10), Move(41031, 5), Move(41050, 2),
      Move(41060, 12), Move(41080, 5)}},
    {"ControlUploadInput",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0200",
     TransferMode::Upload,
     RegisterSpace::Input,
     {},
     30000,
     39999,
     {Move(30001, 1), Move(30228, 3), Move(31001, 8), Move(32001, 8), Move(33001, 8),
      Move(34001, 8)}},
    {"ControlDownloadWaitsBeforeEachWrite",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0200",
     TransferMode::Download,
     RegisterSpace::Holding,
     {},
     40000,
     41099,
     {Written(40101, 8), Written(41001, 8), Written(41020, 10), Written(41031, 5),
      Written(41050, 2), Written(41060, 12), Written(41080, 5)}},
    {"RereadPlansAsAnUpload",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0200",
     TransferMode::Reread,
     RegisterSpace::Holding,
     {},
     41000,
     41040,
     {Move(41001, 8), Move(41020, 10), Move(41031, 5)}},
    {"OlderFirmwareEndsTheRunBeforeWhatItLacks",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0100",
     TransferMode::Upload,
     RegisterSpace::Holding,
     {},
     40000,
     41099,
     {Move(40101, 4), TooOld(40105), TooOld(40106), TooOld(40107), TooOld(40108), Move(41001, 7),
      TooOld(41008), Move(41020, 10), Move(41031, 4), TooOld(41035), Move(41050, 2),
      Move(41060, 11), TooOld(41071), Move(41080, 5)}},
    {"TwoLoopModuleLacksMostOfChannel3",
     Classification::ControllerSystem,
     2,
     "VRXBHKN00GC",
     "0200",
     TransferMode::Upload,
     RegisterSpace::Holding,
     {},
     42140,
     43060,
     Join({{Move(42140, 6)},
           Lacked(43001, 43008),
           Lacked(43020, 43029),
           Lacked(43031, 43035),
           {Move(43050, 2)},
           Lacked(43060, 43060)})},
    {"TwoLoopModuleInputKeepsTheCurrentOfChannels3And4",
     Classification::ControllerSystem,
     2,
     "VRXBHKN00GC",
     "0200",
     TransferMode::Upload,
     RegisterSpace::Input,
     {},
     32000,
     39999,
     Join({{Move(32001, 8)},
           Lacked(33001, 33004),
           {Move(33005, 1)},
           Lacked(33006, 33008),
           Lacked(34001, 34004),
           {Move(34005, 1)},
           Lacked(34006, 34008)})},
    {"DownloadLeavesOutSetpointsOfAlarmTypesAbove46",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0200",
     TransferMode::Download,
     RegisterSpace::Holding,
     {{1, 0, 47}, {2, 1, 46}, {5, 3, 200}},
     41100,
     41109,
     {Written(41100, 1), Excluded(41101), Excluded(41102), Written(41103, 3)}},
    {"DownloadSendsSetpointsOfType46",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0200",
     TransferMode::Download,
     RegisterSpace::Holding,
     {{1, 0, 47}, {2, 1, 46}, {5, 3, 200}},
     42110,
     42119,
     {Written(42110, 6)}},
    {"DownloadLeavesOutSetpointsOfAlarm5OnChannel4",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0200",
     TransferMode::Download,
     RegisterSpace::Holding,
     {{1, 0, 47}, {2, 1, 46}, {5, 3, 200}},
     44140,
     44149,
     {Written(44140, 1), Excluded(44141), Excluded(44142), Written(44143, 3)}},
    {"UploadReadsThoseSetpoints",
     Classification::ControllerSystem,
     1,
     "VRXASKK00GC",
     "0200",
     TransferMode::Upload,
     RegisterSpace::Holding,
     {{1, 0, 47}},
     41100,
     41109,
     {Move(41100, 6)}},
    {"EventModuleHolding",
     Classification::ControllerSystem,
     17,
     "VRXEMPT00G",
     "0100",
     TransferMode::Upload,
     RegisterSpace::Holding,
     {},
     40000,
     49999,
     {Move(40010, 5), Move(40020, 2), Move(40030, 3), Move(40301, 16), Move(40321, 16),
      Move(40341, 16), Move(40401, 8), Move(40421, 8), Move(40441, 8), Move(40461, 8)}},
    {"ComModuleUploadSplitsLongStretchesAt16",
     Classification::Com,
     1,
     "VRXCSKD37G",
     "0100",
     TransferMode::Upload,
     RegisterSpace::Holding,
     {},
     40000,
     49999,
     {Move(40001, 5), Move(40010, 4), Move(40050, 1), Move(41001, 16), Move(41017, 16),
      Move(42001, 16), Move(42017, 16), Move(43001, 16), Move(43017, 16), Move(44001, 16),
      Move(44017, 16)}},
    {"ComModuleDownload",
     Classification::Com,
     1,
     "VRXCSKD37G",
     "0100",
     TransferMode::Download,
     RegisterSpace::Holding,
     {},
     40000,
     41999,
     {Written(40001, 5), Written(40010, 4), Written(40050, 1), Written(41001, 16),
      Written(41017, 16)}},
    {"ComModuleInput",
     Classification::Com,
     1,
     "VRXCSKD37G",
     "0100",
     TransferMode::Upload,
     RegisterSpace::Input,
     {},
     30000,
     39999,
     {Move(30001, 4), Move(30050, 1)}},
};

// gtest builds a fresh test object for each parameter, so every case gets its own catalogue, store
// and planner.
struct RunPlannerSteps : PlannerFixture, ::testing::TestWithParam<StepsCase> {};

TEST_P(RunPlannerSteps, PlansTheStationsRegisters) {
  const StepsCase& c = GetParam();
  UseClassification(c.classification);
  ASSERT_TRUE(loaded);
  Define(c.station, c.model, c.firmware);
  // The plan covers the whole register space; Window picks the part each case compares.
  const Steps steps = planner.StationSteps(c.mode, c.station, c.space, Excluding(c.alarmTypes));
  EXPECT_EQ(Window(steps, c.first, c.last), c.expected);
  // Every step is inside the space, in register order, and no run goes past 16.
  const int base = c.space == RegisterSpace::Holding ? 40000 : 30000;
  // next starts at the space's base and moves to each step's end, so a step that begins before it
  // is an overlap or out of order.
  int next = base;
  for (const RunStep& s : steps) {
    EXPECT_GE(s.firstRegister, next);
    EXPECT_GE(s.count, 1);
    EXPECT_LE(s.count, kMaxRun);
    next = s.firstRegister + s.count;
  }
  // The last step must end within the space, kRangeSize registers past base.
  EXPECT_LE(next, base + kRangeSize);
}

// The name lambda turns each case's name into its test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DeliveredTables, RunPlannerSteps, ::testing::ValuesIn(kStepsCases),
                         [](const auto& info) { return info.param.name; });

TEST(RunPlannerExclusions, SetpointsOfTypesAbove46ByAlarmThenChannel) {
  PlannerFixture f;
  ASSERT_TRUE(f.loaded);
  // The input lists alarms 3, 1, 2, 4 and the result comes out sorted. Type 47 on alarm 1 channel
  // 0 gives 41101 and 41102, and type 99 on alarm 3 channel 3 gives 44121 and 44122 (41101 + 1000
  // * 3 + 10 * 2). Types 46 and 0 give none.
  EXPECT_EQ(f.Excluding({{3, 3, 99}, {1, 0, 47}, {2, 1, 46}, {4, 2, 0}}),
            (std::vector<int>{41101, 41102, 44121, 44122}));
  EXPECT_TRUE(f.Excluding({}).empty());
}

TEST(RunPlannerExclusions, OnlyAControlListDownloadLeavesThemOut) {
  PlannerFixture f;
  ASSERT_TRUE(f.loaded);
  f.Define(1, "VRXASKK00GC", "0200");
  f.Define(3, "VRXVM4000G", "0110");  // an analog module: its list is not the control list
  // The list is passed straight in, not built from alarm types. Station 1 leaves out 41020 and
  // 41021 and writes the remaining 8 of its 10-register run. Station 3 writes its 7 registers from
  // 41020 whole.
  const std::vector<int> excluded = {41020, 41021};
  auto steps = [&](int station) {
    return Window(
        f.planner.StationSteps(TransferMode::Download, station, RegisterSpace::Holding, excluded),
        41020, 41029);
  };
  EXPECT_EQ(steps(1), (Steps{Excluded(41020), Excluded(41021), Written(41022, 8)}));
  EXPECT_EQ(steps(3), (Steps{Written(41020, 7)}));
}

// Each role of the download's preparation: the role, its channel 1 register
// (the channels are 1000 apart) and what happens on channels 1..4.
struct RoleCase {
  int role;
  int firstRegister;
  std::vector<StepKind> channels;
};

// Each RoleCase becomes one PreparedRole with one step per listed channel at firstRegister + 1000
// * channel index, count 1, no wait. An empty channel list gives a role with no steps.
std::vector<PreparedRole> Roles(const std::vector<RoleCase>& cases) {
  std::vector<PreparedRole> out;
  for (const RoleCase& c : cases) {
    // emplace_back returns a reference to the new role, so its steps are filled in place.
    PreparedRole& r = out.emplace_back(PreparedRole{c.role, {}});
    for (std::size_t ch = 0; ch < c.channels.size(); ++ch)
      r.steps.push_back({c.channels[ch], c.firstRegister + 1000 * static_cast<int>(ch), 1, 0});
  }
  return out;
}

struct PreparedCase {
  std::string name;
  Classification classification;
  int station;
  std::string model;
  std::string firmware;
  std::vector<PreparedRole> expected;
};

constexpr auto kM = StepKind::Move;
constexpr auto kL = StepKind::Lacked;
constexpr auto kT = StepKind::TooOld;

// On the two-loop controller with old firmware, channels 3 and 4 of each role are Lacked, and the
// fifth alarm type (41140) is TooOld on all four channels. The analog module still has twelve
// roles, but only the first five have steps. The event and communication positions prepare no
// roles at all.
const std::vector<PreparedCase> kPreparedCases = {
    {"FourLoopControllerInTheirOrder", Classification::ControllerSystem, 1, "VRXASKK00GC", "0200",
     Roles({{SpecialRegs::InputType, 41020, {kM, kM, kM, kM}},
            {SpecialRegs::Unit, 41021, {kM, kM, kM, kM}},
            {SpecialRegs::DecimalPoint, 41022, {kM, kM, kM, kM}},
            {SpecialRegs::RangeHigh, 41023, {kM, kM, kM, kM}},
            {SpecialRegs::RangeLow, 41024, {kM, kM, kM, kM}},
            {SpecialRegs::ValueLimitHigh, 41031, {kM, kM, kM, kM}},
            {SpecialRegs::ValueLimitLow, 41032, {kM, kM, kM, kM}},
            {SpecialRegs::AlarmType1, 41100, {kM, kM, kM, kM}},
            {SpecialRegs::AlarmType1 + 1, 41110, {kM, kM, kM, kM}},
            {SpecialRegs::AlarmType1 + 2, 41120, {kM, kM, kM, kM}},
            {SpecialRegs::AlarmType1 + 3, 41130, {kM, kM, kM, kM}},
            {SpecialRegs::AlarmType1 + 4, 41140, {kM, kM, kM, kM}}})},
    {"TwoLoopControllerWithOldFirmware", Classification::ControllerSystem, 2, "VRXBHKN00GC", "0100",
     Roles({{SpecialRegs::InputType, 41020, {kM, kM, kL, kL}},
            {SpecialRegs::Unit, 41021, {kM, kM, kL, kL}},
            {SpecialRegs::DecimalPoint, 41022, {kM, kM, kL, kL}},
            {SpecialRegs::RangeHigh, 41023, {kM, kM, kL, kL}},
            {SpecialRegs::RangeLow, 41024, {kM, kM, kL, kL}},
            {SpecialRegs::ValueLimitHigh, 41031, {kM, kM, kL, kL}},
            {SpecialRegs::ValueLimitLow, 41032, {kM, kM, kL, kL}},
            {SpecialRegs::AlarmType1, 41100, {kM, kM, kL, kL}},
            {SpecialRegs::AlarmType1 + 1, 41110, {kM, kM, kL, kL}},
            {SpecialRegs::AlarmType1 + 2, 41120, {kM, kM, kL, kL}},
            {SpecialRegs::AlarmType1 + 3, 41130, {kM, kM, kL, kL}},
            {SpecialRegs::AlarmType1 + 4, 41140, {kT, kT, kT, kT}}})},
    {"AnalogModuleOnlyWhatItsListHas", Classification::ControllerSystem, 3, "VRXVM4000G", "0110",
     Roles({{SpecialRegs::InputType, 41020, {kM, kM, kM, kM}},
            {SpecialRegs::Unit, 41021, {kM, kM, kM, kM}},
            {SpecialRegs::DecimalPoint, 41022, {kM, kM, kM, kM}},
            {SpecialRegs::RangeHigh, 41023, {kM, kM, kM, kM}},
            {SpecialRegs::RangeLow, 41024, {kM, kM, kM, kM}},
            {SpecialRegs::ValueLimitHigh, 0, {}},
            {SpecialRegs::ValueLimitLow, 0, {}},
            {SpecialRegs::AlarmType1, 0, {}},
            {SpecialRegs::AlarmType1 + 1, 0, {}},
            {SpecialRegs::AlarmType1 + 2, 0, {}},
            {SpecialRegs::AlarmType1 + 3, 0, {}},
            {SpecialRegs::AlarmType1 + 4, 0, {}}})},
    {"NoneForAnEventPosition", Classification::ControllerSystem, 17, "VRXEMPT00G", "0100", {}},
    {"NoneForACommunicationModule", Classification::Com, 1, "VRXCSKD37G", "0100", {}},
};

struct RunPlannerPrepared : PlannerFixture, ::testing::TestWithParam<PreparedCase> {};

TEST_P(RunPlannerPrepared, SpecialRegistersOfTheDownload) {
  const PreparedCase& c = GetParam();
  UseClassification(c.classification);
  ASSERT_TRUE(loaded);
  Define(c.station, c.model, c.firmware);
  // The whole list is compared, so both the order and the count of roles matter.
  EXPECT_EQ(planner.PreparedRoles(c.station), c.expected);
}

INSTANTIATE_TEST_SUITE_P(DeliveredTables, RunPlannerPrepared, ::testing::ValuesIn(kPreparedCases),
                         [](const auto& info) { return info.param.name; });

// The meter of a transfer is full when every station is done: a station's
// units are the registers its steps cover (all the usage maps name, none
// twice), plus 20 for each prepared role of a download.
struct UnitsCase {
  std::string name;
  Classification classification;
  int station;
  std::string model;
  std::string firmware;
  // upload is the holding plus input registers covered; download is the holding registers plus 20
  // for each prepared role.
  long upload, download;
};

// Four-loop controller: 296 holding + 36 input = 332 upload, and 296 + 12 * 20 = 536 download. The
// old-firmware two-loop station has the same totals, because Lacked and TooOld steps count their
// register too and all twelve roles count. Event module: 90 holding, 3 input and no roles, giving
// 93 and 90. Communication module: 138 + 5 and 138.
const std::vector<UnitsCase> kUnitsCases = {
    {"FourLoopController", Classification::ControllerSystem, 1, "VRXASKK00GC", "0200", 332,
     296 + 12 * 20},
    {"TwoLoopControllerOldFirmware", Classification::ControllerSystem, 2, "VRXBHKN00GC", "0100",
     332, 296 + 12 * 20},
    {"EventModule", Classification::ControllerSystem, 17, "VRXEMPT00G", "0100", 93, 90},
    {"ComModule", Classification::Com, 1, "VRXCSKD37G", "0100", 143, 138},
};

struct RunPlannerUnits : PlannerFixture, ::testing::TestWithParam<UnitsCase> {};

TEST_P(RunPlannerUnits, AreTheRegistersTheStepsCover) {
  const UnitsCase& c = GetParam();
  UseClassification(c.classification);
  ASSERT_TRUE(loaded);
  Define(c.station, c.model, c.firmware);
  auto covered = [&](TransferMode mode, RegisterSpace space) {
    long n = 0;
    // Counts are summed over every step kind, not only Move, with no exclusions.
    for (const RunStep& s : planner.StationSteps(mode, c.station, space, {})) n += s.count;
    return n;
  };
  const long holding = covered(TransferMode::Upload, RegisterSpace::Holding);
  EXPECT_EQ(holding + covered(TransferMode::Upload, RegisterSpace::Input), c.upload);
  EXPECT_EQ(planner.StationUnits(TransferMode::Upload, c.station), c.upload);
  // With nothing excluded, a download covers the same holding registers as an upload.
  EXPECT_EQ(covered(TransferMode::Download, RegisterSpace::Holding), holding);
  EXPECT_EQ(planner.StationUnits(TransferMode::Download, c.station), c.download);
}

INSTANTIATE_TEST_SUITE_P(DeliveredTables, RunPlannerUnits, ::testing::ValuesIn(kUnitsCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vrx::transfer
