// Upload and download through vrx-sim on a real pty, in normal and in
// gateway mode: the store ends up with what the modules hold, what is
// downloaded is what the modules then hold, and a parameter file saved from
// one plant restores it on another.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/transfer_engine.h"
#include "tests/loader/transfer/sim_plant.h"

namespace vrx::transfer {
namespace {

using catalogue::kFirstHoldingRegister;
using catalogue::kHoldingCount;
using test::DemoLine;
using test::FullLine;
using test::Plant;

class TransferWithSim : public ::testing::TestWithParam<bool> {
 protected:
  // Starts vrx-sim on a line and defines its stations in the store.
  void Start(const std::string& lineFile) {
    plant = std::make_unique<Plant>(GetParam(), lineFile);
    ASSERT_TRUE(plant->ready) << plant->tty;
    plant->Define();
  }
  // Starts vrx-sim on the full line and defines its 32 stations in the store.
  void StartFullLine() {
    Start(FullLine());
    ASSERT_EQ(plant->line.size(), 32u);
  }
  // Fails for every message but the backup question that opens an upload.
  void ExpectOnlyBackupQuestions() {
    for (const auto& m : plant->Reported()) ADD_FAILURE() << "message: " << m.text;
  }

  std::unique_ptr<Plant> plant;
};

TEST_P(TransferWithSim, UploadThenDownloadRoundTrips) {
  Start(DemoLine());
  auto& ctx = plant->ctx;
  auto& user = plant->user;

  EXPECT_EQ(plant->Transfer(TransferMode::Upload), 0);
  // The only question is the backup offer (answered No by the script).
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, ctx.GetText(118));
  // The demo line's overrides and the modules' identity arrived in the store.
  EXPECT_EQ(plant->Stored(1, 41001), 1250);
  EXPECT_EQ(plant->Stored(1, 42001), 800);
  EXPECT_EQ(plant->Stored(2, 41001), 600);
  EXPECT_EQ(static_cast<char>(ctx.store.Record(1).versionCode[1]), '2');
  EXPECT_EQ(ctx.store.GetWriteMark(1, 41001), catalogue::kMarkNone);
  // The two-loop controller is asked only for what it has: the heater
  // current of its third input comes up (in a run with loop values of its
  // absent loop 3 it was refused with them), loop 3 itself is marked unread.
  EXPECT_FALSE(plant->Failed(2, 33005));
  EXPECT_EQ(plant->Stored(2, 33005), plant->OnModule(2, 33005));
  EXPECT_TRUE(plant->Failed(2, 33001));
  EXPECT_TRUE(plant->Failed(2, 43001));

