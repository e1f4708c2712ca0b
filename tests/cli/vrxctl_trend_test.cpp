// vrxctl trend against the simulated line: the log, the shared buffer, the
// printed lines and the refusals.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/trend_buffer.h"
#include "loader/app/loader_context.h"
#include "loader/trend/trend_feature.h"
#include "loader/trend/trend_sampler.h"
#include "platform/named_lock.h"
#include "platform/shared_block.h"
#include "tests/cli/vrxctl_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx {
namespace {

using VrxctlTrend = test::VrxctlFixture;

TEST_F(VrxctlTrend, WritesTheLogAndTheBufferOfTheFirstLoaderCopy) {
  StartSim();
  std::vector<std::string> out;
  std::string errors;
  // With --count 3 the command exits after three samples, so exactly three printed lines are
  // expected.
  ASSERT_EQ(Run("trend --count 3", out, errors), 0) << errors;
  // Group 1 of the delivered definitions: PV of the four channels of
  // station 1; the demo line has PV 1187 on channel 1 and 795 on channel 2.
  ASSERT_EQ(out.size(), 3u) << errors;
  for (const std::string& l : out) {
    // Nine commas means ten fields per line, the same count as the log header checked below.
    EXPECT_EQ(std::count(l.begin(), l.end(), ','), 9) << l;
    // The two values sit next to each other, so this matches channel 1 followed by channel 2 of
    // station 1.
    EXPECT_NE(l.find(",1187,795,"), std::string::npos) << l;
  }
  const std::string log = test::ReadFileBytes(dir / "work/DATA/DataTrend1_1.csv");
  // rfind with position 0 checks that the log starts with this header, including its CRLF line
  // end.
  EXPECT_EQ(log.rfind("St-(Ch),1-(1),1-(2),1-(3),1-(4),,,,,\r\n", 0), 0u) << log;
  // The last printed line must also appear as a CRLF-terminated row in the log, tying stdout to
  // the file.
  EXPECT_NE(log.find(out[2] + "\r\n"), std::string::npos);

  platform::SharedBlock block;
  ASSERT_EQ(block.Open(dir / "run", "VRXLD_LDTrBuf1", platform::SharedBlock::Access::ReadOnly), 0);
  ASSERT_EQ(block.Size(), trend::kTrendBufferSize);
  const auto* b = static_cast<const trend::TrendBuffer*>(block.Data());
  EXPECT_EQ(b->headerReady, 1);
  // lastIndex is the zero-based slot of the newest sample, so three samples leave it at 2.
  EXPECT_EQ(b->lastIndex, 2);
  EXPECT_EQ(b->sampleCounts[0], 3);
  // Only the four pens of group 1 are sampled, so pen 5 gets no samples.
  EXPECT_EQ(b->sampleCounts[4], 0);
  EXPECT_DOUBLE_EQ(b->pens[1].samples[2], 795.0);
  // Station and channel are stored zero-based: station 1 is 0, and channel 4 of pen 4 is 3.
  EXPECT_EQ(b->pens[0].station, 0);
  EXPECT_EQ(b->pens[3].channel, 3);
  EXPECT_STREQ(b->pens[0].itemName, "Process value (PV)");
}

TEST_F(VrxctlTrend, RefusedWhileALoaderSamplesTheTrend) {
  StartSim();
  platform::NamedLock loader;  // as a running loader's sampling thread holds it
  // The lock name for trend 2 is held here the way a loader's sampling thread holds it, so vrxctl
  // must see trend 2 as taken.
  ASSERT_EQ(loader.Open(dir / "run", trend::SamplingLockName("", 2)), 0);
  ASSERT_TRUE(loader.TryLock());
  std::vector<std::string> out;
  std::string errors;
  EXPECT_EQ(Run("trend --trend 2 --count 1", out, errors), 1);
  EXPECT_NE(errors.find("trend 2 is sampled by a running loader"), std::string::npos) << errors;
  // The refusal comes before any log is written for trend 2.
  EXPECT_FALSE(std::filesystem::exists(dir / "work/DATA/DataTrend1_2.csv"));
  loader.Unlock();
  // After the lock is released, the same command succeeds.
  EXPECT_EQ(Run("trend --trend 2 --count 1", out, errors), 0) << errors;
  EXPECT_EQ(out.size(), 1u);
}

// A failed read still yields two printed lines, but the exit code turns to 1 and each failed pen
// is named on stderr.
TEST_F(VrxctlTrend, ARunInWhichAPenGotNoValueFails) {
  struct Case {
    std::vector<std::string> sim;
    int rc;
    std::vector<int> failedPens;  // of group 1's four pens
  } cases[] = {
      {{}, 0, {}},
      {{"--silent", "1-32"}, 1, {1, 2, 3, 4}},
      {{"--crc-error-rate", "1"}, 1, {1, 2, 3, 4}},
      {{"--exception", "31001:2"}, 1, {1}},  // channel 1's PV refused
  };
  for (const Case& c : cases) {
    StartSim(c.sim);
    const std::string what = c.sim.empty() ? "a good line" : c.sim[0];
    std::vector<std::string> out;
    std::string errors;
    EXPECT_EQ(Run("trend --count 2", out, errors), c.rc) << what << "\n" << errors;
    ASSERT_EQ(out.size(), 2u) << what << "\n" << errors;
    for (const std::string& l : out) {
      EXPECT_EQ(std::count(l.begin(), l.end(), ','), 9) << l;
      if (c.failedPens.size() == 4) {
        // When every pen failed, all nine fields after the first column are empty; the first
        // column takes 19 characters.
        EXPECT_EQ(l.substr(19), ",,,,,,,,,") << l;
      }
    }
    // Pens 1 to 8 are checked so that pens outside the group, and pens that read fine, are never
    // named in errors.
    for (int pen = 1; pen <= 8; ++pen) {
      const bool failed =
          std::find(c.failedPens.begin(), c.failedPens.end(), pen) != c.failedPens.end();
      EXPECT_EQ(errors.find("pen " + std::to_string(pen) + " (") != std::string::npos, failed)
          << what << ", pen " << pen << "\n"
          << errors;
    }
  }
}

TEST_F(VrxctlTrend, LeavesTheViewerFlagsOfOtherProgramsAlone) {
  StartSim();
  // A loader's viewers of trends 1 and 2 are open.
  const char* names[] = {"LDTrendBuffer", "VRXLD_LDTrBuf1", "VRXLD_LDTrBuf2"};
  platform::SharedBlock blocks[3];
  for (int i = 0; i < 3; ++i) {
    // These blocks are created before vrxctl runs, standing for a loader whose viewers are open.
    ASSERT_EQ(blocks[i].Create(dir / "run", names[i], trend::kTrendBufferSize), 0);
    static_cast<trend::TrendBuffer*>(blocks[i].Data())->viewerOpen = 1;
  }
  std::vector<std::string> out;
  std::string errors;
  // vrxctl's run must not clear viewerOpen in any of the three blocks, including the one for trend
  // 1 that it writes.
  ASSERT_EQ(Run("trend --count 1", out, errors), 0) << errors;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<const trend::TrendBuffer*>(blocks[i].Data())->viewerOpen, 1) << names[i];
}

