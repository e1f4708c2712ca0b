// Upload and download on the fake line: model check, identity refresh,
// runs of at most 16, version cuts, alarm exclusions and marks.
#include "loader/transfer/transfer_engine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link_result.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::transfer {
namespace {

using catalogue::SpecialRegs;
using link::test::ContextFixture;
using platform::Answer;

constexpr int kModelReg = 30100;

struct TransferBase : ContextFixture {
  TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};

  TransferBase() {
    std::string rows;
    for (int n = 1; n <= 250; ++n) rows += std::to_string(n) + ",T" + std::to_string(n) + "\r\n";
    ctx.textTable.Parse(rows, {});
    SetSpecial(SpecialRegs::ModelCodeRegister, 0, kModelReg);
    // 20 consecutive holding registers and 3 input registers of kind 0.
    for (int d = 10; d < 30; ++d) ctx.catalogue.usageMaps.holdingKind[0][d] = 55;
    for (int d = 500; d < 503; ++d) ctx.catalogue.usageMaps.inputUsed[0][d] = 1;
  }
  void SetSpecial(int row, int ch, int reg) {
    ctx.catalogue.specialRegs.byRow[row - SpecialRegs::kFirstRow][ch] =
        static_cast<std::uint16_t>(reg);
  }
  void SetClassification(int c) { ctx.catalogue.classification = catalogue::ClassificationOf(c); }
  // A module on the line and the same station in the store.
  void AddModule(int station, const std::string& moduleCode, const std::string& storedCode,
                 const std::string& version = "0200") {
    const int wire =
        station == 1 && catalogue::IsCommunication(ctx.classification()) ? 128 : station;
    slave.AddStation(wire);
    for (int k = 0; k < kModelCells; ++k)
      slave.Set(wire, kModelReg + k, k < static_cast<int>(moduleCode.size()) ? moduleCode[k] : 0);
    const int vreg = ctx.classification() == catalogue::Classification::EthCom ? 30232 : 30241;
    for (int i = 0; i < 4; ++i) slave.Set(wire, vreg + i, static_cast<std::uint16_t>(version[i]));
    for (int d = 10; d < 30; ++d) slave.Set(wire, 40000 + d, static_cast<std::uint16_t>(1000 + d));
    for (int d = 500; d < 503; ++d)
      slave.Set(wire, 30000 + d, static_cast<std::uint16_t>(2000 + d));
    Define(station, storedCode);
  }
  void Define(int station, const std::string& storedCode) {
    ctx.store.stationExists[station] = 1;
    ctx.store.Record(station).SetModelCode(storedCode);
    ctx.link.words.transferSelection[station - 1] = 1;
  }
  std::uint16_t Stored(int station, int reg) {
    std::uint16_t v = 0;
    ctx.store.ReadValue(station, reg, v);
    return v;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : user.Messages()) out.push_back(m.text);
    return out;
  }
  // (first register, count) of the block requests to station `wire` at or above 30500.
  std::vector<std::pair<int, int>> Blocks(int wire, int function) const {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : slave.Requests())
      if (r.address == wire && r.function == function && r.reg >= 30500 && r.reg != 40114)
        out.emplace_back(r.reg, r.count);
    return out;
  }
};

struct Transfer : TransferBase, ::testing::Test {};

TEST_F(Transfer, UploadMovesTwentyRegistersAsSixteenAndFour) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  EXPECT_EQ(engine.TransferThread(TransferMode::Upload), link::kLinkOk);
  const std::vector<std::pair<int, int>> holding = {{40010, 16}, {40026, 4}};
  EXPECT_EQ(Blocks(1, 3), holding);
  const std::vector<std::pair<int, int>> input = {{30500, 3}};
  EXPECT_EQ(Blocks(1, 4), input);
  EXPECT_EQ(Stored(1, 40010), 1010);
  EXPECT_EQ(Stored(1, 40029), 1029);
  EXPECT_EQ(Stored(1, 30502), 2502);
  EXPECT_FALSE(ctx.store.IsUnsupported(1, 40020));
  EXPECT_TRUE(ctx.store.IsUnsupported(1, 40030));  // not in the maps: never read
  // The meter of the block transfer is the station's 20 + 3 registers, so it
  // is full when the transfer ends.
  EXPECT_EQ(engine.TransferWeight(), 23);
  // The backup question came first.
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_EQ(user.Messages()[0].text, "T118");
  EXPECT_EQ(ctx.link.words.transferBusy.load(), 0);
  EXPECT_EQ(ctx.link.words.transferState.load(), link::TransferState::Idle);
  EXPECT_FALSE(ctx.link.portHandle);
}

