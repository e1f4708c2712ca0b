#include "viewer/core/trend_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/runtime_dir.h"
#include "platform/shared_block.h"
#include "tests/support/test_env.h"

namespace vrx::viewer {
namespace {

class TrendSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  }
  test::TempDir dir;
  const std::string run = dir / "run";
};

TEST_F(TrendSourceTest, OpensTheLoadersBlockOrCreatesAnEmptyOne) {
  platform::SharedBlock loader;
  ASSERT_EQ(loader.Create(run, "VRXLD_LDTrBuf1", trend::kTrendBufferSize), 0);
  auto* b = static_cast<trend::TrendBuffer*>(loader.Data());
  b->headerReady = 1;
  b->lastIndex = 3;
  b->viewerOpen = 1;

  TrendSource source;
  ASSERT_EQ(source.Open(run, "VRXLD_LDTrBuf1"), 0);
  EXPECT_FALSE(source.Created());
  TrendSnapshot snap;
  EXPECT_TRUE(source.Read(snap));
  EXPECT_EQ(snap.LastIndex(), 3);
  source.Close();
  EXPECT_EQ(b->viewerOpen, 0);  // the only word the viewer writes
  EXPECT_EQ(b->lastIndex, 3);

  // No loader: the block is made, all zero, so nothing is drawn.
  TrendSource alone;
  ASSERT_EQ(alone.Open(run, "LDTrendBuffer"), 0);
  EXPECT_TRUE(alone.Created());
  EXPECT_TRUE(alone.Read(snap));
  EXPECT_FALSE(snap.HeaderReady());
}

TEST_F(TrendSourceTest, RefusesABlockOfAnotherSize) {
  platform::SharedBlock other;
  ASSERT_EQ(other.Create(run, "LDTrendBuffer", 4096), 0);
  TrendSource source;
  EXPECT_NE(source.Open(run, "LDTrendBuffer"), 0);
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(source.Open(std::string(), "LDTrendBuffer"), ENOENT);  // no runtime folder
}

TEST_F(TrendSourceTest, BlockCutShortUnderTheMappingReadsAsEmpty) {
  TrendSource source;
  ASSERT_EQ(source.Open(run, "LDTrendBuffer"), 0);
  {
    platform::SharedBlock loader;
    ASSERT_EQ(loader.Create(run, "LDTrendBuffer", trend::kTrendBufferSize), 0);
    static_cast<trend::TrendBuffer*>(loader.Data())->headerReady = 1;
  }
  TrendSnapshot snap;
  ASSERT_TRUE(source.Read(snap));
  EXPECT_TRUE(snap.HeaderReady());
  // Another program truncates the file: the pages behind the mapping go.
  ASSERT_EQ(::truncate(platform::RuntimePath(run, "LDTrendBuffer", "").c_str(), 0), 0);
  EXPECT_FALSE(source.Read(snap));
  EXPECT_FALSE(snap.HeaderReady());
  source.Close();  // its one write cannot land either, and must not end us
  EXPECT_FALSE(source.IsOpen());
}

}  // namespace
}  // namespace vrx::viewer
