/*
 * Tests that CheckInstance gives the plain instance name to the first copy without a message, and
 * asks before a further copy takes the next free numbered name. It ends on the answer No, and ends
 * once four copies already hold names. It reuses a name whose holder died or shows no window.
 * Other copies are child processes of the shell_peer test binary that lock a name in the fixture's
 * temporary folder and print "ready" or "busy". The scripted port records each message shown and
 * plays back the answers queued before the call.
 */
#include "loader/app/instance_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/codepage.h"
#include "platform/scripted_user_port.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::shell {
namespace {

using platform::Answer;

class InstanceCheck : public ::testing::Test {
 protected:
  // Another copy holding an instance name, with or without its window.
  test::ChildProcess& Copy(const std::string& name, bool window) {
    // The peer gets the folder, the name and "lock", plus "window" when it should also show a
    // window.
    std::vector<std::string> args = {dir.Path(), name, "lock"};
    if (window) args.push_back("window");
    peers.push_back(std::make_unique<test::ChildProcess>(test::TestBinary("shell_peer"), args));
    // Waiting for "ready" ensures the name is held before the test goes on; a peer that finds the
    // name taken prints something else and fails here.
    EXPECT_EQ(peers.back()->ReadLine(), "ready");
    return *peers.back();
  }

  test::TempDir dir;
  platform::ScriptedUserPort port;
  // Peers live as long as the fixture, so their names stay held for the whole test.
  std::vector<std::unique_ptr<test::ChildProcess>> peers;
};

TEST_F(InstanceCheck, FirstCopyTakesThePlainNameWithoutAsking) {
  InstanceResult r = CheckInstance(dir.Path(), "VRX loader", 0x09, port);
  EXPECT_EQ(r.outcome, InstanceOutcome::Run);
  EXPECT_EQ(r.instanceName, "VRX loader");
  EXPECT_TRUE(port.Messages().empty());
  // It owns the name: another process sees it held.
  test::ChildProcess other(test::TestBinary("shell_peer"), {dir.Path(), "VRX loader", "lock"});
  // Seeing "busy" shows the lock taken by CheckInstance is still held after it returns.
  EXPECT_EQ(other.ReadLine(), "busy");
}

TEST_F(InstanceCheck, SecondCopyAsksAndTakesDigitOne) {
  Copy("VRX loader", true);
  port.QueueAnswer(Answer::Yes);
  InstanceResult r = CheckInstance(dir.Path(), "VRX loader", 0x09, port);
  EXPECT_EQ(r.outcome, InstanceOutcome::Run);
  // The plain name is held by the peer, so the first numbered name is taken.
  EXPECT_EQ(r.instanceName, "VRX loader1");
  ASSERT_EQ(port.Messages().size(), 1u);
  EXPECT_EQ(port.Messages()[0].text,
            " VRX loader has already been started.\n Are you sure you want to start multiple?");
  EXPECT_EQ(port.Messages()[0].buttons, platform::Buttons::YesNoDefaultNo);
  EXPECT_EQ(r.language, 1);
}

TEST_F(InstanceCheck, NoToTheQuestionEndsAndFreesTheName) {
  Copy("VRX loader", true);
  port.QueueAnswer(Answer::No);
  InstanceResult r = CheckInstance(dir.Path(), "VRX loader", 0x11, port);
  EXPECT_EQ(r.outcome, InstanceOutcome::Declined);
  // The question was asked in Japanese, in the Japanese code page.
  ASSERT_EQ(port.Messages().size(), 1u);
  EXPECT_EQ(ToUtf8(port.Messages()[0].text, "CP932"),
            " 既にVRX loader が起動しています。\n 多重起動してよろしいですか？");
  EXPECT_EQ(r.language, 0);
  // "VRX loader1" is free again for the next copy.
  test::ChildProcess next(test::TestBinary("shell_peer"), {dir.Path(), "VRX loader1", "lock"});
  // A peer locking "VRX loader1" succeeds, so a Declined outcome released the numbered name it had
  // taken.
  EXPECT_EQ(next.ReadLine(), "ready");
}

TEST_F(InstanceCheck, NameWhoseWindowIsGoneIsReused) {
  Copy("VRX loader", true);
  Copy("VRX loader1", false);  // its mutex is held, but it shows no window
  port.QueueAnswer(Answer::Yes);
  InstanceResult r = CheckInstance(dir.Path(), "VRX loader", 0x09, port);
  EXPECT_EQ(r.outcome, InstanceOutcome::Run);
  // A held lock alone does not count as taken; the name with no window is handed out again.
  EXPECT_EQ(r.instanceName, "VRX loader1");
}

TEST_F(InstanceCheck, FifthCopyRaisesTheFirstAndEnds) {
  test::ChildProcess& first = Copy("VRX loader", true);
  Copy("VRX loader1", true);
  Copy("VRX loader2", true);
  Copy("VRX loader3", true);
  // The plain name and the numbers 1 to 3 are held, four in all, so no question is asked and only
  // an OK message is shown.
  InstanceResult r = CheckInstance(dir.Path(), "VRX loader", 0x04, port);
  EXPECT_EQ(r.outcome, InstanceOutcome::LimitReached);
  // The first copy reports "raise", which shows CheckInstance signalled it.
  EXPECT_EQ(first.ReadLine(), "raise");
  ASSERT_EQ(port.Messages().size(), 1u);
  EXPECT_EQ(port.Messages()[0].text, " VRX loader is up to boot multiple of 4.");
  EXPECT_EQ(port.Messages()[0].buttons, platform::Buttons::Ok);
  EXPECT_EQ(r.language, 2);  // Chinese systems get the English message
}

TEST_F(InstanceCheck, CopyThatDiedLeavesItsNameFree) {
  test::ChildProcess& first = Copy("VRX loader", true);
  // A killed peer cannot unlock, yet the plain name is granted without a question, so the lock
  // does not outlive its process.
  first.Kill(SIGKILL);
  InstanceResult r = CheckInstance(dir.Path(), "VRX loader", 0x09, port);
  EXPECT_EQ(r.instanceName, "VRX loader");
  EXPECT_TRUE(port.Messages().empty());
}

}  // namespace
}  // namespace vrx::shell