TEST_F(Transfer, BackupHookRunsOnlyWhenAccepted) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  int saves = 0;
  engine.saveParameterFile = [&] { return ++saves, 0; };
  user.QueueAnswer(Answer::Cancel);
  engine.TransferThread(TransferMode::Upload);
  EXPECT_EQ(saves, 0);
  user.QueueAnswer(Answer::Ok);
  engine.TransferThread(TransferMode::Upload);
  EXPECT_EQ(saves, 1);
}

struct ModelCase {
  const char* name;
  int classification;
  const char* module;
  const char* stored;
  Answer answer;
  const char* message;  // empty: none besides the backup question
  bool transferred;
};

TEST_F(Transfer, ModelCheckBranches) {
  const ModelCase cases[] = {
      {"same", 0, "VRXA100000000", "VRXA100000000", Answer::No, "", true},
      {"empty store", 0, "VRXA100000000", "", Answer::No, "T192(ST=3)", false},
      {"other kind", 0, "VRXB100000000", "VRXA100000000", Answer::No, "T111(ST=3)", false},
      {"char 5 no", 0, "VRXA200000000", "VRXA100000000", Answer::No, "T176(ST=3)\nT179", false},
      {"char 5,7 yes", 0, "VRXA201000000", "VRXA100000000", Answer::Yes,
       "T176(ST=3)\nT178(ST=3)\nT179", true},
      {"char 8 ignored", 0, "VRXA100100000", "VRXA100000000", Answer::No, "", true},
      {"event no warning", 0, "VRXE200000000", "VRXE100000000", Answer::No, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferBase t;
    t.SetClassification(c.classification);
    t.AddModule(3, c.module, c.stored);
    t.user.QueueAnswer(Answer::Cancel);  // no backup
    t.user.QueueAnswer(c.answer);
    t.engine.TransferThread(TransferMode::Upload);
    auto texts = t.Texts();
    ASSERT_GE(texts.size(), 1u);
    texts.erase(texts.begin());
    if (std::string(c.message).empty())
      EXPECT_TRUE(texts.empty());
    else
      EXPECT_EQ(texts, std::vector<std::string>{c.message});
    EXPECT_EQ(t.ctx.link.words.transferSelection[2].load() != 0, c.transferred);
    if (c.module[3] == 'A') {
      EXPECT_EQ(!t.Blocks(3, 3).empty(), c.transferred);
    }
  }
}

TEST_F(Transfer, ComClassificationChecksFiveCharactersAsStation128) {
  SetClassification(1);
  AddModule(1, "VRXCS00000000", "VRXCW00000000");
  user.QueueAnswer(Answer::Cancel);
  engine.TransferThread(TransferMode::Upload);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T118", "T111(ST=128)"}));
  EXPECT_TRUE(Blocks(128, 3).empty());
}

TEST_F(Transfer, SilentStationIsReportedWhileOthersTransfer) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  Define(2, "VRXA100000000");  // nothing answers at 2
  engine.TransferThread(TransferMode::Upload);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T118", "T114(ST=2)"}));
  EXPECT_EQ(Blocks(1, 3).size(), 2u);
  EXPECT_EQ(ctx.link.words.transferSelection[1].load(), 0);
}

TEST_F(Transfer, IdentityRefreshFailureReportsTheAnsweredStations) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  AddModule(17, "VRXE100000000", "VRXE100000000");
  Define(2, "VRXA100000000");  // silent
  ctx.link.onlineFlag = 1;
  EXPECT_EQ(engine.TransferAll(TransferMode::OnlineStart), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T114(ST=2)", "T134\nST= 1\nST=17"}));
  EXPECT_EQ(ctx.store.Record(2).modelCode[0], 0);  // failed read clears it
  EXPECT_EQ(Blocks(1, 3).size(), 2u);
}

