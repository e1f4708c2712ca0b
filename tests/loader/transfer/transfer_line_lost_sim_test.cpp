// A line that goes away in the middle of a transfer (vrx-sim closes its
// terminal after a number of replies): the transfer ends with an error
// instead of trying every run against a dead port, the user is told which
// stations were left undone and why, and the store keeps what was read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/link/link_result.h"
#include "loader/link/transfer_status.h"
#include "loader/transfer/transfer_engine.h"
#include "tests/loader/transfer/sim_plant.h"

namespace vrx::transfer {
namespace {

using catalogue::kFirstHoldingRegister;
using catalogue::kHoldingCount;
using test::DemoLine;
using test::Plant;

// The demo line, hanging up after `replies` replies, with its stations
// defined and selected.
struct LineLost : ::testing::Test {
  void Start(long replies) {
    plant = std::make_unique<Plant>(
        false, DemoLine(), std::vector<std::string>{"--disconnect-after", std::to_string(replies)});
    ASSERT_TRUE(plant->ready) << plant->tty;
    plant->Define();
  }
  // The messages after the backup question.
  std::vector<std::string> Told() const {
    std::vector<std::string> out;
    for (const auto& m : plant->Reported()) out.push_back(m.text);
    return out;
  }
  // The first holding register of the station that the upload has read.
  int FirstRead(int station) const {
    for (int reg = kFirstHoldingRegister; reg < kFirstHoldingRegister + kHoldingCount; ++reg)
      if (plant->Used(station, reg) && !plant->Failed(station, reg)) return reg;
    return 0;
  }

  std::unique_ptr<Plant> plant;
};

TEST_F(LineLost, MidUploadEndsWithAnErrorAndKeepsWhatWasRead) {
  // 7 model checks of two reads, 7 identity reads, then station 1's blocks.
  Start(40);
  auto& ctx = plant->ctx;
  EXPECT_NE(plant->Transfer(TransferMode::Upload), 0);

  const auto told = Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind(ctx.GetText(194) + "\nST= 1, 2, 3, 4, 5\nST=17,18\n", 0), 0u) << told[0];
  EXPECT_NE(told[0].find(plant->tty), std::string::npos) << "names the port: " << told[0];
  EXPECT_NE(ctx.link.words.transferError.lastError.load(), 0);
  EXPECT_NE(TransferStatusText(ctx.link).find(ctx.GetText(121)), std::string::npos);
  EXPECT_FALSE(ctx.link.portHandle);

  // Station 1 got some way: what it read is the module's, the rest is marked.
  const int first = FirstRead(1);
  ASSERT_NE(first, 0);
  EXPECT_EQ(FirstRead(2), 0);
  Plant fresh(false, DemoLine());
  ASSERT_TRUE(fresh.ready) << fresh.tty;
  EXPECT_EQ(plant->Stored(1, first), fresh.OnModule(1, first));
}

TEST_F(LineLost, MidDownloadListsTheStationsLeftUndone) {
  // The model checks and the preparation writes (one per station, then the
  // special registers each module at a control position has) pass; the
  // line goes while station 2's blocks are written. Station 1 is done, the
  // rest is not.
  Start(190);
  auto& ctx = plant->ctx;
  for (const auto& m : plant->line) ctx.store.StoreValueMarked(m.station, 40301, 1);
  EXPECT_NE(plant->Transfer(TransferMode::Download), 0);

  const auto told = Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind(ctx.GetText(194) + "\nST= 2, 3, 4, 5\nST=17,18\n", 0), 0u) << told[0];
  EXPECT_NE(ctx.link.words.transferError.lastError.load(), 0);
  // A download keeps the marks of what the user changed.
  EXPECT_EQ(ctx.store.GetWriteMark(17, 40301), catalogue::kMarkChanged);
}

}  // namespace
}  // namespace vrx::transfer
