/*
 * Tests what closing and tearing down the main window does, without a window. HandleCloseRequest
 * gets the context, hooks that count saves and favorite writes, and a function that answers the
 * exit question; the tests check whether the close goes ahead, what is saved and whether
 * View_FlgArea.fil is written. DestroyFrame runs against child processes and a named lock to check
 * the order of the teardown hooks, the viewer it closes and the name it frees. The last test
 * checks the positions of the progress meter as shares of a total.
 */
#include "loader/app/frame_lifecycle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "loader/app/loader_context.h"
#include "platform/scripted_user_port.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::shell {
namespace {

// A temporary working folder with a language2 folder and a runtime folder, and a text table of
// rows 1 to 198 in which row 119 reads "Busy" and every other row reads "t".
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "file/language2");
    std::filesystem::create_directories(dir / "run");
    ctx.paths.workDir = dir.Path();
    ctx.paths.runtimeDir = dir / "run";
    ctx.languageFolder = "language2";
    ctx.port = &port;
    std::string rows;
    for (int n = 1; n <= 198; ++n)
      rows += std::to_string(n) + "," + (n == 119 ? "Busy" : "t") + "\r\n";
    ctx.textTable.Parse(rows, {});
    // The hooks only count their calls, so each case can check how often the exit saved the
    // parameter file and wrote the favorites.
    hooks.saveParameterFile = [this] { ++saves; };
    hooks.writeFavorites = [this] { ++favorites; };
  }
  // The start-up reads the flags before the tree shows; only then does the
  // exit write them.
  void ReadFlags() {
    // The flags are preset and then read from the file; until this has run, an exit leaves the
    // flag file as it was, as the second test checks.
    ctx.viewFlags.Preset();
    ReadViewFlags(ctx.LanguageDir() + "/View_FlgArea.fil", ctx.viewFlags);
  }
  bool ViewFileWritten() {
    return std::filesystem::exists(ctx.LanguageDir() + "/View_FlgArea.fil");
  }

  test::TempDir dir;
  LoaderContext ctx;
  platform::ScriptedUserPort port;
  FrameHooks hooks;
  int saves = 0, favorites = 0;
};

TEST_F(Frame, ExitAnswers) {
  struct Case {
    ExitAnswer answer;
    bool languageChanged;
    bool closes;
    int saves;
    bool filesWritten;
  };
  // Yes saves once, No saves nothing, Cancel keeps the window open and writes nothing; after a
  // language change neither the flag file nor the favorites are written, though Yes still saves.
  const Case cases[] = {
      {ExitAnswer::Yes, false, true, 1, true},
      {ExitAnswer::No, false, true, 0, true},
      {ExitAnswer::Cancel, false, false, 0, false},
      {ExitAnswer::No, true, true, 0, false},  // after a language change nothing is written
      {ExitAnswer::Yes, true, true, 1, false},
  };
  ReadFlags();
  for (const Case& c : cases) {
    // Removing the file at the start of each round makes ViewFileWritten report only this round's
    // write.
    std::filesystem::remove(ctx.LanguageDir() + "/View_FlgArea.fil");
    saves = favorites = 0;
    ctx.languageChanged = c.languageChanged;
    int asked = 0;
    bool closes = HandleCloseRequest(ctx, hooks, [&] {
      ++asked;
      return c.answer;
    });
    SCOPED_TRACE(static_cast<int>(c.answer));
    // Every close request here asks the question exactly once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(saves, c.saves);
    EXPECT_EQ(favorites, c.filesWritten ? 1 : 0);
    EXPECT_EQ(ViewFileWritten(), c.filesWritten);
  }
}

TEST_F(Frame, ExitLeavesAFlagFileThatWasNeverReadAsItWas) {
  // Hidden parameters of an earlier run (or of the Windows program).
  const std::string path = ctx.LanguageDir() + "/View_FlgArea.fil";
  // Bytes 20, 32000 and 79996 are set, so the comparison notices any rewrite of the file that
  // clears them.
  std::string before(80000, '\0');
  before[4 * 5] = before[8000 * 4] = before[8000 * 9 + 4 * 1999] = 1;
  test::WriteFileBytes(path, before);
  for (ExitAnswer answer : {ExitAnswer::No, ExitAnswer::Yes}) {
    SCOPED_TRACE(static_cast<int>(answer));
    EXPECT_TRUE(HandleCloseRequest(ctx, hooks, [&] { return answer; }));
    EXPECT_EQ(test::ReadFileBytes(path), before);
  }
  // Once read, the exit writes them back unchanged.
  ReadFlags();
  // After ReadFlags the exit writes the file, and its bytes must equal those that were read.
  EXPECT_TRUE(HandleCloseRequest(ctx, hooks, [] { return ExitAnswer::No; }));
  EXPECT_EQ(test::ReadFileBytes(path), before);
}