TEST_F(Transfer, OnlineStartAssumingAllKeepsOnlyAnsweredStations) {
  for (int s = 1; s <= 32; ++s) Define(s, "VRXA100000000");
  AddModule(1, "VRXA100000000", "VRXA100000000");
  user.SetDefaultAnswer(Answer::Ok);
  engine.onlineStartMarker = 1;
  engine.assumedAllStations = true;
  EXPECT_EQ(engine.TransferThread(TransferMode::OnlineStart), 1);
  EXPECT_EQ(ctx.store.stationExists[1], 1);
  EXPECT_EQ(ctx.store.stationExists[2], 0);
  EXPECT_EQ(ctx.store.stationExists[32], 0);
  EXPECT_EQ(engine.onlineStartMarker.load(), 0);
  // The 31 silent positions were only assumed: one list of the stations
  // that answered, no box for each silent one.
  EXPECT_EQ(Texts(), std::vector<std::string>{"T134\nST= 1"});
}

// The scan registers of the delivered tables: the command on address 63,
// then the two-word station mask and the extra station it collects.
constexpr int kScanReg = 40201, kScanMaskReg = 30251, kScanExtraReg = 30253;

struct ScanLine : TransferBase {
  ScanLine(int scanReg, bool responder) {
    SetSpecial(SpecialRegs::ScanRegister, 0, scanReg);
    SetSpecial(SpecialRegs::ScanMaskRegister, 0, kScanMaskReg);
    SetSpecial(SpecialRegs::ScanExtraRegister, 0, kScanExtraReg);
    if (responder) {
      slave.AddStation(kScanStation);
      slave.Set(kScanStation, kScanReg, 5);
    }
    user.SetDefaultAnswer(Answer::Ok);
  }
  void Mask(std::uint32_t bits, int extra) {
    slave.Set(kScanStation, kScanMaskReg, static_cast<std::uint16_t>(bits & 0xFFFF));
    slave.Set(kScanStation, kScanMaskReg + 1, static_cast<std::uint16_t>(bits >> 16));
    slave.Set(kScanStation, kScanExtraReg, static_cast<std::uint16_t>(extra));
  }
  std::vector<std::pair<int, int>> ScanTraffic() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : slave.Requests())
      if (r.address == kScanStation) out.emplace_back(r.function, r.reg);
    return out;
  }
};

// With valid scan registers the online start asks address 63 which
// stations are connected, keeps only those of the defined ones (and the
// extra station), gives the command register its old value back and
// reports the stations it dropped.
TEST(TransferScan, ValidRegistersNarrowTheDefinedStations) {
  ScanLine t(kScanReg, true);
  for (int s : {1, 3, 4}) t.AddModule(s, "VRXA100000000", "VRXA100000000");
  t.Define(2, "VRXA100000000");                       // defined, not connected
  t.Mask(1u << 0 | 1u << 2 | 1u << 4 | 1u << 16, 4);  // 1, 3, 5, 17; extra 4
  t.engine.onlineStartMarker = 1;
  EXPECT_EQ(t.engine.TransferThread(TransferMode::OnlineStart), link::kLinkOk);

  const std::vector<std::pair<int, int>> scan = {
      {3, kScanReg}, {6, kScanReg}, {4, kScanMaskReg}, {4, kScanExtraReg}, {6, kScanReg}};
  EXPECT_EQ(t.ScanTraffic(), scan);
  EXPECT_EQ(t.slave.Get(kScanStation, kScanReg), 5);
  for (int s = 1; s <= 32; ++s) {
    const int defined = s == 1 || s == 3 || s == 4 ? 1 : 0;  // 5 and 17 were not defined
    EXPECT_EQ(t.ctx.store.stationExists[s], defined) << s;
  }
  EXPECT_TRUE(t.Blocks(2, 3).empty());
  EXPECT_EQ(t.Blocks(4, 3).size(), 2u);
  EXPECT_EQ(t.Texts(), std::vector<std::string>{"T124=2,"});
}

