// A line that goes away in the middle of a transfer (vrx-sim closes its
// terminal after a number of replies): the transfer ends with an error
// instead of trying every run against a dead port, the user is told which
// stations were left undone and why, and the store keeps what was read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/file_map.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/link/link_result.h"
#include "loader/shell/loader_context.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/scripted_user_port.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::transfer {
namespace {

const std::pair<int, const char*> kDemo[] = {
    {1, "VRXASKK00GC  "}, {2, "VRXBHKN00GC  "}, {3, "VRXVM4000G   "}, {4, "VRXNU4100G   "},
    {5, "VRXTI4000G   "}, {17, "VRXEMPT00G   "}, {18, "VRXEIPT00G   "}};

// A demo line that hangs up after `replies` replies (0: never).
std::unique_ptr<test::ChildProcess> StartSim(long replies, std::string& path) {
  std::vector<std::string> args;
  if (replies > 0) args = {"--disconnect-after", std::to_string(replies)};
  auto sim = std::make_unique<test::ChildProcess>(test::ProductBinary("vrx-sim"), args);
  path = sim->ReadLine();
  return sim;
}

struct LineLost : ::testing::Test {
  void SetUp() override {
    ::mkdir((dir / "run").c_str(), 0700);
    ::mkdir((dir / "DATA").c_str(), 0755);
    ctx.paths.workDir = dir.Path();
    ctx.paths.runtimeDir = dir / "run";
    ctx.port = &user;
    ctx.onlineFlag = 1;
    const std::string lang = test::ShareDir() + "/file/language2";
    catalogue::MappedFile table, add;
    ASSERT_EQ(catalogue::MapFileReadOnly(lang + "/NameStringTBL.csv", table), 0);
    catalogue::MapFileReadOnly(lang + "/AddContList.csv", add);
    ctx.textTable.Parse(std::string(table.View()), add.View());
    ctx.catalogue = std::make_unique<catalogue::Catalogue>();
    ctx.catalogue->SetLanguageDir(lang);
    ASSERT_EQ(ctx.catalogue->LoadForClassification(0, ctx.textTable), catalogue::kTableOk);
    ctx.store = std::make_unique<catalogue::StationStore>(ctx.catalogue->versionTable);
    for (const auto& [station, code] : kDemo) {
      ctx.store->stationExists[station] = 1;
      ctx.store->Record(station).SetModelCode(code);
      ctx.link.transferSelection[station - 1] = 1;
    }
    ASSERT_EQ(link::OpenComHandle(ctx), 0);
  }
  // The messages after the backup question.
  std::vector<std::string> Told() const {
    std::vector<std::string> out;
    for (const auto& m : user.Messages())
      if (m.text != ctx.GetText(118)) out.push_back(m.text);
    return out;
  }
  // The first holding register of the station that the upload has read.
  int FirstRead(int station) const {
    for (int reg = 40000; reg < 50000; ++reg)
      if (ctx.catalogue->usageMaps.holdingKind[0][reg - 40000] != 0 &&
          !ctx.store->IsUnsupported(station - 1, reg))
        return reg;
    return 0;
  }

  test::TempDir dir;
  platform::ScriptedUserPort user;
  shell::LoaderContext ctx;
};

TEST_F(LineLost, MidUploadEndsWithAnErrorAndKeepsWhatWasRead) {
  // 7 model checks of two reads, 7 identity reads, then station 1's blocks.
  std::string path;
  auto sim = StartSim(40, path);
  ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
  ctx.portOverride = path;
  TransferEngine engine(ctx);
  engine.StartTransfer(kModeUpload);
  EXPECT_NE(engine.WaitTransfer(), 0);

  const auto told = Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind(ctx.GetText(194) + "\nST= 1, 2, 3, 4, 5\nST=17,18\n", 0), 0u) << told[0];
  EXPECT_NE(told[0].find(path), std::string::npos) << "names the port: " << told[0];
  EXPECT_NE(ctx.link.transferError.lastError.load(), 0);
  EXPECT_NE(TransferStatusText(ctx).find(ctx.GetText(121)), std::string::npos);
  EXPECT_FALSE(ctx.link.portHandle);

  // Station 1 got some way: what it read is the module's, the rest is marked.
  const int first = FirstRead(1);
  ASSERT_NE(first, 0);
  EXPECT_EQ(FirstRead(2), 0);
  std::string fresh;
  auto again = StartSim(0, fresh);
  ctx.portOverride = fresh;
  std::uint16_t onModule = 0, stored = 0;
  ASSERT_EQ(link::ReadOneRegister(ctx, 1, first, onModule), link::kLinkOk);
  ctx.store->ReadValue(1, first, stored);
  EXPECT_EQ(stored, onModule);
}

TEST_F(LineLost, MidDownloadListsTheStationsLeftUndone) {
  for (auto& [station, code] : kDemo) ctx.store->StoreValueMarked(station, 40301, 1);
  // The model checks, the preparation writes (one per station, 48 per
  // control station), then a part of the block writes.
  std::string path;
  auto sim = StartSim(130, path);
  ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
  ctx.portOverride = path;
  TransferEngine engine(ctx);
  engine.StartTransfer(kModeDownload);
  EXPECT_NE(engine.WaitTransfer(), 0);

  const auto told = Told();
  ASSERT_EQ(told.size(), 1u);
  // At least the event stations were never reached.
  EXPECT_EQ(told[0].rfind(ctx.GetText(194) + "\nST=", 0), 0u) << told[0];
  EXPECT_NE(told[0].find("\nST=17,18\n"), std::string::npos) << told[0];
  EXPECT_NE(ctx.link.transferError.lastError.load(), 0);
  // A download keeps the marks of what the user changed.
  EXPECT_EQ(ctx.store->GetWriteMark(16, 40301), catalogue::kMarkChanged);
}

}  // namespace
}  // namespace vrx::transfer
