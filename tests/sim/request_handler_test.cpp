// The modules' answers to real request frames: the simulated line is built
// from the delivered tables, time comes from a ManualClock.
#include "sim/request_handler.h"

#include <gtest/gtest.h>

#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/modbus_rtu.h"
#include "platform/clock.h"
#include "sim/line_description.h"
#include "sim/sim_line.h"
#include "tests/sim/frames.h"
#include "tests/support/test_env.h"

namespace vrx::sim {
namespace {

using test::ReadRegs;
using test::ReplyValues;
using test::Rtu;

// The language folder holding the delivered tables that the simulated line is built from.
std::string LanguageDir() {
  return vrx::test::ShareDir() + "/file/language2";
}

// Five stations of different kinds; station 1 overrides one holding and one input register, the
// input one with a negative value.
const char* const kLine =
    "1,VRXASKK00GC,0200,41001=1250,31001=-25\n"
    "2,VRXBHKN00GC,0100\n"
    "3,VRXTI4000G,0100\n"
    "4,VRXVM4000G,0110\n"
    "17,VRXEMPT00G,0100\n";

// Parses the text, builds the line from the tables and makes a handler over that line and a manual
// clock; failures are reported but do not stop construction. The clock and the line are declared
// before the handler, so both exist when it is made and are destroyed after it.
struct Sim {
  explicit Sim(const std::string& text = kLine, HandlerOptions options = {}) {
    LineDescription d;
    std::string error;
    EXPECT_TRUE(ParseLineDescription(text, d, error)) << error;
    EXPECT_TRUE(line.Build(d, LanguageDir(), error)) << error;
    handler = std::make_unique<RequestHandler>(line, std::move(options), clock);
  }
  // Returns only the reply bytes, which are empty when nothing answers.
  Bytes Ask(const Bytes& request) { return handler->HandleRtu(request).reply; }
  std::vector<std::uint16_t> Read(int address, int reg, int count) {
    return ReplyValues(Ask(ReadRegs(address, reg, count)));
  }
  std::uint16_t Read1(int address, int reg) {
    auto v = Read(address, reg, 1);
    EXPECT_EQ(v.size(), 1u) << "register " << reg;
    // The fixed word on failure saves the caller from indexing an empty vector; the EXPECT above
    // has already reported the failure.
    return v.empty() ? 0xD8F1 : v[0];
  }