// A loader that starts while vrxctl samples trend 1 and whose user presses
// Start on trend 1: vrxctl's lines keep their values, the loader is refused.
TEST_F(VrxctlTrend, ALoaderStartingMeanwhileLeavesTheTrendAlone) {
  StartSim();
  // No --count is given, so the child keeps sampling until it is sent SIGTERM; its stderr goes to
  // a file for the final check.
  test::ChildProcess sampling("/bin/sh", {"-c", Command("trend", dir / "stderr.txt")});
  // Reading one line first ensures vrxctl is already sampling before the loader starts.
  const std::string first = sampling.ReadLine();
  ASSERT_NE(first.find(",1187,795,"), std::string::npos) << first;

  core::LoaderContext ctx;
  ctx.paths.runtimeDir = dir / "run";
  // The loader gets its own work directory, so its files do not mix with vrxctl's log.
  ctx.paths.workDir = dir / "loader";
  ASSERT_EQ(ctx.sync.mutexTrend.Open(ctx.paths.runtimeDir, core::kMutexTrendName), 0);
  trend::TrendFeature loader(core::TrendSurroundingsOf(ctx));
  ASSERT_EQ(loader.CreateBlocks(), 0);
  std::atomic<int> how{-1};
  loader.Sampler().onEnded = [&](int, trend::SamplingEnd h) { how = static_cast<int>(h); };
  trend::TrendDefSession session(loader, 1);
  session.Open();
  // Start returns 0, yet the sampler ends on its own once it finds trend 1 sampled elsewhere; the
  // loop waits for that end.
  ASSERT_EQ(session.Start(session.Shown()), 0);
  while (loader.Sampler().Running(1)) std::this_thread::yield();
  EXPECT_EQ(how.load(), static_cast<int>(trend::SamplingEnd::SampledElsewhere));

  for (int i = 0; i < 2; ++i) {
    const std::string l = sampling.ReadLine();
    EXPECT_NE(l.find(",1187,795,"), std::string::npos) << "line " << i + 2 << ": " << l;
  }
  ::kill(sampling.Pid(), SIGTERM);
  // SIGTERM is expected to end vrxctl with exit code 0.
  EXPECT_EQ(sampling.Wait(), 0) << test::ReadFileBytes(dir / "stderr.txt");
  loader.StopAllSampling();
  loader.ReleaseBlocks();
}

TEST_F(VrxctlTrend, WrongOptionsAreRefused) {
  // The line points to a device that does not exist; each case must still end with exit code 2 and
  // its own option message.
  line = dir / "no-such-device";
  const std::pair<const char*, const char*> cases[] = {
      {"trend --trend 4", "--trend takes 1..3"},
      {"trend --group 11", "--group takes 1..10"},
      {"trend --count 0", "--count takes"},
      {"trend extra", "trend takes no arguments"},
  };
  for (const auto& [args, message] : cases) {
    std::vector<std::string> out;
    std::string errors;
    EXPECT_EQ(Run(args, out, errors), 2) << args;
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
  }
}

}  // namespace
}  // namespace vrx