  // Change two values in the store and download everything.
  ctx.store.StoreValueMarked(1, 41001, 1300);
  ctx.store.StoreValueMarked(18, 40301, 2);
  const std::size_t before = user.Messages().size();
  EXPECT_EQ(plant->Transfer(TransferMode::Download), 0);
  for (std::size_t i = before; i < user.Messages().size(); ++i)
    ADD_FAILURE() << "message: " << user.Messages()[i].text;
  EXPECT_EQ(plant->OnModule(1, 41001), 1300);
  EXPECT_EQ(plant->OnModule(18, 40301), 2);
  EXPECT_EQ(plant->OnModule(2, 41001), 600);  // unchanged values went down as they were
  // A download leaves the marks.
  EXPECT_EQ(ctx.store.GetWriteMark(1, 41001), catalogue::kMarkChanged);
}

TEST_P(TransferWithSim, FullLineRoundTrips) {
  StartFullLine();
  const auto& stations = plant->line;
  auto& ctx = plant->ctx;
  auto& store = ctx.store;
  // Marks left from editing are cleared by an upload, on every station.
  for (const auto& s : stations) store.SetWriteMark(s.station, 40301);

  EXPECT_EQ(plant->Transfer(TransferMode::Upload), 0);
  ExpectOnlyBackupQuestions();
  for (const auto& s : stations) {
    SCOPED_TRACE("station " + std::to_string(s.station));
    EXPECT_EQ(ctx.link.words.transferSelection[s.station - 1].load(), 1);  // nobody was left out
    EXPECT_EQ(store.Record(s.station).ModelCode(), s.code);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(store.Record(s.station).versionCode[k], static_cast<unsigned char>(s.version[k]));
    for (const auto& [reg, value] : s.overrides)
      EXPECT_EQ(plant->Stored(s.station, reg), static_cast<std::uint16_t>(value)) << reg;
    for (int d = 0; d < kHoldingCount; ++d)
      if (store.GetWriteMark(s.station, kFirstHoldingRegister + d) != catalogue::kMarkNone) {
        ADD_FAILURE() << "write mark left on " << kFirstHoldingRegister + d;
        break;
      }
  }
  EXPECT_EQ(ctx.link.words.transferError.lastError.load(), 0);

  // Changes on control, analog and event stations go down with the rest.
  const struct {
    int station, reg;
    std::uint16_t value;
  } changes[] = {
      {1, 41001, 1400}, {8, 42001, 650}, {13, 41020, 123}, {19, 40301, 0}, {32, 40301, 3}};
  for (const auto& c : changes) {
    ASSERT_NE(plant->Stored(c.station, c.reg), c.value) << c.station << "/" << c.reg;
    store.StoreValueMarked(c.station, c.reg, c.value);
  }
  const std::size_t before = plant->user.Messages().size();
  EXPECT_EQ(plant->Transfer(TransferMode::Download), 0);
  for (std::size_t i = before; i < plant->user.Messages().size(); ++i)
    ADD_FAILURE() << "message: " << plant->user.Messages()[i].text;
  EXPECT_EQ(ctx.link.words.transferError.lastError.load(), 0);
  for (const auto& c : changes)
    EXPECT_EQ(plant->OnModule(c.station, c.reg), c.value) << c.station << "/" << c.reg;
  // Values nobody changed went down as they were.
  EXPECT_EQ(plant->OnModule(2, 41001), 1300);
  EXPECT_EQ(plant->OnModule(3, 41001), 900);
  EXPECT_EQ(plant->OnModule(20, 40301), plant->Stored(20, 40301));
}

// Upload, save the parameter file, load it into a fresh store and download it
// to a fresh plant: the fresh plant then holds what the first one held.
TEST_P(TransferWithSim, ParameterFileRestoresThePlant) {
  StartFullLine();
  const auto& stations = plant->line;
  auto& first = *plant;
  // The first plant is made different from a fresh one before it is saved.
  ASSERT_EQ(first.Transfer(TransferMode::Upload), 0);
  const struct {
    int station, reg;
    std::uint16_t value;
  } edits[] = {{1, 41001, 1111}, {4, 41001, 222}, {12, 42001, 333},
               {14, 42020, 55},  {17, 40301, 1},  {26, 40301, 3}};
  for (const auto& e : edits) first.ctx.store.StoreValueMarked(e.station, e.reg, e.value);
  ASSERT_EQ(first.Transfer(TransferMode::Download), 0);
  ASSERT_EQ(first.Transfer(TransferMode::Upload), 0);
  for (const auto& e : edits) ASSERT_EQ(first.Stored(e.station, e.reg), e.value);
  const std::string path = first.dir / "plant.dat";
  ASSERT_EQ(WriteParameterFile(first.ctx.store, path).result, kParameterFileSize);

  Plant fresh(GetParam(), FullLine());
  ASSERT_TRUE(fresh.ready) << fresh.tty;
  // What the fresh plant holds before the file goes down, to see that the
  // download changed it.
  fresh.Define();
  ASSERT_EQ(fresh.Transfer(TransferMode::Upload), 0);
  auto factory = std::make_unique<std::array<catalogue::StationRecord, catalogue::kStations + 1>>(
      fresh.ctx.store.Records());

  // A fresh store: nothing but what the file holds.
  ASSERT_EQ(LoadParameterFile(fresh.ctx.store, path).result, kParameterFileSize);
  fresh.SelectAll();
  const std::size_t before = fresh.user.Messages().size();
  EXPECT_EQ(fresh.Transfer(TransferMode::Download), 0);
  for (std::size_t i = before; i < fresh.user.Messages().size(); ++i)
    ADD_FAILURE() << "message: " << fresh.user.Messages()[i].text;
  EXPECT_EQ(fresh.Transfer(TransferMode::Upload), 0);

  auto& saved = first.ctx.store;
  auto& restored = fresh.ctx.store;
  for (const auto& s : stations) {
    SCOPED_TRACE("station " + std::to_string(s.station));
    int compared = 0;
    for (int reg = kFirstHoldingRegister; reg < kFirstHoldingRegister + kHoldingCount; ++reg) {
      if (!fresh.Used(s.station, reg)) continue;
      const bool savedOk = !saved.IsUnsupported(s.station, reg);
      EXPECT_EQ(restored.IsUnsupported(s.station, reg), !savedOk) << reg;
      if (!savedOk) continue;
      ++compared;
      EXPECT_EQ(fresh.Stored(s.station, reg), first.Stored(s.station, reg)) << reg;
    }
    EXPECT_GT(compared, 0);
  }
  // The edits reached the fresh plant through the file alone.
  for (const auto& e : edits) {
    EXPECT_NE((*factory)[e.station].registerImage[e.reg - catalogue::kFirstInputRegister], e.value);
    EXPECT_EQ(fresh.OnModule(e.station, e.reg), e.value) << e.station << "/" << e.reg;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TransferWithSim, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gateway" : "Normal"; });

}  // namespace
}  // namespace vrx::transfer
