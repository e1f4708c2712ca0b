// The link against a Modbus slave that is not ours: python3-pymodbus serving
// one end of a socat pty pair, the link on the other end.
#include "tests/support/pymodbus_peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/app/loader_context.h"
#include "loader/link/link.h"
#include "platform/scripted_user_port.h"
#include "tests/support/test_env.h"

namespace vrx::link {
namespace {

TEST(PymodbusPeer, ReadsWritesAndAnExceptionAgainstAnIndependentSlave) {
  vrx::test::TempDir tmp;
  vrx::test::ScopedEnv runtime{"VRX_RUNTIME_DIR", tmp / "run"};
  vrx::test::PymodbusPeer peer(tmp.Path());
  if (!peer.Missing().empty()) GTEST_SKIP() << peer.Missing();
  ASSERT_TRUE(peer.Ready()) << "the pymodbus slave did not start";

  platform::ScriptedUserPort user;
  core::LoaderContext ctx;
  ctx.paths.workDir = tmp.Path();
  ctx.port = &user;
  ctx.link.onlineFlag = 1;
  ctx.link.portOverride = peer.Path();
  ctx.comSettings.baudIndex = 3;  // 19200, as the peer

  // 20 holding registers: two requests (16 + 4).
  std::vector<std::uint16_t> values(20);
  ASSERT_EQ(LinkRead(ctx.link, 5, 40, values, 40001), kLinkOk);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(values[i], 1000 + i);
  // Input registers with function 4.
  std::vector<std::uint16_t> inputs(4);
  ASSERT_EQ(LinkRead(ctx.link, 5, 8, inputs, 30003), kLinkOk);
  EXPECT_EQ(inputs, (std::vector<std::uint16_t>{2002, 2003, 2004, 2005}));

  // Function 16 for three registers, function 6 for one; read back.
  const std::vector<std::uint16_t> out = {0x1234, 0xFFFF, 0};
  ASSERT_EQ(LinkWrite(ctx.link, 5, 6, out, 40005), kLinkOk);
  ASSERT_EQ(LinkWrite(ctx.link, 5, 2, std::vector<std::uint16_t>{4242}, 40030), kLinkOk);
  std::vector<std::uint16_t> back(3);
  ASSERT_EQ(LinkRead(ctx.link, 5, 6, back, 40005), kLinkOk);
  EXPECT_EQ(back, out);
  std::uint16_t one = 0;
  ASSERT_EQ(ReadOneRegister(ctx.link, 5, 40030, one), kLinkOk);
  EXPECT_EQ(one, 4242);

  // Beyond the peer's registers: exception 2, for reads and writes.
  EXPECT_EQ(ReadOneRegister(ctx.link, 5, 40041, one), kIllegalDataAddress);
  EXPECT_EQ(one, 0xD8F1);
  EXPECT_EQ(LinkWrite(ctx.link, 5, 4, out, 40040), kIllegalDataAddress);
  // Another station does not answer.
  EXPECT_EQ(ReadOneRegister(ctx.link, 6, 40001, one), kNoReply);
  EXPECT_FALSE(ctx.link.portHandle);
}

}  // namespace
}  // namespace vrx::link