// Otherwise the scan changes nothing: a register outside 30001..49999 is
// none a module has, so nothing is sent to address 63, and without a
// responder the defined stations stay as they are. Either way the defined
// stations are the ones transferred.
TEST(TransferScan, WithoutAValidRegisterOrAResponderNothingChanges) {
  struct Case {
    int scanReg;
    bool responder;
  } cases[] = {{0, true}, {29999, true}, {50000, true}, {kScanReg, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scanReg);
    ScanLine t(c.scanReg, c.responder);
    if (c.responder) t.Mask(1u << 0, 0);  // only station 1, if anyone asked
    t.AddModule(1, "VRXA100000000", "VRXA100000000");
    t.Define(2, "VRXA100000000");
    t.ctx.link.words.transferSelection[1] = 0;  // the scan selects what is defined
    t.engine.onlineStartMarker = 1;
    EXPECT_EQ(t.engine.TransferThread(TransferMode::OnlineStart), 1);
    EXPECT_TRUE(t.ScanTraffic().empty());  // a responder that nobody asked
    EXPECT_EQ(t.ctx.store.stationExists[1], 1);
    EXPECT_EQ(t.ctx.store.stationExists[2], 1);
    EXPECT_EQ(t.Texts(), (std::vector<std::string>{"T114(ST=2)", "T134\nST= 1"}));
  }
}

TEST_F(Transfer, RegisterNeedingNewerFirmwareCutsTheRun) {
  ctx.catalogue.versionTable.Set(40015, "0300");
  AddModule(1, "VRXA100000000", "VRXA100000000", "0200");
  engine.TransferThread(TransferMode::Upload);
  const std::vector<std::pair<int, int>> holding = {{40010, 5}, {40016, 14}};
  EXPECT_EQ(Blocks(1, 3), holding);
  EXPECT_TRUE(ctx.store.IsUnsupported(1, 40015));
  EXPECT_FALSE(ctx.store.IsUnsupported(1, 40016));
}

TEST_F(Transfer, MarksClearedAfterUploadKeptAfterDownload) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  ctx.store.SetWriteMark(1, 40012);
  ctx.store.StoreValue(1, 40012, 77);
  user.SetDefaultAnswer(Answer::Cancel);
  engine.TransferThread(TransferMode::Download);
  EXPECT_EQ(ctx.store.GetWriteMark(1, 40012), catalogue::kMarkChanged);
  EXPECT_EQ(slave.Get(1, 40012), 77);
  EXPECT_EQ(slave.Get(1, 40114), 1);
  const std::vector<std::pair<int, int>> written = {{40010, 16}, {40026, 4}};
  EXPECT_EQ(Blocks(1, 16), written);
  engine.TransferThread(TransferMode::Upload);
  EXPECT_EQ(ctx.store.GetWriteMark(1, 40012), catalogue::kMarkNone);
}

TEST_F(Transfer, DownloadLeavesOutSetpointsOfAlarmTypesAbove46) {
  SetSpecial(SpecialRegs::AlarmType1 + 1, 1, 40020);
  SetSpecial(SpecialRegs::AlarmValue1 + 2, 1, 40021);
  SetSpecial(SpecialRegs::AlarmValue1 + 3, 1, 40022);
  AddModule(1, "VRXA100000000", "VRXA100000000");
  ctx.store.StoreValue(1, 40020, 47);
  ctx.store.StoreValue(1, 40021, 5);
  ctx.store.StoreValue(1, 40022, 6);
  user.SetDefaultAnswer(Answer::Cancel);
  engine.TransferThread(TransferMode::Download);
  // The preparation sends alarm type 2 of channel 1, then the block runs
  // stop before its two setpoints and resume after them.
  auto written = Blocks(1, 6);
  for (const auto& b : Blocks(1, 16)) written.push_back(b);
  const std::vector<std::pair<int, int>> expected = {{40020, 1}, {40010, 11}, {40023, 7}};
  EXPECT_EQ(written, expected);
  EXPECT_EQ(slave.Get(1, 40021), 1021);
  EXPECT_EQ(slave.Get(1, 40022), 1022);
  EXPECT_EQ(slave.Get(1, 40020), 47);
  EXPECT_FALSE(ctx.store.IsUnsupported(1, 40021));
  EXPECT_FALSE(ctx.store.IsUnsupported(1, 40022));
}

TEST_F(Transfer, CancelRequestStopsBeforeTheNextRun) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  ctx.link.onlineFlag = 1;
  ctx.link.words.cancelRequest = 1;
  EXPECT_EQ(engine.TransferStation(TransferMode::Upload, 1, RegisterSpace::Holding), -1);
  EXPECT_TRUE(Blocks(1, 3).empty());
  EXPECT_EQ(ctx.link.words.currentStation.load(), 0);
}