TEST_F(Frame, ExitWhileATransferRunsIsRefused) {
  // While a transfer is busy the close is refused before the question is asked, with one message
  // built from row 119's text and padded with blanks, and no flag file is written.
  ctx.link.words.transferBusy = 1;
  int asked = 0;
  EXPECT_FALSE(HandleCloseRequest(ctx, hooks, [&] {
    ++asked;
    return ExitAnswer::No;
  }));
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(port.Messages().size(), 1u);
  EXPECT_EQ(port.Messages()[0].text, " Busy          ");
  EXPECT_FALSE(ViewFileWritten());
}

TEST_F(Frame, CancelledStartupClosesWithoutAsking) {
  // A cancelled start-up closes at once; the answer function fails the test if it is ever called.
  ctx.startupCancelled = true;
  EXPECT_TRUE(HandleCloseRequest(ctx, hooks, [] {
    ADD_FAILURE() << "asked";
    return ExitAnswer::Cancel;
  }));
}

TEST_F(Frame, DestructionFreesTheNameAndClosesTheDefaultViewer) {
  // Each peer process registers a window under the given title in the runtime folder and prints
  // "ready": one under the default viewer title and one for trend 1_2.
  test::ChildProcess viewer(test::TestBinary("shell_peer"),
                            {ctx.paths.runtimeDir, "TrendDisplay - Trend", "window"});
  ASSERT_EQ(viewer.ReadLine(), "ready");
  test::ChildProcess trend12(test::TestBinary("shell_peer"),
                             {ctx.paths.runtimeDir, "TrendDisplay - Trend1_2", "window"});
  ASSERT_EQ(trend12.ReadLine(), "ready");

  // The loader's own instance lock and window registration, both of which DestroyFrame must give
  // up.
  platform::NamedLock instance;
  ASSERT_EQ(instance.Open(ctx.paths.runtimeDir, "VRX loader"), 0);
  ASSERT_TRUE(instance.TryLock());
  platform::WindowRegistration mark;
  ASSERT_EQ(mark.Register(ctx.paths.runtimeDir, "VRX loader", [](platform::WindowRequest) {}), 0);
  SyncObjects sync;
  std::vector<std::string> order;
  hooks.createTrendBlocks = [&] { order.push_back("blocks"); };
  hooks.stopTrendSampling = [&] { order.push_back("stop"); };
  hooks.releaseTrendBlocks = [&] { order.push_back("release"); };
  hooks.releaseNameTables = [&] { order.push_back("names"); };
  // Creating the sync objects calls the block-creating hook, which puts "blocks" first in the
  // expected order.
  ASSERT_EQ(CreateSyncObjects(ctx, sync, hooks), 0);
  EXPECT_TRUE(ctx.link.comHandle.IsOpen() && sync.comHandle2.IsOpen() && sync.mutexTrend.IsOpen());
  // Two handles to one lock: one thread may hold both.
  ctx.link.comHandle.Lock();
  sync.comHandle2.Lock();
  sync.comHandle2.Unlock();
  ctx.link.comHandle.Unlock();

  // Afterwards the default viewer has been told to close, the hooks ran in creation, stop, release
  // and names order, the registration is gone, and a new process can take the instance lock.
  DestroyFrame(ctx, sync, hooks, instance, mark);
  EXPECT_EQ(viewer.ReadLine(), "close");
  EXPECT_EQ(order, (std::vector<std::string>{"blocks", "stop", "release", "names"}));
  EXPECT_FALSE(platform::window_registry::Find(ctx.paths.runtimeDir, "VRX loader"));
  test::ChildProcess next(test::TestBinary("shell_peer"),
                          {ctx.paths.runtimeDir, "VRX loader", "lock"});
  EXPECT_EQ(next.ReadLine(), "ready");
  // A viewer started for a trend keeps running.
  EXPECT_TRUE(platform::window_registry::Find(ctx.paths.runtimeDir, "TrendDisplay - Trend1_2"));
}

TEST(Meter, AdvancesAsAShareOfTheTotal) {
  platform::ScriptedUserPort port;
  LoaderContext ctx;
  ctx.meter.SetPort(&port);
  // With no total set, an advance moves neither the position nor the done count.
  MeterAdvance(ctx, 5);  // no total yet: nothing changes
  EXPECT_EQ(ctx.meter.Position(), 0);
  EXPECT_EQ(ctx.meter.Done(), 0);
  MeterReset(ctx, 3);
  MeterAdvance(ctx, 1);
  MeterAdvance(ctx, 1);
  MeterAdvance(ctx, 1);
  // After a reset to a total of 3, each advance reports done times 100 divided by 3, truncated: 0,
  // then 33, 66 and 100.
  EXPECT_EQ(port.MeterPositions(), (std::vector<int>{0, 33, 66, 100}));
}

}  // namespace
}  // namespace vrx::shell
