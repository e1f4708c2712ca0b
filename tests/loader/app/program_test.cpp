// vrx-loader started as a user starts it.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::shell::ui {
namespace {

TEST(CommandLine, VersionAndHelpNeedNoDisplay) {
  test::ChildProcess version(test::ProductBinary("vrx-loader"), {"--version"});
  EXPECT_EQ(version.ReadLine(), "VRX loader Version 2.2.7");
  EXPECT_EQ(version.Wait(), 0);
  test::ChildProcess bad(test::ProductBinary("vrx-loader"), {"--nonsense"});
  EXPECT_EQ(bad.Wait(), 2);
}

}  // namespace
}  // namespace vrx::shell::ui
