// The two comparisons of the sheet: the marks they leave, and the image put
// back exactly when the upload fails, is cancelled or runs out of time.
#include "loader/editing/sheet_comparison.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/setup/initial_values.h"
#include "loader/transfer/transfer_engine.h"
#include "tests/loader/delivered_tables.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/support/store_notice_log.h"

namespace vrx::editing {
namespace {

using catalogue::kMarkChanged;
using catalogue::kMarkDiffersDefault;
using catalogue::kMarkDiffersModule;
using catalogue::kMarkNone;
using catalogue::SpecialRegs;

constexpr int kModelReg = 30100;
constexpr char kCode[] = "VRXA100000000";

// Byte for byte: records, unsupported marks, stations, loop lists, and the
// sheet's rows and caches.
void ExpectSameImage(catalogue::StationStore& store, ParameterSheet& sheet,
                     const catalogue::StoreImage& before, const SheetImage& sheetBefore) {
  const catalogue::StoreImage now = store.SaveImage();
  EXPECT_EQ(std::memcmp(now.records.get(), before.records.get(), sizeof *now.records), 0);
  EXPECT_TRUE(*now.unsupported == *before.unsupported);
  EXPECT_EQ(now.stationExists, before.stationExists);
  EXPECT_EQ(now.loopLists.entries, before.loopLists.entries);
  EXPECT_EQ(now.loopLists.count, before.loopLists.count);
  const SheetImage sheetNow = sheet.SaveImage();
  EXPECT_TRUE(sheetNow.sheetValues == sheetBefore.sheetValues);
  EXPECT_TRUE(sheetNow.sheetCellState == sheetBefore.sheetCellState);
  ASSERT_EQ(sheetNow.sheetRows.size(), sheetBefore.sheetRows.size());
  for (std::size_t i = 0; i < sheetNow.sheetRows.size(); ++i)
    EXPECT_EQ(
        std::memcmp(&sheetNow.sheetRows[i], &sheetBefore.sheetRows[i], sizeof(catalogue::ParaDef)),
        0);
}

struct ModulesCompare : link::test::ContextFixture, ::testing::Test {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  ParameterSheet sheet{ctx.store, ctx.catalogue};
  SheetComparison compare{
      ComparisonSurroundings{ctx.store, ctx.catalogue, sheet, ctx.link, engine}};
  test::StoreNoticeLog notices{ctx.store};
  // Runs on the transfer thread before the slave answers a request.
  std::function<void(const link::test::Bytes&)> beforeAnswer;

