/*
 * Checks that the view flags file holds ten blocks of 2000 little-endian 32-bit values, 8000 bytes
 * each and 80000 in all, that reading it back restores what was written, and that blocks a short
 * or missing file cannot supply come back as zeros.
 */
#include "loader/shell/view_flags.h"

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace vrx::shell {
namespace {

// Assembles a little-endian int32 from the four bytes at off, whatever the host's byte order.
std::int32_t Le32(const std::string& b, std::size_t off) {
  auto u = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[off + i]));
  };
  return static_cast<std::int32_t>(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24);
}

TEST(ViewFlags, FileHoldsTenLittleEndianBlocks) {
  test::TempDir dir;
  ViewFlags f;
  f.hidden[0][0] = 1;
  f.hidden[3][1999] = 1;
  f.hidden[9][5] = 0x01020304;
  ASSERT_EQ(WriteViewFlags(dir / "View_FlgArea.fil", f), 0);
  std::string b = test::ReadFileBytes(dir / "View_FlgArea.fil");
  ASSERT_EQ(b.size(), 80000u);
  EXPECT_EQ(Le32(b, 0), 1);
  EXPECT_EQ(Le32(b, 3 * 8000 + 1999 * 4), 1);
  // hidden[9][5] lies at 9 * 8000 + 5 * 4 = 72020, lowest byte first.
  EXPECT_EQ(b.substr(9 * 8000 + 20, 4), std::string("\x04\x03\x02\x01", 4));

  ViewFlags back;
  back.Preset();
  ReadViewFlags(dir / "View_FlgArea.fil", back);
  EXPECT_EQ(back.hidden, f.hidden);
}

TEST(ViewFlags, BlocksThatCannotBeReadAreCleared) {
  test::TempDir dir;
  ViewFlags f;
  f.hidden[0][7] = 1;
  f.hidden[1][0] = 1;
  ASSERT_EQ(WriteViewFlags(dir / "v.fil", f), 0);
  // Cut the file in the middle of block 1: block 0 survives, 1..9 are cleared.
  std::string b = test::ReadFileBytes(dir / "v.fil");
  // 12000 bytes end 4000 bytes into block 1, so even its entry 0, still present in the file, must
  // read back as 0.
  test::WriteFileBytes(dir / "v.fil", b.substr(0, 12000));
  ViewFlags back;
  back.Preset();
  ReadViewFlags(dir / "v.fil", back);
  EXPECT_EQ(back.hidden[0][7], 1);
  EXPECT_EQ(back.hidden[0][8], 0);
  EXPECT_EQ(back.hidden[1][0], 0);
  EXPECT_EQ(back.hidden[9][1999], 0);

  ViewFlags none;
  none.Preset();
  ReadViewFlags(dir / "missing.fil", none);
  for (const auto& branch : none.hidden)
    for (auto v : branch) ASSERT_EQ(v, 0);
}

}  // namespace
}  // namespace vrx::shell
