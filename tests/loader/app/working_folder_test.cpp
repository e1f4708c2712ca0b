/*
 * Tests how the working folder is chosen and filled. ChooseWorkingFolder takes the explicit folder
 * first, then the second one if it has a file subfolder, and otherwise XDG_DATA_HOME/vrx-loader.
 * PrepareWorkingFolder copies the share folder's tables into the work folder, keeping files
 * already there, and makes a DATA folder. A path it cannot create gives a nonzero error and a
 * message naming that path.
 */
#include "loader/app/working_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace vrx::core {
namespace {

TEST(WorkingFolder, ChoiceOrder) {
  test::TempDir dir;
  // XDG_DATA_HOME points into the temp folder so that the fallback path is known.
  test::ScopedEnv xdg("XDG_DATA_HOME", dir / "xdg");
  fs::create_directories(dir / "withfile/file");
  fs::create_directories(dir / "plain");
  EXPECT_EQ(ChooseWorkingFolder(dir / "given", dir / "withfile"), dir / "given");
  EXPECT_EQ(ChooseWorkingFolder("", dir / "withfile"), dir / "withfile");
  EXPECT_EQ(ChooseWorkingFolder("", dir / "plain"), dir / "xdg/vrx-loader");
}

TEST(WorkingFolder, SeedsMissingTablesAndKeepsTheUsersOwn) {
  test::TempDir dir;
  fs::create_directories(dir / "share/file/language1/BMP");
  test::WriteFileBytes(dir / "share/file/language1/NameStringTBL.csv", "new");
  test::WriteFileBytes(dir / "share/file/language1/BMP/a.bmp", "pic");
  fs::create_directories(dir / "work/file/language1");
  test::WriteFileBytes(dir / "work/file/language1/NameStringTBL.csv", "edited");

  WorkingFolderResult r = PrepareWorkingFolder(dir / "work", dir / "share");
  ASSERT_EQ(r.error, 0) << r.message;
  EXPECT_EQ(test::ReadFileBytes(dir / "work/file/language1/NameStringTBL.csv"), "edited");
  EXPECT_EQ(test::ReadFileBytes(dir / "work/file/language1/BMP/a.bmp"), "pic");
  EXPECT_TRUE(fs::is_directory(dir / "work/DATA"));
}

TEST(WorkingFolder, FolderThatCannotBeMadeIsReported) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "blocker", "a file, not a folder");
  // A regular file sits where the folder should be, and the share path is empty.
  WorkingFolderResult r = PrepareWorkingFolder(dir / "blocker", "");
  EXPECT_NE(r.error, 0);
  EXPECT_NE(r.message.find("blocker"), std::string::npos);
}

}  // namespace
}  // namespace vrx::core
