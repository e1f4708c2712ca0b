// vrx-trend started as the loader and a user start it: its command line,
// the pairs it refuses, and how it ends when the loader closes it or a
// signal comes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/trend_buffer.h"
#include "platform/named_lock.h"
#include "platform/shared_block.h"
#include "tests/platform/peer.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"
#include "viewer/core/name_table.h"

namespace vrx::viewer {
namespace {

TEST(TrendProgram, CommandLine) {
  {
    test::ChildProcess p(test::ProductBinary("vrx-trend"), {"--version"});
    EXPECT_EQ(p.ReadLine(), "Trend Version 2.2.2");
    EXPECT_EQ(p.Wait(), 0);
  }
  {
    test::ChildProcess p(test::ProductBinary("vrx-trend"), {"--bogus"});
    EXPECT_EQ(p.Wait(), 2);
  }
  {
    test::ChildProcess p(test::ProductBinary("vrx-trend"), {"--help"});
    EXPECT_NE(p.ReadLine().find("Usage: vrx-trend"), std::string::npos);
    EXPECT_EQ(p.Wait(), 0);
  }
}

// A pair that names no trend of a loader copy is refused before anything is
// opened: no window, no block left behind in the runtime folder. Without
// Qt's own options that needs no display.
TEST(TrendProgram, APairThatNamesNoTrendIsRefusedAndOpensNothing) {
  test::TempDir dir;
  const std::string run = dir / "run";
  std::filesystem::create_directory(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  test::ScopedEnv runtime{"VRX_RUNTIME_DIR", run};
  test::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  test::ScopedEnv noDisplay{"QT_QPA_PLATFORM", "no-such-platform"};
  const std::vector<std::string> cases[] = {
      {"/0", "/4"},  {"/x", "/y"},
      {"/4", "/1"},  {"/1", "/0"},
      {"/12", "/2"}, {"-platform", "offscreen", "/0", "/4"},  // checked once Qt took its options
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += " " + a;
    test::ChildProcess viewer(test::ProductBinary("vrx-trend"), args);
    EXPECT_EQ(viewer.Wait(), 2) << shown;
  }
  for (const auto& entry : std::filesystem::directory_iterator(run))
    EXPECT_EQ(entry.path().filename().string().find("LDTrBuf"), std::string::npos)
        << entry.path() << " left behind";
}

// The real program as the loader meets it: started without parameters it
// shows the default buffer; the loader's exit closes it by its title, and a
// SIGTERM ends it as cleanly. Either way it clears viewerOpen and exits 0.
class TrendProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    ASSERT_EQ(block.Create(run, "LDTrendBuffer", trend::kTrendBufferSize), 0);
    Buf()->viewerOpen = 1;
  }
  trend::TrendBuffer* Buf() { return static_cast<trend::TrendBuffer*>(block.Data()); }
  // Waits until the window can be found (a bound, not a measurement).
  bool WaitForWindow(test::Peer& loader, const std::string& title) {
    for (int i = 0; i < 200; ++i) {
      if (loader.Ask("find " + title) == "found") return true;
      ::usleep(50000);
    }
    return false;
  }
  test::TempDir dir;
  const std::string run = dir / "run";
  test::ScopedEnv env{"VRX_RUNTIME_DIR", run};
  test::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  test::ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
  platform::SharedBlock block;
};

TEST_F(TrendProgramRun, LoaderExitClosesAViewerStartedWithoutParameters) {
  test::ChildProcess viewer(test::ProductBinary("vrx-trend"), {"-platform", "offscreen"});
  test::Peer loader;
  ASSERT_TRUE(WaitForWindow(loader, "TrendDisplay - Trend"));
  EXPECT_EQ(loader.Ask("close TrendDisplay - Trend"), "closed");
  EXPECT_EQ(viewer.Wait(), 0);
  EXPECT_EQ(Buf()->viewerOpen, 0);
  EXPECT_EQ(loader.Ask("find TrendDisplay - Trend"), "none");
}

TEST_F(TrendProgramRun, TerminationSignalEndsTheViewerCleanly) {
  ASSERT_EQ(block.Create(run, "VRXLD2_LDTrBuf1", trend::kTrendBufferSize), 0);
  Buf()->viewerOpen = 1;
  test::ChildProcess viewer(test::ProductBinary("vrx-trend"), {"/2", "/1"});
  test::Peer loader;
  ASSERT_TRUE(WaitForWindow(loader, "TrendDisplay - Trend3_1"));
  const int status = viewer.Kill(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Buf()->viewerOpen, 0);
}

// A buffer that cannot be opened is said in a message box; a termination
// signal ends the program all the same, box or not, and lets go of the
// viewer's lock.
TEST(TrendProgramSignal, EndsTheViewerWhileItSaysTheBufferCannotBeOpened) {
  struct Case {
    std::vector<std::string> args;
    const char* block;
    const char* title;
  } cases[] = {
      {{}, "LDTrendBuffer", "TrendDisplay - Trend"},
      {{"/1", "/2"}, "VRXLD1_LDTrBuf2", "TrendDisplay - Trend2_2"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string run = dir / "run";
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    test::ScopedEnv runtime{"VRX_RUNTIME_DIR", run};
    test::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
    test::ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
    platform::SharedBlock tooShort;
    ASSERT_EQ(tooShort.Create(run, c.block, 100), 0);
    test::ChildProcess viewer(test::ProductBinary("vrx-trend"), c.args);
    test::Peer loader;
    bool found = false;
    for (int i = 0; i < 200 && !found; ++i) {
      found = loader.Ask(std::string("find ") + c.title) == "found";
      if (!found) ::usleep(50000);
    }
    ASSERT_TRUE(found) << c.block;
    ::kill(viewer.Pid(), SIGTERM);
    EXPECT_EQ(viewer.Wait(), 0) << c.block << ": still running after SIGTERM";
    platform::NamedLock viewerLock;
    ASSERT_EQ(viewerLock.Open(run, kAppLockName), 0);
    EXPECT_FALSE(viewerLock.HeldElsewhere()) << c.block << ": the viewer's lock is still held";
  }
}

}  // namespace
}  // namespace vrx::viewer
