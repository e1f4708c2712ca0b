// vrxctl trend against the simulated line: the log, the shared buffer, the
// printed lines and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/trend_buffer.h"
#include "loader/trend/trend_sampler.h"
#include "platform/named_lock.h"
#include "platform/shared_block.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx {
namespace {

class VrxctlTrend : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  }
  void StartSim() {
    sim = std::make_unique<test::ChildProcess>(test::ProductBinary("vrx-sim"),
                                               std::vector<std::string>{});
    line = sim->ReadLine();
    ASSERT_EQ(line.rfind("/dev/", 0), 0u) << line;
  }
  int Run(const std::string& args, std::vector<std::string>& out, std::string& errors) {
    const std::string file = dir / "stderr.txt";
    const std::string cmd = "VRX_RUNTIME_DIR='" + dir / "run" + "' XDG_CONFIG_HOME='" + dir.Path() +
                            "' '" + test::ProductBinary("vrxctl") + "' --workdir '" + dir / "work" +
                            "' --language 2 --port " + line + " " + args + " 2>'" + file + "'";
    test::ChildProcess p("/bin/sh", {"-c", cmd});
    out.clear();
    for (;;) {
      std::string l = p.ReadLine();
      if (l == "<eof>" || l == "<timeout>") break;
      out.push_back(l);
    }
    const int rc = p.Wait();
    errors = test::ReadFileBytes(file);
    return rc;
  }
  test::TempDir dir;
  std::unique_ptr<test::ChildProcess> sim;
  std::string line;
};

TEST_F(VrxctlTrend, WritesTheLogAndTheBufferOfTheFirstLoaderCopy) {
  StartSim();
  std::vector<std::string> out;
  std::string errors;
  ASSERT_EQ(Run("trend --count 3", out, errors), 0) << errors;
  // Group 1 of the delivered definitions: PV of the four channels of
  // station 1; the demo line has PV 1187 on channel 1 and 795 on channel 2.
  ASSERT_EQ(out.size(), 3u) << errors;
  for (const std::string& l : out) {
    EXPECT_EQ(std::count(l.begin(), l.end(), ','), 9) << l;
    EXPECT_NE(l.find(",1187,795,"), std::string::npos) << l;
  }
  const std::string log = test::ReadFileBytes(dir / "work/DATA/DataTrend1_1.csv");
  EXPECT_EQ(log.rfind("St-(Ch),1-(1),1-(2),1-(3),1-(4),,,,,\r\n", 0), 0u) << log;
  EXPECT_NE(log.find(out[2] + "\r\n"), std::string::npos);

  platform::SharedBlock block;
  ASSERT_EQ(block.Open(dir / "run", "VRXLD_LDTrBuf1", platform::SharedBlock::Access::ReadOnly), 0);
  ASSERT_EQ(block.Size(), trend::kTrendBufferSize);
  const auto* b = static_cast<const trend::TrendBuffer*>(block.Data());
  EXPECT_EQ(b->headerReady, 1);
  EXPECT_EQ(b->lastIndex, 2);
  EXPECT_EQ(b->sampleCounts[0], 3);
  EXPECT_EQ(b->sampleCounts[4], 0);
  EXPECT_DOUBLE_EQ(b->pens[1].samples[2], 795.0);
  EXPECT_EQ(b->pens[0].station, 0);
  EXPECT_EQ(b->pens[3].channel, 3);
  EXPECT_STREQ(b->pens[0].itemName, "Process value (PV)");
}

TEST_F(VrxctlTrend, RefusedWhileALoaderSamplesTheTrend) {
  StartSim();
  platform::NamedLock loader;  // as a running loader's sampling thread holds it
  ASSERT_EQ(loader.Open(dir / "run", trend::SamplingLockName("", 2)), 0);
  ASSERT_TRUE(loader.TryLock());
  std::vector<std::string> out;
  std::string errors;
  EXPECT_EQ(Run("trend --trend 2 --count 1", out, errors), 1);
  EXPECT_NE(errors.find("trend 2 is sampled by a running loader"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(dir / "work/DATA/DataTrend1_2.csv"));
  loader.Unlock();
  EXPECT_EQ(Run("trend --trend 2 --count 1", out, errors), 0) << errors;
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(VrxctlTrend, WrongOptionsAreRefused) {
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
