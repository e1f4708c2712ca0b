// Writing one value and reading the firmware version through the link.
#include "loader/catalogue/station_io.h"

#include <gtest/gtest.h>

#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link_result.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::link::test {
namespace {

// The store is built from the catalogue's version table, so cat must stay declared before store:
// members are initialised in declaration order.
struct StationIo : ContextFixture, ::testing::Test {
  std::unique_ptr<catalogue::Catalogue> cat = std::make_unique<catalogue::Catalogue>();
  std::unique_ptr<catalogue::StationStore> store =
      std::make_unique<catalogue::StationStore>(cat->versionTable);

  // Every text row from 1 to 198 reads "t" except row 115, so the "Read only" notice in the
  // input-register test can only come from text 115.
  StationIo() {
    std::string rows;
    for (int n = 1; n <= 198; ++n)
      rows += std::to_string(n) + "," + (n == 115 ? "Read only" : "t") + "\r\n";
    ctx.textTable.Parse(rows, {});
    store->stationExists[1] = 1;
    store->Record(1).SetModelCode("VRXA");
    slave.AddStation(1);
    const char* v = "0200";
    // Station 1 holds the version "0200" one ASCII character per register in 30241..30244; the
    // online write test checks its second character, '2', in the stored versionCode.
    for (int i = 0; i < 4; ++i) slave.Set(1, 30241 + i, static_cast<std::uint16_t>(v[i]));
  }
  // v starts at 0, so a value that ReadValue leaves unset reads back as 0.
  std::uint16_t Stored(int reg) {
    std::uint16_t v = 0;
    store->ReadValue(1, reg, v);
    return v;
  }
};

// onlineFlag is left unset here: WriteValue returns 0 and changes only the store, and the slave's
// register keeps the 7 set just before.
TEST_F(StationIo, OfflineWritesOnlyTheStore) {
  slave.Set(1, 40010, 7);
  EXPECT_EQ(catalogue::WriteValue(ctx, *store, 1, 40010, 42), 0);
  EXPECT_EQ(Stored(40010), 42);
  EXPECT_EQ(slave.Get(1, 40010), 7);  // no line traffic
}

TEST_F(StationIo, InputRegisterIsRefusedWithItsNotice) {
  ctx.onlineFlag = 1;
  // 31001 lies in the 3xxxx input-register range; the write is refused with -1 and one message,
  // before anything reaches the line.
  EXPECT_EQ(catalogue::WriteValue(ctx, *store, 1, 31001, 1), -1);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Read only");
}

TEST_F(StationIo, OnlineWriteGoesToTheModuleThenTheStore) {
  ctx.onlineFlag = 1;
  EXPECT_EQ(catalogue::WriteValue(ctx, *store, 1, 41001, 555), kLinkOk);
  EXPECT_EQ(slave.Get(1, 41001), 555);
  EXPECT_EQ(Stored(41001), 555);
  // The version was read once and is kept.
  EXPECT_EQ(store->Record(1).versionValid, 1);
  EXPECT_EQ(store->Record(1).versionCode[1], '2');

  // A write the module refuses leaves the store as it was.
  slave.Refuse(1, 41002);
  store->StoreValue(1, 41002, 9);
  EXPECT_EQ(catalogue::WriteValue(ctx, *store, 1, 41002, 10), kIllegalDataAddress);
  EXPECT_EQ(Stored(41002), 9);
}

TEST_F(StationIo, RegisterNeedingNewerFirmwareIsMarkedNotWritten) {
  ctx.onlineFlag = 1;
  // The table asks for "0300" while station 1 reports "0200", so the write is refused with -1,
  // nothing goes on the line and the register is marked through IsUnsupported.
  cat->versionTable.Set(41050, "0300");
  const std::uint16_t before = slave.Get(1, 41050);
  EXPECT_EQ(catalogue::WriteValue(ctx, *store, 1, 41050, 1), -1);
  EXPECT_TRUE(store->IsUnsupported(0, 41050));
  EXPECT_EQ(slave.Get(1, 41050), before);
}

TEST_F(StationIo, VersionOfASilentStationIsCleared) {
  ctx.onlineFlag = 1;
  // Station 2 was never added to the slave, so nothing answers it.
  store->Record(2).versionCode[0] = '9';  // stale, not valid
  std::uint16_t v[4] = {1, 1, 1, 1};
  EXPECT_EQ(catalogue::ReadVersion(ctx, *store, 2, v), kNoReply);
  EXPECT_EQ(store->Record(2).versionCode[0], 0);
  EXPECT_EQ(v[0], 0);
}

TEST_F(StationIo, EthComReadsItsOwnVersionRegisters) {
  ctx.onlineFlag = 1;
  store->classification = 3;
  const char* v = "0110";
  for (int i = 0; i < 4; ++i) slave.Set(1, 30232 + i, static_cast<std::uint16_t>(v[i]));
  std::uint16_t out[4];
  // Station 1 answers as 128 in the communication classifications.
  ctx.classification = 3;
  slave.AddStation(128);
  for (int i = 0; i < 4; ++i) slave.Set(128, 30232 + i, static_cast<std::uint16_t>(v[i]));
  EXPECT_EQ(catalogue::ReadVersion(ctx, *store, 1, out), kLinkOk);
  EXPECT_EQ(out[2], '1');
}

}  // namespace
}  // namespace vrx::link::test