  platform::ManualClock clock;
  SimLine line;
  std::unique_ptr<RequestHandler> handler;
};

TEST(RequestHandler, AnswersEachModulesIdentity) {
  Sim sim;
  struct Row {
    int station;
    const char* model;
    const char* version;
    const char* status;
  } rows[] = {{1, "VRXASKK00GC  ", "0200", "RAAAANN"},
              {2, "VRXBHKN00GC  ", "0100", "RAA--NN"},
              {3, "VRXTI4000G   ", "0100", "RAAAANN"},
              {17, "VRXEMPT00G   ", "0100", "R----NN"}};
  // For each station it reads 13 model-code cells at 30201, 4 version cells at 30241 and 10 status
  // cells at 30221, of which the first 7 are compared, then the station switch at 30001.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.station);
    EXPECT_EQ(test::Chars(sim.Read(r.station, 30201, 13)), r.model);
    EXPECT_EQ(test::Chars(sim.Read(r.station, 30241, 4)), r.version);
    const auto status = sim.Read(r.station, 30221, 10);
    ASSERT_EQ(status.size(), 10u);
    EXPECT_EQ(test::Chars({status.begin(), status.begin() + 7}), r.status);
    EXPECT_EQ(sim.Read1(r.station, 30001), r.station);  // the station switch
  }
}

// Each expected value is found twice, once by the loader's FactoryDefault from the catalogue
// definition and once by reading the simulator, and both must equal the table.
TEST(RequestHandler, RegistersStartFromTheFactoryDefaultsThenTheOverrides) {
  Sim sim;
  // The defaults the loader's own rules give for these model codes.
  auto cat = std::make_unique<catalogue::Catalogue>();
  cat->SetLanguageDir(LanguageDir());
  struct Row {
    int station;
    const char* model;
    int kind;
    const char* id;
    int channel;
    std::uint16_t expected;
  } rows[] = {
      {1, "VRXASKK00GC  ", catalogue::sheet_kind::Control, "INTYP", 0, 9},
      {1, "VRXASKK00GC  ", catalogue::sheet_kind::Control, "RNGH", 1, 1200},
      {1, "VRXASKK00GC  ", catalogue::sheet_kind::Control, "PBAND", 3, 30},
      {1, "VRXASKK00GC  ", catalogue::sheet_kind::Control, "CTASSIGN", 1, 1},
      {2, "VRXBHKN00GC  ", catalogue::sheet_kind::Control, "CTRLMODE", 1, 2},
      {3, "VRXTI4000G   ", catalogue::sheet_kind::AnalogOutput, "AOLIMH", 2, 1000},
      {17, "VRXEMPT00G   ", catalogue::sheet_kind::Event, "DIFILT", 0, 10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    auto def = std::make_unique<catalogue::ParaDef>();
    ASSERT_EQ(cat->FindDefinition(r.kind, r.id, *def), catalogue::kTableOk);
    std::uint16_t byRules = 0;
    // def->reg is indexed by channel, so r.channel picks that channel's register of the
    // definition.
    ASSERT_TRUE(catalogue::FactoryDefault(*def, r.model, def->reg[r.channel], byRules));
    EXPECT_EQ(byRules, r.expected);
    EXPECT_EQ(sim.Read1(r.station, def->reg[r.channel]), r.expected);
  }
  EXPECT_EQ(sim.Read1(1, 41001), 1250);    // override
  EXPECT_EQ(sim.Read1(1, 31001), 0xFFE7);  // -25
}

struct ExceptionCase {
  const char* name;
  Bytes request;
  std::uint8_t code;
};

void PrintTo(const ExceptionCase& c, std::ostream* os) {
  *os << c.name;
}

class Exceptions : public ::testing::TestWithParam<ExceptionCase> {};

// Each case must produce a 5-byte exception reply: the same address, the function with its high
// bit set, the case's code, and a right CRC.
TEST_P(Exceptions, AreAnsweredWithTheirCode) {
  HandlerOptions options;
  // Reading or writing 41061 answers exception code 4, which shows where injection ranks among the
  // other checks.
  options.injectedExceptions[41061] = 4;
  Sim sim(kLine, options);
  const Bytes& request = GetParam().request;
  const Bytes reply = sim.Ask(request);
  ASSERT_EQ(reply.size(), 5u) << GetParam().name;
  EXPECT_EQ(reply[0], request[0]);
  EXPECT_EQ(reply[1], request[1] | 0x80);
  EXPECT_EQ(reply[2], GetParam().code);
  EXPECT_TRUE(CrcIsRight(reply));
}

// Function-16 bodies are written byte by byte here, so byte counts and lengths can be made to
// disagree.
Bytes WriteManyRaw(std::initializer_list<std::uint8_t> body) {
  return Rtu(body);
}

// A read quantity must be 1..125, and a read frame must not carry an extra byte. For function 16,
// 124 registers are refused, and the byte count must be twice the quantity and must fit in the
// frame. An injected code outranks the address check: 41001 with 125 registers covers 41061 and
// also runs into gaps, yet the reply carries code 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, Exceptions,
    ::testing::Values(
        ExceptionCase{"coil read", Rtu({1, 1, 0, 0, 0, 1}), kIllegalFunction},
        ExceptionCase{"function 5", Rtu({1, 5, 0, 0, 0xFF, 0}), kIllegalFunction},
        ExceptionCase{"function 0x83", Rtu({1, 0x83, 0, 0, 0, 1}), kIllegalFunction},
        ExceptionCase{"read quantity 0", test::ReadRequest(1, 3, 1000, 0), kIllegalDataValue},
        ExceptionCase{"read quantity 126", test::ReadRequest(1, 3, 1000, 126), kIllegalDataValue},
        ExceptionCase{"read frame one byte long", Rtu({1, 3, 0x03, 0xE8, 0, 1, 0}),
                      kIllegalDataValue},
        ExceptionCase{"write 124 registers", WriteManyRaw({1, 16, 0x03, 0xE8, 0, 124, 248}),
                      kIllegalDataValue},
        ExceptionCase{"byte count not 2n", WriteManyRaw({1, 16, 0x03, 0xE8, 0, 2, 2, 0, 1, 0, 2}),
                      kIllegalDataValue},
        ExceptionCase{"byte count beyond the frame",
                      WriteManyRaw({1, 16, 0x03, 0xE8, 0, 2, 4, 0, 1}), kIllegalDataValue},
        ExceptionCase{"function 16 without byte count", WriteManyRaw({1, 16, 0x03, 0xE8, 0, 1}),
                      kIllegalDataValue},
        ExceptionCase{"no row for 40999", ReadRegs(1, 40999, 1), kIllegalDataAddress},
        ExceptionCase{"run into a gap", ReadRegs(1, 41020, 20), kIllegalDataAddress},
        ExceptionCase{"injected before the address check", ReadRegs(1, 41001, 125), 4},
        ExceptionCase{"input past the image", test::ReadRequest(1, 4, 9998, 2),
                      kIllegalDataAddress},
        ExceptionCase{"holding past the image", test::ReadRequest(1, 3, 0xFFFF, 1),
                      kIllegalDataAddress},
        ExceptionCase{"loop 3 of a 2-loop module", ReadRegs(2, 43001, 1), kIllegalDataAddress},
        ExceptionCase{"firmware older than the row", ReadRegs(2, 41008, 1), kIllegalDataAddress},
        ExceptionCase{"an analog module has no SV", ReadRegs(3, 41001, 1), kIllegalDataAddress},
        ExceptionCase{"an event module has no channels", ReadRegs(17, 41020, 1),
                      kIllegalDataAddress},
        ExceptionCase{"write where no row is", test::WriteOne(1, 40999, 1), kIllegalDataAddress},
        ExceptionCase{"write past the image", test::Rtu({1, 6, 0xFF, 0xFF, 0, 1}),
                      kIllegalDataAddress},
        ExceptionCase{"injected on a read", ReadRegs(1, 41060, 3), 4},
        ExceptionCase{"injected on a write", test::WriteOne(1, 41061, 50), 4}),
    [](const ::testing::TestParamInfo<ExceptionCase>& info) {
      // Turns case names into test names by replacing each non-alphanumeric character with '_',
      // since gtest parameter names allow only letters, digits and underscores.
      std::string n;
      for (char c : std::string(info.param.name))
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

TEST(RequestHandler, ReadsWhatTheTablesHave) {
  Sim sim;
  // A control module's whole run of four channel SVs, loop 3 and 4 on the
  // 4-loop module, the same offset answers on both kinds where it exists.
  EXPECT_EQ(sim.Read(1, 41001, 8).size(), 8u);
  // Station 1 has 44001.
  EXPECT_EQ(sim.Read(1, 44001, 1).size(), 1u);
  EXPECT_EQ(sim.Read(2, 42001, 1).size(), 1u);
  // The firmware version given in the line decides whether a row exists: station 2 at 0100 refuses
  // 41008 in the exception cases.
  EXPECT_EQ(sim.Read(1, 41008, 1).size(), 1u);  // firmware 2.00 has channel init
  EXPECT_EQ(sim.Read(4, 41091, 1).size(), 1u);  // 1.10 has the output time-out
  // The download mode switch and the scan registers on every module.
  for (int station : {1, 2, 3, 17}) {
    EXPECT_EQ(sim.Read(station, 40114, 1).size(), 1u) << station;
    EXPECT_EQ(sim.Read(station, 30251, 3).size(), 3u) << station;
  }
}

TEST(RequestHandler, WritesAreEchoedAndKept) {
  Sim sim;
  const Bytes one = test::WriteOne(1, 41001, 777);
  EXPECT_EQ(sim.Ask(one), one);  // function 6 echoes the request
  EXPECT_EQ(sim.Read1(1, 41001), 777);

  const Bytes many = test::WriteMany(1, 41060, {1, 45, 120});
  const Bytes reply = sim.Ask(many);
  // Pairs with WriteOne above: the first reply is a function-6 echo, the second the function-16
  // address-and-quantity reply.
  EXPECT_EQ(reply, Rtu({1, 16, 0x04, 0x23, 0, 3}));  // 41060 = protocol address 1059
  EXPECT_EQ(sim.Read(1, 41060, 3), (std::vector<std::uint16_t>{1, 45, 120}));
  // Another station is not touched.
  EXPECT_NE(sim.Read1(2, 41061), 45);
}

// A module keeps what it echoes: a decimal point more than a sensor input
// can show stays as written, and the recalculation changes only the other
// registers (the sensor's fixed range).
TEST(RequestHandler, AWrittenRegisterKeepsTheValueTheRecalculationWouldChange) {
  Sim sim("1,VRXASKK00GC,0200,41020=9,41021=0,41022=0,41023=5000,41024=100\n");
  const Bytes one = test::WriteOne(1, 41022, 3);
  EXPECT_EQ(sim.Ask(one), one);
  EXPECT_EQ(sim.Read1(1, 41022), 3);
  // The registers next to 41022 no longer hold their overrides, so a recalculation did run but
  // left 41022 as written.
  EXPECT_NE(sim.Read(1, 41023, 2), (std::vector<std::uint16_t>{5000, 100}));

  // Function 16: every register of the request keeps its value.
  sim.Ask(test::WriteOne(1, 41022, 0));
  // Writes 41021 and 41022 together after 41022 was set back to 0; both values must survive the
  // recalculation.
  const Bytes reply = sim.Ask(test::WriteMany(1, 41021, {1, 3}));
  EXPECT_EQ(reply, Rtu({1, 16, 0x03, 0xFC, 0, 2}));  // 41021 = protocol address 1020
  EXPECT_EQ(sim.Read(1, 41021, 2), (std::vector<std::uint16_t>{1, 3}));
}

// 40999 has no row, so the block 40999..41001 is refused with an illegal data address, and 41001,
// which exists, keeps its old value: the write is all or nothing.
TEST(RequestHandler, WriteOfAWholeRunWithOneMissingRegisterChangesNothing) {
  Sim sim;
  const std::uint16_t before = sim.Read1(1, 41001);
  const Bytes reply = sim.Ask(test::WriteMany(1, 40999, {1, 2, 3}));
  ASSERT_EQ(reply.size(), 5u);
  EXPECT_EQ(reply[2], kIllegalDataAddress);
  EXPECT_EQ(sim.Read1(1, 41001), before);
}

TEST(RequestHandler, StationOneAnswersAs128InTheCommunicationClassifications) {
  const char* const comLine = "1,VRXCUKD37G,0100\n2,VRXASKK00GC,0100\n";
  for (int classification : {0, 1, 2, 3}) {
    SCOPED_TRACE(classification);
    HandlerOptions options;
    options.classification = classification;
    Sim sim(comLine, options);
    const bool com = classification >= 1;
    // BusAddressOf must agree with the loader's own BusAddress for the same classification.
    EXPECT_EQ(sim.handler->BusAddressOf(1),
              link::BusAddress(catalogue::ClassificationOf(classification), 1));
    // For classifications 1..3, station 1 answers only at 128; for 0, it answers only at 1.
    EXPECT_EQ(sim.Ask(ReadRegs(128, 30201, 4)).empty(), !com);
    EXPECT_EQ(sim.Ask(ReadRegs(1, 30201, 4)).empty(), com);
    const Bytes reply = sim.Ask(ReadRegs(com ? 128 : 1, 30201, 4));
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], com ? 128 : 1);
    EXPECT_EQ(test::Chars(ReplyValues(reply)), "VRXC");
    EXPECT_EQ(sim.Read(2, 30201, 4).size(), 4u);  // others keep their number
  }
}

TEST(RequestHandler, EthComKeepsItsVersionElsewhere) {
  HandlerOptions options;
  options.classification = 3;
  Sim sim("1,VRXCUKD37G,0102\n", options);
  // With classification 3, the version is read at 30232, and 30241 has no row.
  EXPECT_EQ(test::Chars(sim.Read(128, 30232, 4)), "0102");
  const Bytes reply = sim.Ask(ReadRegs(128, 30241, 4));
  ASSERT_EQ(reply.size(), 5u);
  EXPECT_EQ(reply[2], kIllegalDataAddress);
}

TEST(RequestHandler, ComModuleHasItsOwnTable) {
  HandlerOptions options;
  options.classification = 1;
  Sim sim("1,VRXCSKD37G,0100\n", options);
  EXPECT_EQ(sim.Read(128, 30001, 1), std::vector<std::uint16_t>{1});
  EXPECT_EQ(sim.Read(128, 40201, 1).size(), 1u);  // the scan command row of the Com table
  EXPECT_EQ(sim.Ask(ReadRegs(128, 40114, 1))[2], kIllegalDataAddress);  // no download mode on Com
}

TEST(RequestHandler, NobodyAnswersWhatNoModuleWouldAnswer) {
  HandlerOptions options;
  options.silentStations = {2};
  Sim sim(kLine, options);
  Bytes corrupt = ReadRegs(1, 41001, 1);
  // Flipping a bit of the payload without recomputing the CRC leaves a frame whose CRC no longer
  // matches.
  corrupt[3] ^= 0x01;
  struct Row {
    const char* what;
    Bytes request;
  } rows[] = {
      {"CRC wrong", corrupt},
      {"too short", Bytes{1, 3, 0}},
      {"no module at 9", ReadRegs(9, 30201, 1)},
      {"silent station", ReadRegs(2, 30201, 1)},
      {"broadcast read", ReadRegs(0, 30201, 1)},
      {"broadcast write", test::WriteOne(0, 41001, 5)},
      {"address 128 in classification 0", ReadRegs(128, 30201, 1)},
      {"longer than a Modbus frame", Bytes(300, 0x01)},
  };
  for (const Row& r : rows) {
    // Each row must give no reply but a note that says why nothing was sent.
    const Outcome o = sim.handler->HandleRtu(r.request);
    EXPECT_TRUE(o.reply.empty()) << r.what;
    EXPECT_FALSE(o.note.empty()) << r.what;
  }
}

TEST(RequestHandler, BroadcastWritesReachEveryModuleThatHasTheRegister) {
  HandlerOptions options;
  options.silentStations = {2};
  Sim sim(kLine, options);
  // Address 0 gets no reply, even for a write that succeeds.
  EXPECT_TRUE(sim.Ask(test::WriteOne(0, 41061, 77)).empty());
  EXPECT_EQ(sim.Read1(1, 41061), 77);
  EXPECT_NE(sim.Read1(4, 41020), 77);  // the analog module took nothing it lacks
  // A fresh handler without silentStations, over the same line and clock, lets station 2 be read
  // at all.
  sim.handler = std::make_unique<RequestHandler>(sim.line, HandlerOptions{}, sim.clock);
  EXPECT_NE(sim.Read1(2, 41061), 77);  // a silent module hears nothing
}

TEST(RequestHandler, ActionTriggersReturnToZeroAfterTheirTime) {
  HandlerOptions options;
  options.triggerMs = 1500;
  Sim sim(kLine, options);
  // ActionTrigger takes the action and then the channel; for station 1's table, action 1 of
  // channel 2 is 43005.
  const int trigger = sim.line.ControlRegs().ActionTrigger(1, 2);  // autotuning of loop 3
  ASSERT_EQ(trigger, 43005);
  ASSERT_TRUE(sim.line.IsActionTrigger(*sim.line.Find(1), trigger));
  // The same offset is a plain value elsewhere.
  EXPECT_FALSE(sim.line.IsActionTrigger(*sim.line.Find(3), trigger));

  sim.Ask(test::WriteOne(1, trigger, 1));
  EXPECT_EQ(sim.Read1(1, trigger), 1);
  // At 1499 ms after the write the register still reads 1; at 1500 ms it reads 0, so it clears
  // once triggerMs has fully passed.
  sim.clock.Advance(1499);
  EXPECT_EQ(sim.Read1(1, trigger), 1);
  sim.clock.Advance(1);
  EXPECT_EQ(sim.Read1(1, trigger), 0);

  // Written again, then cleared by the master before its time: stays 0.
  sim.Ask(test::WriteOne(1, trigger, 1));
  sim.Ask(test::WriteOne(1, trigger, 0));
  sim.Ask(test::WriteOne(1, trigger, 1));
  sim.clock.Advance(1000);
  // All three writes happen at the same clock time; the 1 written last is still cleared 1500 ms
  // later, and not before.
  EXPECT_EQ(sim.Read1(1, trigger), 1);
  sim.clock.Advance(500);
  EXPECT_EQ(sim.Read1(1, trigger), 0);

  // Every trigger of every channel, written in one block, ends together; an
  // ordinary parameter keeps its value.
  for (int ch = 0; ch < 4; ++ch) {
    const int first = sim.line.ControlRegs().ActionTrigger(1, ch);
    // A channel's four triggers are consecutive, so one 4-register write sets them all.
    ASSERT_EQ(sim.line.ControlRegs().ActionTrigger(4, ch), first + 3);
    sim.Ask(test::WriteMany(1, first, {1, 1, 1, 1}));
  }
  sim.Ask(test::WriteOne(1, 41061, 55));
  sim.clock.Advance(1500);
  for (int ch = 0; ch < 4; ++ch)
    EXPECT_EQ(sim.Read(1, sim.line.ControlRegs().ActionTrigger(1, ch), 4),
              (std::vector<std::uint16_t>{0, 0, 0, 0}));
  EXPECT_EQ(sim.Read1(1, 41061), 55);
}

// The 30000 ms hold counts from the last write to the module. Switching on at 0 and writing 41061
// at 20 s moves the end to 50 s, so the register still reads 1 at 40 s and reads 0 at 50 s.
TEST(RequestHandler, DownloadModeEndsAWhileAfterTheLastWrite) {
  HandlerOptions options;
  options.downloadHoldMs = 30000;
  Sim sim(kLine, options);
  sim.Ask(test::WriteOne(1, kDownloadModeRegister, 1));
  sim.clock.Advance(20000);
  sim.Ask(test::WriteOne(1, 41061, 40));  // a download goes on
  sim.clock.Advance(20000);
  EXPECT_EQ(sim.Read1(1, kDownloadModeRegister), 1);
  sim.clock.Advance(10000);
  EXPECT_EQ(sim.Read1(1, kDownloadModeRegister), 0);
}

TEST(RequestHandler, AControlModuleRecalculatesWhatDependsOnAChangedRange) {
  // Loop 1 of station 1 on a range of 0..1000 with its SV at 500.
  const std::string line =
      "1,VRXASKK00GC,0200,41024=0,41023=1000,41001=500,41025=100,42001=500\n"
      "4,VRXVM4000G,0110\n";
  HandlerOptions options;
  options.downloadHoldMs = 0;  // download mode holds until it is switched off
  Sim sim(line, options);
  // Reg takes a special register kind and a channel; on channel 0, range low is 41024 and range
  // high is 41023.
  const int rangeLow = sim.line.ControlRegs().Reg(catalogue::SpecialRegs::RangeLow, 0);
  ASSERT_EQ(rangeLow, 41024);
  ASSERT_EQ(sim.line.ControlRegs().Reg(catalogue::SpecialRegs::RangeHigh, 0), 41023);

  // 0..1000 becomes 100..1000: the SV (a value in the range) moves from 500
  // to 550, the PV bias (a span value) from 100 to 90; loop 2 stays.
  sim.Ask(test::WriteOne(1, rangeLow, 100));
  EXPECT_EQ(sim.Read1(1, rangeLow), 100);
  // The SV keeps its place in the span: 500 is halfway through 0..1000, and halfway through
  // 100..1000 is 550. The bias keeps its share of the span: 100 × 900 / 1000 = 90.
  EXPECT_EQ(sim.Read1(1, 41001), 550);
  EXPECT_EQ(sim.Read1(1, 41025), 90);
  EXPECT_EQ(sim.Read1(1, 42001), 500);

  // The same value again is no change: nothing is recalculated, so an SV
  // below the range is not pulled into it.
  sim.Ask(test::WriteOne(1, 41001, 50));
  sim.Ask(test::WriteOne(1, rangeLow, 100));
  // 50 lies below the range 100..1000, and it stays there because no change of range was seen.
  EXPECT_EQ(sim.Read1(1, 41001), 50);
  // Nor in a block that writes the range as it is.
  sim.Ask(test::WriteMany(1, 41023, {1000, 100}));
  EXPECT_EQ(sim.Read1(1, 41001), 50);

  // In download mode every value is taken as it comes.
  sim.Ask(test::WriteOne(1, kDownloadModeRegister, 1));
  sim.Ask(test::WriteOne(1, rangeLow, 0));
  EXPECT_EQ(sim.Read1(1, rangeLow), 0);
  EXPECT_EQ(sim.Read1(1, 41001), 50);
  EXPECT_EQ(sim.Read1(1, 41025), 90);
  // Switched off, the module recalculates again.
  sim.Ask(test::WriteOne(1, kDownloadModeRegister, 0));
  sim.Ask(test::WriteOne(1, rangeLow, 500));
  EXPECT_EQ(sim.Read1(1, 41001), 525);  // 50 of 0..1000 is 25 of 500..1000

  // Only the control modules recalculate: an analog module's scaling low
  // sits at the same register and leaves its input bias alone.
  ASSERT_TRUE(sim.line.Find(4)->Has(41024));
  ASSERT_TRUE(sim.line.Find(4)->Has(41025));
  sim.Ask(test::WriteOne(4, 41025, 100));
  // Moves the analog module's 41024 down by 500 from its current value, cast back to a 16-bit
  // word; 41025 must keep the 100 written just before.
  sim.Ask(test::WriteOne(4, 41024, static_cast<std::uint16_t>(sim.Read1(4, 41024) - 500)));
  EXPECT_EQ(sim.Read1(4, 41025), 100);
}

TEST(RequestHandler, TheLineScanAnswersAtAddress63) {
  HandlerOptions options;
  options.silentStations = {4};
  Sim sim(kLine, options);
  const auto& regs = sim.line.ControlRegs();
  const int scan = regs.Reg(catalogue::SpecialRegs::ScanRegister, 0);
  const int mask = regs.Reg(catalogue::SpecialRegs::ScanMaskRegister, 0);
  const int extra = regs.Reg(catalogue::SpecialRegs::ScanExtraRegister, 0);
  const std::uint16_t old = sim.Read1(kScanAddress, scan);
  // The write to the scan register at address 63 is echoed as an 8-byte function-6 reply.
  EXPECT_EQ(sim.Ask(test::WriteOne(kScanAddress, scan, 0xF864)).size(), 8u);
  // Stations 1, 2, 3 and 17 answer; 4 is silent.
  EXPECT_EQ(sim.Read(kScanAddress, mask, 2), (std::vector<std::uint16_t>{0x0007, 0x0001}));
  // With every answering station inside the two mask words, the extra register reads 0.
  EXPECT_EQ(sim.Read1(kScanAddress, extra), 0);
  sim.Ask(test::WriteOne(kScanAddress, scan, old));
  // Writing the old value back restores the scan register for later use.
  EXPECT_EQ(sim.Read1(kScanAddress, scan), old);
  // Address 63 answers only scan registers; the model-code row is refused.
  EXPECT_EQ(sim.Ask(ReadRegs(kScanAddress, 30201, 1))[2], kIllegalDataAddress);
}

// The gateway reply: 'Z', length, status, the header as sent, the embedded
// reply, a checksum that makes the sum of bytes 1.. zero.
struct GatewayReply {
  // Unwrap leaves these defaults in place when the reply is shorter than 20 bytes.
  std::uint8_t status = 0xEE;
  Bytes embedded;
};

// Checks the 0x5A start, the length field (size minus 3), the zero byte sum from index 1, and the
// embedded length in bytes 17..18 (size minus 20); it then takes byte 3 as the status and bytes 19
// up to the checksum as the embedded reply.
GatewayReply Unwrap(const Bytes& r) {
  GatewayReply g;
  EXPECT_GE(r.size(), 20u);
  if (r.size() < 20) return g;
  EXPECT_EQ(r[0], 0x5A);
  EXPECT_EQ(static_cast<std::size_t>(r[1] | (r[2] << 8)), r.size() - 3);
  unsigned sum = 0;
  for (std::size_t i = 1; i < r.size(); ++i) sum += r[i];
  EXPECT_EQ(sum & 0xFF, 0u);
  const std::size_t m = r[17] | (r[18] << 8);
  EXPECT_EQ(m, r.size() - 20);
  g.status = r[3];
  g.embedded.assign(r.begin() + 19, r.end() - 1);
  return g;
}

TEST(RequestHandler, GatewayFramesCarryTheExchange) {
  HandlerOptions options;
  options.classification = 1;  // no 128 inside gateway frames
  options.silentStations = {2};
  Sim sim("1,VRXCSKD37G,0100\n2,VRXASKK00GC,0100\n3,VRXASKK00GC,0100,41001=321,41002=1\n", options);

  const Bytes read = test::GatewayFrame(3, ReadRegs(3, 41001, 2));
  ASSERT_EQ(read.size(), 28u);  // N = 8: the frame is N + 20 bytes
  const Bytes reply = sim.handler->HandleGateway(read).reply;
  GatewayReply g = Unwrap(reply);
  EXPECT_EQ(g.status, kGatewayStatusOk);
  EXPECT_EQ(ReplyValues(g.embedded), (std::vector<std::uint16_t>{321, 1}));
  EXPECT_TRUE(
      std::equal(read.begin() + 4, read.begin() + 17, reply.begin() + 4));  // header as sent

  g = Unwrap(sim.handler->HandleGateway(test::GatewayFrame(1, ReadRegs(1, 30201, 4))).reply);
  EXPECT_EQ(g.status, kGatewayStatusOk);
  EXPECT_EQ(test::Chars(ReplyValues(g.embedded)), "VRXC");

  // 20 registers in one write (the Com module's read area): no split at 16
  // in this mode.
  std::vector<std::uint16_t> twenty(20, 9);
  g = Unwrap(
      sim.handler->HandleGateway(test::GatewayFrame(1, test::WriteMany(1, 41001, twenty))).reply);
  EXPECT_EQ(g.status, kGatewayStatusOk);
  // The reply to the 20-register write gives start address 1000 (0x03E8) and quantity 20.
  EXPECT_EQ(g.embedded, Rtu({1, 16, 0x03, 0xE8, 0, 20}));
  // Its word 5 is a plain value, not a command that clears itself.
  sim.clock.Advance(100000);
  g = Unwrap(sim.handler->HandleGateway(test::GatewayFrame(1, ReadRegs(1, 41005, 1))).reply);
  EXPECT_EQ(ReplyValues(g.embedded), std::vector<std::uint16_t>{9});

  g = Unwrap(sim.handler->HandleGateway(test::GatewayFrame(3, ReadRegs(3, 40999, 1))).reply);
  EXPECT_EQ(g.status, kGatewayStatusOk);
  // An exception still completes the exchange: the status is OK, with the Modbus exception reply
  // embedded.
  EXPECT_EQ(g.embedded, ExceptionReply(3, 3, kIllegalDataAddress));

  for (int quiet : {2, 9}) {  // silent, absent
    g = Unwrap(
        sim.handler->HandleGateway(test::GatewayFrame(quiet, ReadRegs(quiet, 30201, 1))).reply);
    // Silent and absent stations give a gateway reply with the no-answer status and nothing
    // embedded.
    EXPECT_EQ(g.status, kGatewayStatusNoAnswer) << quiet;
    EXPECT_TRUE(g.embedded.empty());
  }
}

TEST(RequestHandler, BrokenGatewayFramesAreRefusedOrIgnored) {
  Sim sim;
  const Bytes good = test::GatewayFrame(1, ReadRegs(1, 30201, 1));

  Bytes badSum = good;
  badSum.back() ^= 0x10;
  Bytes shortLength = good;
  shortLength[1] -= 1;
  Bytes noZ = good;
  noZ[0] = 0x00;
  // A bad checksum, a length one short, a missing start byte or a frame cut at 10 bytes get no
  // reply at all.
  for (const Bytes& ignored : {badSum, shortLength, noZ, Bytes(good.begin(), good.begin() + 10)})
    EXPECT_TRUE(sim.handler->HandleGateway(ignored).reply.empty());

  // A right checksum over a header that does not fit its request.
  auto reframe = [](Bytes f) {
    unsigned sum = 0;
    for (std::size_t i = 1; i + 1 < f.size(); ++i) sum += f[i];
    f.back() = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    return f;
  };
  Bytes wrongStation = good;
  // The station byte is for station 2 while the embedded request is for station 1.
  wrongStation[5] = 2 + 15;
  Bytes wrongN = good;
  // The embedded length is 7 while the request is 8 bytes.
  wrongN[17] = 7;
  Bytes wrongMagic = good;
  // Byte 4 is changed from the value GatewayFrame writes.
  wrongMagic[4] = 0x7C;
  for (const Bytes& refused : {wrongStation, wrongN, wrongMagic})
    EXPECT_EQ(Unwrap(sim.handler->HandleGateway(reframe(refused)).reply).status,
              kGatewayStatusBadFrame);

  // The embedded Modbus frame with a wrong CRC: the module ignores it.
  Bytes inner = ReadRegs(1, 30201, 1);
  // A wrong inner CRC gives a gateway reply with the no-answer status, the same as a silent
  // module.
  inner.back() ^= 0xFF;
  EXPECT_EQ(Unwrap(sim.handler->HandleGateway(test::GatewayFrame(1, inner)).reply).status,
            kGatewayStatusNoAnswer);
}

TEST(SimLine, AnOverrideOfARegisterTheModuleLacksNamesItsLine) {
  LineDescription d;
  std::string error;
  ASSERT_TRUE(ParseLineDescription("1,VRXASKK00GC,0100\n\n17,VRXEMPT00G,0100,41001=5\n", d, error));
  SimLine line;
  EXPECT_FALSE(line.Build(d, LanguageDir(), error));
  EXPECT_NE(error.find("line 3: station 17 (VRXEMPT00G   ) has no register 41001"),
            std::string::npos)
      << error;
}

TEST(SimLine, AFolderWithoutTablesIsRefused) {
  vrx::test::TempDir dir;
  LineDescription d;
  std::string error;
  ASSERT_TRUE(ParseLineDescription("1,VRXASKK00GC,0100\n", d, error));
  SimLine line;
  EXPECT_FALSE(line.Build(d, dir.Path(), error));
  // With an empty folder, Build fails with an error naming the name string table, which cannot be
  // read.
  EXPECT_NE(error.find("NameStringTBL.csv: cannot be read"), std::string::npos) << error;
}

TEST(SimLine, JapaneseTablesGiveTheSameRegisters) {
  LineDescription d;
  std::string error;
  ASSERT_TRUE(ParseLineDescription(kLine, d, error));
  SimLine english, japanese;
  ASSERT_TRUE(english.Build(d, LanguageDir(), error)) << error;
  ASSERT_TRUE(japanese.Build(d, vrx::test::ShareDir() + "/file/language1", error)) << error;
  // Both language folders must give the same presence flags and values for every station, compared
  // index by index.
  for (std::size_t i = 0; i < english.Stations().size(); ++i) {
    EXPECT_EQ(english.Stations()[i].present, japanese.Stations()[i].present);
    EXPECT_EQ(english.Stations()[i].value, japanese.Stations()[i].value);
  }
}

}  // namespace
}  // namespace vrx::sim
