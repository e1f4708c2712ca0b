#include "viewer/core/name_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/shared_block.h"
#include "tests/platform/peer.h"
#include "tests/support/test_env.h"

namespace vrx::viewer {
namespace {

std::string Lines(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// A table as the loader delivers it: rows 1..n in order.
std::string FullTable(int rows, int moveBefore99 = 0) {
  std::string s;
  for (int n = 1; n <= rows; ++n) {
    if (n == moveBefore99) continue;
    if (n == 99 && moveBefore99) s += std::to_string(moveBefore99) + ",Moved\r\n";
    s += std::to_string(n) + ",T" + std::to_string(n) + "\r\n";
  }
  return s;
}

TEST(NameTable, ReadsRowsOneTo149ByTheTextTableRule) {
  NameTable t;
  t.Parse(FullTable(160));
  for (int n = 1; n <= 149; ++n) EXPECT_EQ(t.Text(n), "T" + std::to_string(n));
  EXPECT_EQ(t.Text(150), "");  // only 150 references
  EXPECT_EQ(t.Text(0), "");
  EXPECT_EQ(t.Text(-3), "");
  NameTable empty;
  empty.Parse(FullTable(3));
  EXPECT_EQ(empty.Text(3), "T3");
  EXPECT_EQ(empty.Text(4), "");  // absent
}

TEST(NameTable, RowsAreSearchedOnwardFromTheLastOneFound) {
  // Row 135 stands before 99: the second pass starts after 99 and misses it.
  NameTable t;
  t.Parse(FullTable(149, 135));
  EXPECT_EQ(t.Text(99), "T99");
  EXPECT_EQ(t.Text(134), "T134");
  EXPECT_EQ(t.Text(135), "");
  EXPECT_EQ(t.Text(136), "T136");
}

class NameTableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "work");
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    test::WriteFileBytes(File(), Lines({"1,First"}));
  }
  std::string File() { return dir / "work/NameStringTBL_trd.csv"; }
  test::TempDir dir;
  // The runtime folder, where the shared copy and the lock live (the peer
  // finds it through the environment).
  const std::string run = dir / "run";
  test::ScopedEnv env{"VRX_RUNTIME_DIR", run};
};

TEST_F(NameTableFiles, FirstViewerReadsTheFileAndSharesIt) {
  NameTable t;
  platform::NamedLock lock;
  EXPECT_EQ(t.Load(run, File(), lock), NameTable::Source::File);
  EXPECT_EQ(t.Text(1), "First");
  platform::SharedBlock shared;
  ASSERT_EQ(shared.Open(run, kNameTableFile, platform::SharedBlock::Access::ReadOnly), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(shared.Data()), shared.Size()),
            Lines({"1,First"}));
}

TEST_F(NameTableFiles, LaterViewerReadsTheSharedCopyAndKeepsItsTexts) {
  // Another viewer runs (holds the lock) and shared the table it read; the
  // file has changed since.
  test::Peer other;
  ASSERT_EQ(other.Ask("lock Trend"), "locked");
  ASSERT_EQ(platform::SharedBlock::Publish(run, kNameTableFile, "1,Shared\r\n", 10), 0);
  test::WriteFileBytes(File(), Lines({"1,Changed"}));
  NameTable t;
  platform::NamedLock lock;
  EXPECT_EQ(t.Load(run, File(), lock), NameTable::Source::SharedCopy);
  EXPECT_EQ(t.Text(1), "Shared");
  // The first viewer ends and its copy goes; these texts stay.
  EXPECT_EQ(other.Exit(), 0);
  platform::SharedBlock::Remove(run, kNameTableFile);
  EXPECT_EQ(t.Text(1), "Shared");
}

TEST_F(NameTableFiles, LaterViewerReadsTheFileWhenTheFirstHadNoneToShare) {
  test::Peer other;
  ASSERT_EQ(other.Ask("lock Trend"), "locked");
  NameTable t;
  platform::NamedLock lock;
  EXPECT_EQ(t.Load(run, File(), lock), NameTable::Source::File);
  EXPECT_EQ(t.Text(1), "First");
}

TEST_F(NameTableFiles, MissingFileLeavesEveryTextEmptyAndSharesNothingStale) {
  // Missing, or a FIFO nobody writes in its place (which must not hold the
  // viewer before it has a window).
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "missing");
    ASSERT_EQ(platform::SharedBlock::Publish(run, kNameTableFile, "1,Old\r\n", 7), 0);
    std::remove(File().c_str());
    if (fifo) {
      ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    }
    const test::HangDeadline deadline(20);
    NameTable t;
    platform::NamedLock lock;
    EXPECT_EQ(t.Load(run, File(), lock), NameTable::Source::None);
    EXPECT_FALSE(t.Loaded());
    EXPECT_EQ(t.Text(1), "");
    platform::SharedBlock shared;
    EXPECT_EQ(shared.Open(run, kNameTableFile, platform::SharedBlock::Access::ReadOnly), ENOENT);
  }
}

}  // namespace
}  // namespace vrx::viewer
