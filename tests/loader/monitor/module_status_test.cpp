// The module status poll on the in-memory line: which bars the screen gets
// and in which order, their pictures and labels, and the words the poll
// leaves behind.
#include "loader/monitor/module_status.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::monitor {
namespace {

using catalogue::Classification;
using catalogue::SpecialRegs;

// Register numbers the fixture places in the special-register table; Module writes model-code and
// status characters from these addresses on.
constexpr int kModelReg = 30201;
constexpr int kStatusReg = 30221;

// Not a Test itself, so the table test can build a new plant for each case; defined is indexed by
// station number.
struct PollPlant : link::test::ContextFixture {
  std::array<bool, 33> defined{};
  std::atomic<int> busySeen{0};
  std::atomic<int> requestsSeen{0};

  PollPlant() {
    auto& sp = ctx.catalogue.specialRegs;
    sp.byRow[SpecialRegs::ModelCodeRegister - SpecialRegs::kFirstRow][0] = kModelReg;
    sp.byRow[SpecialRegs::StatusRegister - SpecialRegs::kFirstRow][0] = kStatusReg;
    std::string table;
    for (int n = 1; n <= 198; ++n)
      table += std::to_string(n) + "," + (n == 100 ? "Port!" : "t") + "\r\n";
    ctx.textTable.Parse(table, {});
    // Every request is looked at while it is on the line: TransferBusy must
    // be set then.
    line->SetResponder([this](platform::FakeLine& l, const link::test::Bytes& written) {
      ++requestsSeen;
      if (ctx.link.words.transferBusy.load() == 1) ++busySeen;
      if (auto reply = slave.Answer(written)) Deliver(l, *reply);
    });
  }
  // A module at a bus address with its model code and status characters.
  void Module(int address, const std::string& code, const std::string& status = "RAAAANN") {
    slave.AddStation(address);
    for (int i = 0; i < kModelCodeCells; ++i)
      slave.Set(address, kModelReg + i,
                i < static_cast<int>(code.size()) ? static_cast<unsigned char>(code[i]) : ' ');
    for (int i = 0; i < kStatusRegisterCount; ++i)
      slave.Set(address, kStatusReg + i,
                i < static_cast<int>(status.size()) ? static_cast<unsigned char>(status[i]) : 0);
    for (int i = 0; i < 4; ++i) slave.Set(address, 30241 + i, '1');
  }
  ModuleStatus PollNow() { return PollModules(ctx.link, ctx.store, ctx.catalogue, defined); }
  static std::vector<int> Addresses(const ModuleStatus& s) {
    std::vector<int> out;
    // Bars yields slot indices into modules; this maps them to the addresses shown, in bar order.
    for (int slot : s.Bars()) out.push_back(s.modules[static_cast<std::size_t>(slot)].address);
    return out;
  }
};

struct Poll : PollPlant, ::testing::Test {};

TEST(StatusPictures, KindLetterChoosesThePicture) {
  const std::pair<char, int> cases[] = {{'A', 0}, {'E', 1}, {'B', 2},  {'V', 3},
                                        {'C', 4}, {'P', 5}, {'N', 6},  {'T', 7},
                                        {'X', 8}, {'a', 8}, {'\0', 8}, {' ', 8}};
  for (const auto& [kind, picture] : cases) EXPECT_EQ(PictureOfKind(kind), picture) << kind;
  EXPECT_STREQ(StatusPictureFiles()[8], "BMP/BMP-InfERRkk.bmp");
  // Index 9 names a file even though no kind letter maps to it.
  EXPECT_STREQ(StatusPictureFiles()[9], "BMP/BMP-InfPROFI.bmp");
}

TEST(StatusLabels, ModelCodeAndStatusCharacters) {
  ModuleSlot slot;
  const std::string code = "VRXASKK00GC  ";
  for (int i = 0; i < kModelCodeCells; ++i) slot.modelCode[i] = static_cast<unsigned char>(code[i]);
  const std::string status = "RAA--NNxyz";
  for (int i = 0; i < kStatusRegisterCount; ++i)
    slot.status[i] = static_cast<std::uint16_t>(0x4100 | static_cast<unsigned char>(status[i]));
  // Characters 5..8, 9..13; the low bytes of status registers 1..7 only.
  EXPECT_EQ(StatusLabel(slot), "SKK0\n -0GC  \nRAA--NN");
  EXPECT_EQ(ModelCodeText(slot), "VRXASKK00GC");
  // Cleared cells (a module that did not answer) give no characters.
  EXPECT_EQ(StatusLabel(ModuleSlot{}), "\n -\n");
  // Trailing spaces are trimmed, and the control byte 0x07 is shown as '?' below.
  EXPECT_EQ(ModelCodeText(ModuleSlot{}), "");
  slot.modelCode[2] = 0x07;
  EXPECT_EQ(ModelCodeText(slot), "VR?ASKK00GC");
}

TEST(StatusLayout, BarPositionsFillRowOneThenRowTwo) {
  // Bars 0..16 fill row 0 and bars 17..33 fill row 1, 17 per row.
  EXPECT_EQ(PositionOfBar(0).row, 0);
  EXPECT_EQ(PositionOfBar(16).column, 16);
  EXPECT_EQ(PositionOfBar(17).row, 1);
  EXPECT_EQ(PositionOfBar(17).column, 0);
  EXPECT_EQ(PositionOfBar(33).column, 16);
}

TEST_F(Poll, DefinedStationsInOrderOneRow) {
  Module(1, "VRXASKK00GC");
  Module(2, "VRXBHKN00GC");
  Module(17, "VRXEMPT00G", "R----NN");
  // modules is indexed by station minus one: station 17 is modules[16], whose fourth code letter
  // 'E' gives picture 1, as 'A' gives 0 and 'B' gives 2.
  Module(5, "VRXVM4000G");  // answers, but is not defined: not asked
  defined[1] = defined[2] = defined[17] = true;
  const ModuleStatus s = PollNow();
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(Addresses(s), (std::vector<int>{1, 2, 17}));
  EXPECT_EQ(s.Rows(), 1);
  EXPECT_EQ(s.modules[0].picture, 0);
  EXPECT_EQ(s.modules[1].picture, 2);
  EXPECT_EQ(s.modules[16].picture, 1);
  // "VRXEMPT00G" padded with spaces gives "MPT0" and "0G   ".
  EXPECT_EQ(StatusLabel(s.modules[16]), "MPT0\n -0G   \nR----NN");
  // The poll held TransferBusy for every request and left the words idle.
  EXPECT_GT(requestsSeen.load(), 0);
  EXPECT_EQ(busySeen.load(), requestsSeen.load());
  EXPECT_EQ(ctx.link.words.transferBusy.load(), 0);
  for (const auto& r : slave.Requests()) EXPECT_NE(r.address, 5);
}

TEST_F(Poll, SilentDefinedStationGetsTheErrorPicture) {
  Module(1, "VRXASKK00GC");
  // Station 3 is defined but never added to the slave, so it stays silent.
  defined[1] = defined[3] = true;
  // The poll is expected to reset the error and transfer state given here, even though it started
  // with them set.
  ctx.link.words.transferError.lastError = 20;
  ctx.link.words.transferState = link::TransferState::Uploading;
  const ModuleStatus s = PollNow();
  EXPECT_EQ(Addresses(s), (std::vector<int>{1, 3}));
  EXPECT_EQ(s.modules[2].picture, kErrorPicture);
  EXPECT_FALSE(s.modules[2].answered);
  EXPECT_EQ(StatusLabel(s.modules[2]), "\n -\n");
  EXPECT_TRUE(s.modules[0].answered);
  EXPECT_EQ(ctx.link.words.transferError.lastError.load(), 0);
  EXPECT_EQ(ctx.link.words.transferState.load(), link::TransferState::Idle);
}

TEST_F(Poll, UnknownKindAndFailedStatusReadGiveTheErrorPicture) {
  Module(1, "VRXQSKK00GC");  // no such kind
  Module(2, "VRXASKK00GC");
  // The model code is read, but the status read of station 2 gets exception 2.
  slave.Refuse(2, kStatusReg);
  defined[1] = defined[2] = true;
  const ModuleStatus s = PollNow();
  // An unknown kind letter shows the error picture while the module still counts as answered.
  EXPECT_EQ(s.modules[0].picture, kErrorPicture);
  EXPECT_TRUE(s.modules[0].answered);
  EXPECT_EQ(s.modules[1].picture, kErrorPicture);
  EXPECT_FALSE(s.modules[1].answered);
  // The model code stays; the status is cleared.
  EXPECT_EQ(ModelCodeText(s.modules[1]), "VRXASKK00GC");
  EXPECT_EQ(s.modules[1].status[0], 0);
}

// The extra addresses: asked in the controller system only, shown only
// when they answer, first and last in the order; 18 bars need two rows.
TEST(StatusPoll, ExtraAddressesAndTheSecondRow) {
  struct Case {
    Classification classification;
    bool at64, at128;
    int stations;
    std::vector<int> first, last;
    std::size_t bars;
    int rows;
  };
  // In the controller system, 64 comes before station 1 and 128 after the last station: 17
  // stations alone fit one row, adding 64 makes 18 bars and two rows, and 32 + 64 + 128 fill both
  // rows with 34 bars.
  const Case cases[] = {
      {Classification::ControllerSystem, false, false, 17, {1}, {17}, 17, 1},
      {Classification::ControllerSystem, true, false, 17, {64, 1}, {17}, 18, 2},
      {Classification::ControllerSystem, true, true, 32, {64, 1}, {32, 128}, 34, 2},
      {Classification::ControllerSystem, false, true, 3, {1}, {3, 128}, 4, 1},
      {Classification::Com, true, false, 3, {1}, {3}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "stations " << c.stations << " 64:" << c.at64 << " 128:" << c.at128);
    PollPlant p;
    p.ctx.catalogue.classification = c.classification;
    const bool system = c.classification == Classification::ControllerSystem;
    // In the Com classifications station 1 answers as 128 on the line.
    for (int s = 1; s <= c.stations; ++s) {
      // Outside the controller system station 1 sits at wire address 128, yet Addresses still
      // reports it as 1, as the Com case's first and last values show.
      p.Module(s == 1 && !system ? 128 : s, s > 16 ? "VRXEMPT00G" : "VRXASKK00GC");
      p.defined[s] = true;
    }
    if (c.at64) p.Module(64, "VRXPSKK00GC");
    // A 'C' module at 128 is shown last only when it answers.
    if (c.at128) p.Module(128, "VRXCSKD37G");
    const ModuleStatus s = p.PollNow();
    const std::vector<int> got = PollPlant::Addresses(s);
    ASSERT_EQ(got.size(), c.bars);
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + static_cast<long>(c.first.size())),
              c.first);
    EXPECT_EQ(std::vector<int>(got.end() - static_cast<long>(c.last.size()), got.end()), c.last);
    EXPECT_EQ(s.Rows(), c.rows);
    if (c.at64 && system) {
      // Picture 5 comes from the letter 'P' in "VRXPSKK00GC".
      EXPECT_EQ(s.modules[kSlot64].picture, 5);  // the P module
    }
    if (!system) {
      EXPECT_EQ(s.modules[kSlot64].picture, kNoBar);
      EXPECT_EQ(s.modules[kSlot128].picture, kNoBar);
      for (const auto& r : p.slave.Requests()) EXPECT_NE(r.address, 64);
    }
  }
}

TEST_F(Poll, PortThatCannotBeOpenedGivesNoBars) {
  defined[1] = true;
  Module(1, "VRXASKK00GC");
  // The open fails with EACCES, so the poll never reaches the slave.
  line->FailOpen(EACCES, platform::OpenErrorText("/dev/ttyUSB0", EACCES));
  const ModuleStatus s = PollNow();
  EXPECT_EQ(s.result, -1);
  EXPECT_TRUE(s.Bars().empty());
  ASSERT_EQ(user.Messages().size(), 1u);
  // rfind at position 0 checks that the message starts with text 100.
  EXPECT_EQ(user.Messages()[0].text.rfind("Port!", 0), 0u);
  EXPECT_EQ(ctx.link.words.transferBusy.load(), 0);
  // After the failure no port handle is kept, and TransferBusy is back to 0.
  EXPECT_FALSE(ctx.link.portHandle);
}

}  // namespace
}  // namespace vrx::monitor