  ModulesCompare() {
    std::string rows;
    for (int n = 1; n <= 250; ++n) rows += std::to_string(n) + ",T" + std::to_string(n) + "\r\n";
    ctx.textTable.Parse(rows, {});
    ctx.catalogue.specialRegs.byRow[SpecialRegs::ModelCodeRegister - SpecialRegs::kFirstRow][0] =
        kModelReg;
    // The upload reads 40010..40029 of a controller.
    for (int d = 10; d < 30; ++d) ctx.catalogue.usageMaps.holdingKind[0][d] = 55;
    line->SetResponder([this](platform::FakeLine& l, const link::test::Bytes& written) {
      if (beforeAnswer) beforeAnswer(written);
      if (auto reply = slave.Answer(written)) Deliver(l, *reply);
    });
  }
  // A module on the line (40010..40029 = 1000 + d) and the station in the PC.
  void AddModule(int station) {
    slave.AddStation(station);
    for (int k = 0; k < transfer::kModelCells; ++k)
      slave.Set(station, kModelReg + k, static_cast<std::uint16_t>(kCode[k]));
    for (int i = 0; i < 4; ++i)
      slave.Set(station, 30241 + i, static_cast<std::uint16_t>("0200"[i]));
    for (int d = 10; d < 30; ++d)
      slave.Set(station, 40000 + d, static_cast<std::uint16_t>(1000 + d));
    Define(station);
  }
  void Define(int station) {
    ctx.store.stationExists[station] = 1;
    ctx.store.Record(station).SetModelCode(kCode);
    for (int d = 10; d < 30; ++d)
      ctx.store.StoreValue(station, 40000 + d, static_cast<std::uint16_t>(1000 + d));
  }
  // Stations chosen by number.
  static std::array<int, 32> Chosen(std::initializer_list<int> stations) {
    std::array<int, 32> out{};
    for (int s : stations) out[s - 1] = 1;
    return out;
  }
  // Polls as the window's timer does, once the upload has ended.
  ComparisonResult RunToEnd() {
    while (!engine.ComparisonDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return compare.Poll();
  }
  // A sheet whose cache holds station 1's values, so that its restoring shows.
  void ShowRow() {
    catalogue::ParaDef row;
    row.Clear();
    std::snprintf(row.id, sizeof row.id, "X");
    for (int ch = 0; ch < 4; ++ch) row.reg[ch] = static_cast<std::uint16_t>(40012 + ch);
    sheet.sheetRows.assign(1, row);
    ctx.store.RebuildLoopLists();
    sheet.RefreshSheetCache();
  }
  std::uint8_t Mark(int station, int reg) const { return ctx.store.GetWriteMark(station, reg); }
  std::uint16_t Raw(int station, int reg) {
    return ctx.store.Record(station).registerImage[reg - 30000];
  }
};

TEST_F(ModulesCompare, MarksWhatDiffersAndKeepsThePcValues) {
  AddModule(1);
  AddModule(2);
  Define(3);                          // chosen, but silent on the line
  ctx.store.StoreValue(1, 40012, 5);  // differs from the module
  ctx.store.StoreValue(1, 40013, 6);  // differs, but changed on the PC
  ctx.store.SetWriteMark(1, 40013, kMarkChanged);
  ctx.store.SetWriteMark(1, 40014, kMarkDiffersModule);  // equal now
  ctx.store.SetWriteMark(1, 40500, kMarkDiffersModule);  // not read by the upload
  ctx.store.SetWriteMark(2, 40012, kMarkDiffersModule);  // station 2 is not chosen
  ctx.store.SetWriteMark(3, 40015, kMarkDiffersModule);  // station 3 does not answer
  ShowRow();
  const SheetImage sheetBefore = sheet.SaveImage();

  ASSERT_TRUE(compare.StartModules(Chosen({1, 3})));
  EXPECT_TRUE(compare.Running());
  // Until the image is back, the store holds the modules' values: every
  // command that reads or writes it is refused as busy.
  while (!engine.ComparisonDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ctx.link.words.transferBusy.load(), 0);
  EXPECT_EQ(core::BusyCheck(ctx), 1);
  const ComparisonResult r = RunToEnd();
  EXPECT_EQ(core::BusyCheck(ctx), 0);
  EXPECT_EQ(r.state, ComparisonState::Compared);
  EXPECT_EQ(r.differing, 1);
  EXPECT_EQ(r.equal, 18);

  EXPECT_EQ(Mark(1, 40012), kMarkDiffersModule);
  EXPECT_EQ(Mark(1, 40013), kMarkChanged);
  EXPECT_EQ(Mark(1, 40014), kMarkNone);
  EXPECT_EQ(Mark(1, 40500), kMarkDiffersModule);
  EXPECT_EQ(Mark(2, 40012), kMarkDiffersModule);
  EXPECT_EQ(Mark(3, 40015), kMarkDiffersModule);
  // The PC keeps its own values; the sheet its rows and caches.
  EXPECT_EQ(Raw(1, 40012), 5);
  EXPECT_EQ(Raw(1, 40013), 6);
  EXPECT_TRUE(sheet.SaveImage().sheetValues == sheetBefore.sheetValues);
  // No backup is offered: the comparison changes nothing but marks.
  for (const auto& m : user.Messages()) EXPECT_NE(m.text, "T118");
  // The image put back is told: the tree and the sheet show it again.
  EXPECT_GE(notices.stationNotices, 1);
}

TEST_F(ModulesCompare, FirmwareTooOldForARegisterMarksItUnsupported) {
  AddModule(1);
  ctx.catalogue.versionTable.Set(40020, "0300");
  ASSERT_TRUE(compare.StartModules(Chosen({1})));
  EXPECT_EQ(RunToEnd().unsupported, 1);
  EXPECT_TRUE(ctx.store.IsUnsupported(1, 40020));
  EXPECT_FALSE(ctx.store.IsUnsupported(1, 40019));
}

TEST_F(ModulesCompare, CancelledOrOutOfTimeLeavesTheImageExactly) {
  for (const bool timeOut : {false, true}) {
    SCOPED_TRACE(timeOut ? "out of time" : "cancelled");
    ctx.store.Reset();
    AddModule(1);
    ctx.store.StoreValue(1, 40012, 5);
    ctx.store.SetWriteMark(1, 40013, kMarkChanged);
    ctx.store.MarkUnsupported(1, 40600, 3);
    ShowRow();
    const catalogue::StoreImage before = ctx.store.SaveImage();
    const SheetImage sheetBefore = sheet.SaveImage();

    std::atomic<bool> reached{false};
    beforeAnswer = [&](const link::test::Bytes& w) {
      // The block read from 40010 (function 3, wire address 9): the upload
      // is under way.
      if (w.size() < 4 || w[1] != 3 || ((w[2] << 8) | w[3]) != 9) return;
      reached = true;
      if (!timeOut) {
        ctx.link.words.cancelRequest = 1;  // Esc
        return;
      }
      // Hangs until the comparison gives up on it.
      for (int i = 0; i < 10000 && ctx.link.words.cancelRequest.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    compare.maxPolls = timeOut ? 1 : SheetComparison::kMaxPolls;
    ASSERT_TRUE(compare.StartModules(Chosen({1})));
    while (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const ComparisonResult r = timeOut ? compare.Poll() : RunToEnd();
    EXPECT_EQ(r.state, ComparisonState::Restored);
    EXPECT_EQ(ctx.link.words.comparisonBusy.load(), 0);
    EXPECT_EQ(r.timedOut, timeOut);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(engine.TransferRunning());
    ExpectSameImage(ctx.store, sheet, before, sheetBefore);
    beforeAnswer = nullptr;
  }
}

TEST_F(ModulesCompare, NothingHappensWithoutAModelCode) {
  slave.AddStation(1);
  ctx.store.stationExists[1] = 1;  // defined, but without a model code
  EXPECT_FALSE(compare.AnyModelCode());
  EXPECT_FALSE(compare.StartModules(Chosen({1})));
  EXPECT_FALSE(compare.Running());
  EXPECT_EQ(compare.Poll().state, ComparisonState::Idle);
  EXPECT_EQ(compare.CompareDefaults().state, ComparisonState::Idle);
  EXPECT_TRUE(slave.Requests().empty());
}

TEST_F(ModulesCompare, CommunicationClassificationsOfferStationOneOnly) {
  AddModule(1);
  AddModule(2);
  EXPECT_EQ(compare.StationsToOffer(), Chosen({1, 2}));
  ctx.catalogue.classification = catalogue::Classification::Com;
  EXPECT_EQ(compare.StationsToOffer(), Chosen({1}));
}

// The factory defaults, from the delivered tables.
struct DefaultsCompare : link::test::ContextFixture, ::testing::Test {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  ParameterSheet sheet{ctx.store, ctx.catalogue};
  SheetComparison compare{
      ComparisonSurroundings{ctx.store, ctx.catalogue, sheet, ctx.link, engine}};
  test::StoreNoticeLog notices{ctx.store};

  void SetUp() override {
    ASSERT_TRUE(vrx::test::LoadDeliveredTables(ctx.textTable, ctx.catalogue));
    setup::StationCodes codes;
    codes[1] = "VRXASKK00GC";
    codes[3] = "VRXVM4000G";
    codes[17] = "VRXEMPT00G";
    ASSERT_TRUE(setup::FillInitialValues(ctx.store, ctx.catalogue, 1, &codes));
  }
  int RegOf(int kind, const char* id, int channel = 0) {
    catalogue::ParaDef row;
    EXPECT_EQ(ctx.catalogue.FindDefinition(kind, id, row), catalogue::kTableOk) << id;
    return row.reg[channel];
  }
};

TEST_F(DefaultsCompare, MarksWhatDiffersFromTheFactoryDefaultsGreen) {
  namespace kind = catalogue::sheet_kind;
  const int sv = RegOf(kind::Control, "SV");
  const int unit = RegOf(kind::Control, "UNIT", 1);
  const int output = RegOf(kind::Analog, "AOTYP");  // a row of analog modules only
  std::uint16_t v = 0;
  ctx.store.ReadValue(1, unit, v);
  ctx.store.StoreValue(1, unit, static_cast<std::uint16_t>(v ^ 1));
  ctx.store.SetWriteMark(1, unit, kMarkChanged);  // changed on the PC: stays red
  ctx.store.ReadValue(1, sv, v);
  ctx.store.StoreValue(1, sv, static_cast<std::uint16_t>(v + 10));
  ctx.store.StoreValue(3, output, 3);
  ctx.store.SetWriteMark(1, sv + 1, kMarkDiffersModule);  // equal to its default
  const catalogue::StoreImage before = ctx.store.SaveImage();

  const ComparisonResult r = compare.CompareDefaults();
  EXPECT_EQ(r.state, ComparisonState::Compared);
  EXPECT_EQ(ctx.store.GetWriteMark(1, sv), kMarkDiffersDefault);
  EXPECT_EQ(ctx.store.GetWriteMark(1, unit), kMarkChanged);
  EXPECT_EQ(ctx.store.GetWriteMark(3, output), kMarkDiffersDefault);
  EXPECT_EQ(ctx.store.GetWriteMark(1, sv + 1), kMarkNone);
  EXPECT_EQ(r.differing, 2);
  // Only marks changed.
  for (int s = 1; s <= catalogue::kStations; ++s)
    EXPECT_EQ(std::memcmp(ctx.store.Record(s).registerImage, (*before.records)[s].registerImage,
                          sizeof ctx.store.Record(s).registerImage),
              0)
        << s;
  EXPECT_EQ(ctx.store.Record(1).registerImage[sv - 30000], v + 10);
}

}  // namespace
}  // namespace vrx::editing
