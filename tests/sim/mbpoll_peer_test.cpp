// An independent master (mbpoll, on libmodbus) against the real vrx-sim.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "tests/sim/sim_process.h"

namespace vrx::sim {
namespace {

// Searches each PATH directory in order for an executable mbpoll, or /usr/bin and /bin when PATH
// is unset; an empty result means none was found.
std::string FindMbpoll() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path p = std::filesystem::path(dir) / "mbpoll";
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

// Runs mbpoll once (it gives up after its own 1 s time-out) and returns
// its output.
std::string Mbpoll(const std::string& program, const std::string& args) {
  // Fixed serial settings (RTU, 19200 baud, 8 data bits, 1 stop bit, no parity) and -1 for a
  // single poll; stderr is merged so that error texts can be searched.
  const std::string command =
      program + " -m rtu -b 19200 -d 8 -s 1 -P none -1 -o 1 " + args + " 2>&1";
  std::string out;
  // If popen fails, the output stays empty, and the tests then find no values in it.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// "[201]: \t86" lines: reference -> value.
std::map<int, long> Values(const std::string& output) {
  std::map<int, long> v;
  // Captures the bracketed reference and a decimal value that may be negative; a repeated
  // reference keeps its last value.
  static const std::regex line(R"(\[(\d+)\]:\s+(-?\d+))");
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
    v[std::stoi((*it)[1])] = std::stol((*it)[2]);
  return v;
}

class MbpollPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    mbpoll_ = FindMbpoll();
    // Without mbpoll the tests are skipped, not failed.
    if (mbpoll_.empty()) GTEST_SKIP() << "mbpoll is not installed (apt-get install mbpoll)";
  }
  std::string mbpoll_;
};

TEST_F(MbpollPeer, ReadsTheModelCodeAndHoldingRegisters) {
  test::SimProcess sim("1,VRXASKK00GC,0200,41001=1250,41002=1\n17,VRXEMPT00G,0100\n", {});
  // Thirteen input registers from reference 201, one character per register, give the padded model
  // code.
  const std::string out = Mbpoll(mbpoll_, "-a 1 -t 3 -r 201 -c 13 " + sim.path);
  const auto v = Values(out);
  ASSERT_EQ(v.size(), 13u) << out;
  std::string model;
  for (const auto& [ref, value] : v) model += static_cast<char>(value);
  EXPECT_EQ(model, "VRXASKK00GC  ");

  const auto holding = Values(Mbpoll(mbpoll_, "-a 1 -t 4 -r 1001 -c 2 " + sim.path));
  EXPECT_EQ(holding, (std::map<int, long>{{1001, 1250}, {1002, 1}}));
  const auto event = Values(Mbpoll(mbpoll_, "-a 17 -t 3 -r 241 -c 4 " + sim.path));
  // The version cells hold characters, so the expected values are character codes.
  EXPECT_EQ(event, (std::map<int, long>{{241, '0'}, {242, '1'}, {243, '0'}, {244, '0'}}));
}

TEST_F(MbpollPeer, WritesWhatItReadsBack) {
  test::SimProcess sim("1,VRXASKK00GC,0200\n", {});
  Mbpoll(mbpoll_, "-a 1 -t 4 -r 1061 " + sim.path + " 321");     // function 6
  Mbpoll(mbpoll_, "-a 1 -t 4 -r 1062 " + sim.path + " 120 30");  // function 16
  // Reading three registers back from 1061 shows that both earlier writes landed.
  const auto v = Values(Mbpoll(mbpoll_, "-a 1 -t 4 -r 1061 -c 3 " + sim.path));
  EXPECT_EQ(v, (std::map<int, long>{{1061, 321}, {1062, 120}, {1063, 30}}));
}

TEST_F(MbpollPeer, SeesTheExceptionsOfAModule) {
  test::SimProcess sim("1,VRXASKK00GC,0200\n", {});
  // Holding register 999 has no row on this module, and type 0 asks for coils; the simulator
  // answers both with an exception, and mbpoll prints its text.
  EXPECT_NE(Mbpoll(mbpoll_, "-a 1 -t 4 -r 999 -c 2 " + sim.path).find("Illegal data address"),
            std::string::npos);
  EXPECT_NE(Mbpoll(mbpoll_, "-a 1 -t 0 -r 1 " + sim.path).find("Illegal function"),
            std::string::npos);
}

TEST_F(MbpollPeer, FindsTheGatewayModuleAt128) {
  // With classification 1, station 1 answers at bus address 128.
  test::SimProcess sim("1,VRXCSKD37G,0100\n", {"--classification", "1"});
  const auto v = Values(Mbpoll(mbpoll_, "-a 128 -t 3 -r 201 -c 4 " + sim.path));
  EXPECT_EQ(v, (std::map<int, long>{{201, 'V'}, {202, 'R'}, {203, 'X'}, {204, 'C'}}));
}

}  // namespace
}  // namespace vrx::sim
