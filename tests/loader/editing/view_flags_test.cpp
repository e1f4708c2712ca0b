#include "loader/editing/view_flags.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/test_env.h"

namespace vrx::editing {
namespace {

std::int32_t Le32(const std::string& b, std::size_t off) {
  auto u = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[off + i]));
  };
  return static_cast<std::int32_t>(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24);
}

TEST(ViewFlags, FileHoldsTenLittleEndianBlocks) {
  test::TempDir dir;
  ViewFlags f;
  ReadViewFlags(dir / "none.fil", f);  // no file yet: all shown
  f.hidden[0][0] = 1;
  f.hidden[3][1999] = 1;
  f.hidden[9][5] = 0x01020304;
  ASSERT_EQ(WriteViewFlags(dir / "View_FlgArea.fil", f), 0);
  std::string b = test::ReadFileBytes(dir / "View_FlgArea.fil");
  ASSERT_EQ(b.size(), 80000u);
  EXPECT_EQ(Le32(b, 0), 1);
  EXPECT_EQ(Le32(b, 3 * 8000 + 1999 * 4), 1);
  EXPECT_EQ(b.substr(9 * 8000 + 20, 4), std::string("\x04\x03\x02\x01", 4));

  ViewFlags back;
  back.Preset();
  ReadViewFlags(dir / "View_FlgArea.fil", back);
  EXPECT_EQ(back.hidden, f.hidden);
}

TEST(ViewFlags, BlocksThatCannotBeReadAreCleared) {
  test::TempDir dir;
  ViewFlags f;
  ReadViewFlags(dir / "none.fil", f);
  f.hidden[0][7] = 1;
  f.hidden[1][0] = 1;
  ASSERT_EQ(WriteViewFlags(dir / "v.fil", f), 0);
  // Cut the file in the middle of block 1: block 0 survives, 1..9 are cleared.
  std::string b = test::ReadFileBytes(dir / "v.fil");
  test::WriteFileBytes(dir / "v.fil", b.substr(0, 12000));
  ViewFlags back;
  back.Preset();
  ReadViewFlags(dir / "v.fil", back);
  EXPECT_EQ(back.hidden[0][7], 1);
  EXPECT_EQ(back.hidden[0][8], 0);
  EXPECT_EQ(back.hidden[1][0], 0);
  EXPECT_EQ(back.hidden[9][1999], 0);

  // Missing, or something that is no file (a FIFO nobody writes, which
  // must not hold the start-up): every flag 0.
  ASSERT_EQ(::mkfifo((dir / "fifo.fil").c_str(), 0600), 0);
  const test::HangDeadline deadline(20);
  for (const char* name : {"missing.fil", "fifo.fil"}) {
    SCOPED_TRACE(name);
    ViewFlags none;
    none.Preset();
    ReadViewFlags(dir / name, none);
    EXPECT_TRUE(none.loaded);
    for (const auto& branch : none.hidden)
      for (auto v : branch) ASSERT_EQ(v, 0);
  }
}

// A file written by an earlier run or by the Windows program: some
// parameters hidden in several branches.
std::string HiddenFlagFile() {
  std::string b(kViewBranches * kViewBlockBytes, '\0');
  for (std::size_t off :
       {std::size_t{0}, std::size_t{8000 + 4 * 12}, std::size_t{9 * 8000 + 4 * 1999}})
    b[off] = 1;
  return b;
}

TEST(ViewFlags, FlagsThatWereNeverReadLeaveTheFileAsItWas) {
  test::TempDir dir;
  const std::string path = dir / "View_FlgArea.fil";
  const std::string before = HiddenFlagFile();
  test::WriteFileBytes(path, before);

  ViewFlags never;
  EXPECT_EQ(WriteViewFlags(path, never), 0);
  EXPECT_EQ(test::ReadFileBytes(path), before);
  ViewFlags preset;
  preset.Preset();
  EXPECT_EQ(WriteViewFlags(path, preset), 0);
  EXPECT_EQ(test::ReadFileBytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "other.fil")) << "nor is a missing file made";
  EXPECT_EQ(WriteViewFlags(dir / "other.fil", never), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "other.fil"));

  // Read, the flags are written back as they came, and a change goes in.
  ViewFlags read;
  read.Preset();
  ReadViewFlags(path, read);
  ASSERT_EQ(WriteViewFlags(path, read), 0);
  EXPECT_EQ(test::ReadFileBytes(path), before);
  read.hidden[2][0] = 1;
  ASSERT_EQ(WriteViewFlags(path, read), 0);
  EXPECT_EQ(test::ReadFileBytes(path)[2 * 8000], 1);
  // A new preset makes them placeholders again.
  read.Preset();
  ASSERT_EQ(WriteViewFlags(path, read), 0);
  EXPECT_EQ(test::ReadFileBytes(path)[2 * 8000], 1);
  EXPECT_EQ(test::ReadFileBytes(path)[3], 0);
}

}  // namespace
}  // namespace vrx::editing