// A fault that hits station 1's holding registers (a failure or a lost line
// at its second run, a cancel during its first), and what the user is told
// after the transfer.
enum class Fault { Drop, Cancel, LineGone };
struct UndoneCase {
  const char* name;
  TransferMode mode;
  Fault fault;
  const char* report;  // the message after the transfer; empty: none
  int lastError;
};

const UndoneCase kUndoneCases[] = {
    // A persisting failure: the status line tells after an upload; after a
    // download the stations are listed too, as the modules hold a mix.
    {"upload, run fails", TransferMode::Upload, Fault::Drop, "", link::kNoReply},
    {"download, run fails", TransferMode::Download, Fault::Drop, "T194\nST= 1", link::kNoReply},
    // A cancelled download visits the rest without traffic: both undone.
    {"upload, cancelled", TransferMode::Upload, Fault::Cancel, "", 0},
    {"download, cancelled", TransferMode::Download, Fault::Cancel, "T194\nST= 1, 2", 0},
    // A lost line ends every transfer, and says so.
    {"upload, line gone", TransferMode::Upload, Fault::LineGone, "T194\nST= 1, 2\n",
     link::kRequestNotWritten},
    {"download, line gone", TransferMode::Download, Fault::LineGone, "T194\nST= 1, 2\n",
     link::kRequestNotWritten},
};

struct TransferUndone : TransferBase, ::testing::TestWithParam<UndoneCase> {};

