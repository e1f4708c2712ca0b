// Upload and download of the demo plant through vrx-sim on a real pty, in
// normal and in gateway mode: the store ends up with what the modules hold,
// and what is downloaded is what the modules then hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/file_map.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/shell/loader_context.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/scripted_user_port.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::transfer {
namespace {

// The demo line's stations and their model codes.
const std::pair<int, const char*> kDemo[] = {
    {1, "VRXASKK00GC  "}, {2, "VRXBHKN00GC  "}, {3, "VRXVM4000G   "}, {4, "VRXNU4100G   "},
    {5, "VRXTI4000G   "}, {17, "VRXEMPT00G   "}, {18, "VRXEIPT00G   "}};

class TransferWithSim : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const bool gateway = GetParam();
    std::vector<std::string> args;
    if (gateway) args.push_back("--gateway");
    sim = std::make_unique<test::ChildProcess>(test::ProductBinary("vrx-sim"), args);
    const std::string line = sim->ReadLine();
    ASSERT_EQ(line.rfind("/dev/", 0), 0u) << line;

    ::mkdir((dir / "run").c_str(), 0700);
    ::mkdir((dir / "DATA").c_str(), 0755);
    ctx.paths.workDir = dir.Path();
    ctx.paths.runtimeDir = dir / "run";
    ctx.port = &user;
    ctx.portOverride = line;
    ctx.onlineFlag = 1;
    ctx.comSettings.commandMode = gateway ? 1 : 0;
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
  std::uint16_t Stored(int station, int reg) {
    std::uint16_t v = 0;
    ctx.store->ReadValue(station, reg, v);
    return v;
  }
  std::uint16_t OnModule(int station, int reg) {
    std::uint16_t v = 0;
    EXPECT_EQ(link::ReadOneRegister(ctx, station, reg, v), link::kLinkOk) << station << "/" << reg;
    return v;
  }

  test::TempDir dir;
  std::unique_ptr<test::ChildProcess> sim;
  platform::ScriptedUserPort user;
  shell::LoaderContext ctx;
};

TEST_P(TransferWithSim, UploadThenDownloadRoundTrips) {
  TransferEngine engine(ctx);
  engine.StartTransfer(0);
  EXPECT_EQ(engine.WaitTransfer(), 0);
  // The only question is the backup offer (answered No by the script).
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, ctx.GetText(118));
  // The demo line's overrides and the modules' identity arrived in the store.
  EXPECT_EQ(Stored(1, 41001), 1250);
  EXPECT_EQ(Stored(1, 42001), 800);
  EXPECT_EQ(Stored(2, 41001), 600);
  EXPECT_EQ(static_cast<char>(ctx.store->Record(1).versionCode[1]), '2');
  EXPECT_EQ(ctx.store->GetWriteMark(0, 41001), catalogue::kMarkNone);

  // Change two values in the store and download everything.
  ctx.store->StoreValueMarked(1, 41001, 1300);
  ctx.store->StoreValueMarked(18, 40301, 2);
  const std::size_t before = user.Messages().size();
  engine.StartTransfer(1);
  EXPECT_EQ(engine.WaitTransfer(), 0);
  for (std::size_t i = before; i < user.Messages().size(); ++i)
    ADD_FAILURE() << "message: " << user.Messages()[i].text;
  EXPECT_EQ(OnModule(1, 41001), 1300);
  EXPECT_EQ(OnModule(18, 40301), 2);
  EXPECT_EQ(OnModule(2, 41001), 600);  // unchanged values went down as they were
  // A download leaves the marks.
  EXPECT_EQ(ctx.store->GetWriteMark(0, 41001), catalogue::kMarkChanged);
}

INSTANTIATE_TEST_SUITE_P(Modes, TransferWithSim, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gateway" : "Normal"; });

}  // namespace
}  // namespace vrx::transfer
