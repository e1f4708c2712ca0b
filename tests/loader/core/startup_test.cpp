/*
 * Checks StartUp, which fills a LoaderContext from a StartupRequest: it reads the settings file,
 * prepares the working folder, and loads the text table and the definition tables for one
 * classification into the store, the link and the catalogue. The fixture gives each test an
 * owner-only runtime folder, the installed share folder, an existing empty working folder and a
 * settings path, all inside a temporary folder. The tests cover the filled context, a run language
 * overriding the setting, and working folders that are missing, not folders or cannot be made. In
 * those failing cases start-up reports an error and no text is loaded.
 */
#include "loader/core/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "loader/catalogue/definition_tables.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace vrx::core {
namespace {

using catalogue::Classification;

struct CoreStartup : ::testing::Test {
  CoreStartup() {
    ctx.paths.runtimeDir = dir / "run";
    ctx.paths.shareDir = test::ShareDir();
    fs::create_directories(ctx.paths.runtimeDir);
    // Owner-only access on the runtime folder, set before any test calls StartUp.
    chmod(ctx.paths.runtimeDir.c_str(), 0700);
    request.workdir = dir / "work";
    fs::create_directories(request.workdir);
    request.settingsPath = dir / "s.conf";
    request.publishTexts = false;
  }
  test::TempDir dir;
  LoaderContext ctx;
  StartupRequest request;
};

TEST_F(CoreStartup, FillsEveryOwnerAndLoadsTheClassificationsTables) {
  // Language=1 selects the folder language2, Bps=5 becomes baud index 5 and Com_device_3 fills
  // slot 3 of the device list, as the checks below expect.
  test::WriteFileBytes(dir / "s.conf",
                       "[VRX_Support]\nLanguage=1\nBps=5\nCom_device_3=/dev/ttyUSB7\n");
  request.classification = Classification::EthCom;
  ASSERT_EQ(StartUp(ctx, request).error, 0);
  // A working folder without tables is seeded from the installed tables.
  EXPECT_TRUE(fs::exists(dir / "work/file/language2/NameStringTBL.csv"));
  EXPECT_TRUE(fs::is_directory(dir / "work/DATA"));
  EXPECT_EQ(ctx.comSettings.baudIndex, 5);
  EXPECT_EQ(ctx.comSettings.comDevice[3], "/dev/ttyUSB7");
  EXPECT_EQ(ctx.languageFolder, "language2");
  EXPECT_GT(ctx.textTable.TextCount(), 0);
  // One classification, read by the store and the link from the catalogue.
  EXPECT_EQ(ctx.classification(), Classification::EthCom);
  EXPECT_EQ(ctx.store.classification(), Classification::EthCom);
  EXPECT_EQ(ctx.link.Surroundings().classification, Classification::EthCom);
  EXPECT_NE(ctx.catalogue.specialRegs.Reg(catalogue::SpecialRegs::ModelCodeRegister, 0), 0);
  // Right after start-up no station from 1 to kStations is marked as existing.
  for (int s = 1; s <= catalogue::kStations; ++s) EXPECT_EQ(ctx.store.stationExists[s], 0);
}

TEST_F(CoreStartup, LanguageGivenForTheRunWinsOverTheSetting) {
  test::WriteFileBytes(dir / "s.conf", "[VRX_Support]\nLanguage=1\n");
  // A run language of 0 picks language1 and is written back into the COM settings, though the file
  // says 1.
  request.language = 0;
  ASSERT_EQ(StartUp(ctx, request).error, 0);
  EXPECT_EQ(ctx.languageFolder, "language1");
  EXPECT_EQ(ctx.comSettings.language, 0);
  EXPECT_EQ(ctx.catalogue.LanguageDir(), ctx.paths.workDir + "/file/language1");
}

// A folder named for the run is used as it is: one that is missing (a
// name typed wrong) is refused, not made and filled.
TEST_F(CoreStartup, AGivenWorkingFolderThatIsMissingIsRefusedAndNotMade) {
  test::WriteFileBytes(dir / "afile", "a file");
  const struct {
    std::string workdir;
    const char* says;
  } cases[] = {
      {dir / "missing", "does not exist"},
      {dir / "missing/deeper", "does not exist"},
      {dir / "afile", "is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workdir);
    // Each case starts from a fresh context, so an empty text table shows that this refused run
    // loaded nothing.
    LoaderContext fresh;
    fresh.paths.runtimeDir = ctx.paths.runtimeDir;
    fresh.paths.shareDir = ctx.paths.shareDir;
    request.workdir = c.workdir;
    const StartupResult r = StartUp(fresh, request);
    EXPECT_NE(r.error, 0);
    EXPECT_NE(r.message.find(c.workdir + " " + c.says), std::string::npos) << r.message;
    EXPECT_EQ(fresh.textTable.TextCount(), 0);
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(test::ReadFileBytes(dir / "afile"), "a file");

  // The default folder is still made and seeded.
  test::ScopedEnv xdg("XDG_DATA_HOME", dir / "xdg");
  // An empty working folder makes StartUp choose the default under XDG_DATA_HOME, here
  // dir/xdg/vrx-loader.
  request.workdir.clear();
  request.currentDir = dir / "xdg-less";
  ASSERT_EQ(StartUp(ctx, request).error, 0);
  EXPECT_EQ(ctx.paths.workDir, dir / "xdg/vrx-loader");
  EXPECT_TRUE(fs::exists(dir / "xdg/vrx-loader/file/language2/NameStringTBL.csv"));
}

TEST_F(CoreStartup, AWorkingFolderThatCannotBeMadeIsToldAndNothingIsLoaded) {
  // A regular file in place of the parent makes blocker/work impossible to create.
  test::WriteFileBytes(dir / "blocker", "a file where the folder should be");
  request.workdir = dir / "blocker/work";
  const StartupResult r = StartUp(ctx, request);
  EXPECT_NE(r.error, 0);
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(ctx.textTable.TextCount(), 0);
}

}  // namespace
}  // namespace vrx::core