TEST_P(TransferUndone, StationsLeftUndoneAreReported) {
  const UndoneCase& c = GetParam();
  {
    AddModule(1, "VRXA100000000", "VRXA100000000");
    AddModule(2, "VRXA100000000", "VRXA100000000");
    user.SetDefaultAnswer(Answer::Cancel);
    line->SetResponder([&](platform::FakeLine& l, const platform::Bytes& written) {
      auto reply = slave.Answer(written);
      const auto last = slave.Requests().back();
      if (last.address == 1 && last.reg == (c.fault == Fault::Cancel ? 40010 : 40026)) {
        if (c.fault == Fault::Drop) return;
        if (c.fault == Fault::Cancel) ctx.link.words.cancelRequest = 1;
        if (c.fault == Fault::LineGone) {
          l.FailReads(EIO);
          l.FailWrites(EIO);
          return;
        }
      }
      if (reply) l.SendFrame(*reply);
    });
    const int result = engine.TransferThread(c.mode);

    std::vector<std::string> after;  // what came after the backup question
    for (const auto& t : Texts())
      if (t != "T118") after.push_back(t);
    if (*c.report == 0) {
      EXPECT_TRUE(after.empty()) << (after.empty() ? "" : after[0]);
    } else {
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after[0].rfind(c.report, 0), 0u) << after[0];
      EXPECT_NE(result, 0);
    }
    EXPECT_EQ(ctx.link.words.transferError.lastError.load(), c.lastError);
    // Nothing after the fault reached station 2 when the line is gone or the
    // transfer was cancelled; a failed run does not stop the others.
    const bool station2Done = !Blocks(2, c.mode == TransferMode::Upload ? 3 : 16).empty();
    EXPECT_EQ(station2Done, c.fault == Fault::Drop);
    // The first run of station 1 went through and is marked so.
    EXPECT_FALSE(ctx.store.IsUnsupported(1, 40010));
    EXPECT_TRUE(ctx.store.IsUnsupported(1, 40026));
    if (c.mode == TransferMode::Upload) {
      EXPECT_EQ(Stored(1, 40025), 1025);
    }
    EXPECT_FALSE(ctx.link.portHandle);
    EXPECT_EQ(ctx.link.words.transferBusy.load(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, TransferUndone, ::testing::ValuesIn(kUndoneCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(Transfer, StartTransferRunsOnItsThread) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  engine.StartTransfer(TransferMode::Upload);
  EXPECT_EQ(engine.WaitTransfer(), link::kLinkOk);
  EXPECT_FALSE(engine.TransferRunning());
  EXPECT_EQ(Stored(1, 40029), 1029);
}

TEST_F(Transfer, ComparisonUploadSetsItsDoneFlagAndResult) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  AddModule(2, "VRXA100000000", "VRXB100000000");  // refused by the model check
  EXPECT_FALSE(engine.ComparisonDone());
  engine.StartComparisonUpload();
  while (!engine.ComparisonDone()) std::this_thread::yield();
  EXPECT_EQ(engine.ComparisonResult(), link::kLinkOk);
  EXPECT_EQ(Stored(1, 40029), 1029);
  EXPECT_EQ(Stored(2, 40029), 0);
  EXPECT_FALSE(engine.TransferRunning());
}

TEST_F(Transfer, DestroyingTheEngineStopsARunningTransfer) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  std::promise<void> firstBlock, release;
  auto released = release.get_future().share();
  bool seen = false;
  line->SetResponder([&](platform::FakeLine& l, const platform::Bytes& written) {
    auto reply = slave.Answer(written);
    if (!seen && slave.Requests().back().reg == 40010) {
      seen = true;
      firstBlock.set_value();
      released.wait();  // the window closes while this request is on the line
    }
    if (reply) l.SendFrame(*reply);
  });
  auto running = std::make_unique<TransferEngine>(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  running->StartTransfer(TransferMode::Upload);
  firstBlock.get_future().wait();
  std::thread closing([&] { running.reset(); });
  // The closing sets the cancel request (given up after 10 s: the check
  // below then fails instead of the test hanging).
  for (int i = 0; i < 10000 && ctx.link.words.cancelRequest.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  release.set_value();
  closing.join();
  // The run on the line finished; nothing after it was asked for.
  const std::vector<std::pair<int, int>> asked = {{40010, 16}};
  EXPECT_EQ(Blocks(1, 3), asked);
  EXPECT_TRUE(Blocks(1, 4).empty());
}

TEST_F(Transfer, StationRereadReadsTheHoldingRegisters) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  ctx.link.onlineFlag = 1;
  ctx.link.words.cancelRequest = 1;
  EXPECT_EQ(engine.RereadResult(1), -1);
  EXPECT_TRUE(engine.StartStationReread(1));
  engine.WaitStationReread(1);
  EXPECT_FALSE(engine.StationRereadRunning(1));
  EXPECT_EQ(engine.RereadResult(1), 0);
  EXPECT_EQ(ctx.link.words.cancelRequest.load(), 0);
  EXPECT_EQ(Stored(1, 40011), 1011);
  EXPECT_TRUE(Blocks(1, 4).empty());
}

// A re-read whose port cannot be opened stops there and tells it once, not
// once for each run of registers it has yet to read.
TEST_F(Transfer, StationRereadStopsAtAPortThatCannotBeOpened) {
  AddModule(1, "VRXA100000000", "VRXA100000000");
  for (int d = 100; d < 200; ++d) ctx.catalogue.usageMaps.holdingKind[0][d] = 55;  // more runs
  ctx.link.onlineFlag = 1;
  line->FailOpen(ENOENT, "unplugged");
  ASSERT_TRUE(engine.StartStationReread(1));
  engine.WaitStationReread(1);
  EXPECT_EQ(engine.RereadResult(1), link::kPortOpenFailed);
  EXPECT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts().front().rfind(ctx.GetText(100), 0), 0u);
}

TEST_F(Transfer, KindIndexAndStatusTexts) {
  using catalogue::Classification;
  using catalogue::KindIndexOf;
  EXPECT_EQ(KindIndexOf(Classification::ControllerSystem, 'E'), 1);
  EXPECT_EQ(KindIndexOf(Classification::ControllerSystem, 'T'), 4);
  EXPECT_EQ(KindIndexOf(Classification::ControllerSystem, 'A'), 0);
  EXPECT_EQ(KindIndexOf(Classification::ProfCom, 'E'), 0);
  struct Case {
    int online, state, running, last;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "Offline:"},
      {1, 1, 0, 0, "Online: Connect Station"},
      {1, 2, 5, 0, "Online: UpLoad  T121"},
      {1, 3, 0, 5, "Online: DownLoad "},
      {1, 0, 0, 5, "Online: T121"},
  };
  for (const auto& c : cases) {
    ctx.link.onlineFlag = c.online;
    ctx.link.words.transferState = static_cast<link::TransferState>(c.state);
    ctx.link.words.transferError.runningError = c.running;
    ctx.link.words.transferError.lastError = c.last;
    EXPECT_EQ(TransferStatusText(ctx.link), c.text);
  }
}

}  // namespace
}  // namespace vrx::transfer
