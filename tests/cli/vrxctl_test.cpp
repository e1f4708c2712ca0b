// vrxctl against the simulated line, as an engineer would use it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/support/child_process.h"
#include "tests/support/pymodbus_peer.h"
#include "tests/support/test_env.h"

namespace vrx {
namespace {

class Vrxctl : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  }
  void StartSim(std::vector<std::string> args) {
    sim = std::make_unique<test::ChildProcess>(test::ProductBinary("vrx-sim"), args);
    line = sim->ReadLine();
    ASSERT_EQ(line.rfind("/dev/", 0), 0u) << line;
  }
  // Runs vrxctl with its output and errors together; returns the exit code.
  int Run(const std::string& args, std::vector<std::string>& out) {
    const std::string cmd = "VRX_RUNTIME_DIR='" + dir / "run" + "' XDG_CONFIG_HOME='" + dir.Path() +
                            "' '" + test::ProductBinary("vrxctl") + "' --workdir '" + dir / "work" +
                            "' --language 2 --port " + line + " " + args + " 2>&1";
    test::ChildProcess p("/bin/sh", {"-c", cmd});
    out.clear();
    for (;;) {
      std::string l = p.ReadLine();
      if (l == "<eof>" || l == "<timeout>") break;
      out.push_back(l);
    }
    return p.Wait();
  }
  test::TempDir dir;
  std::unique_ptr<test::ChildProcess> sim;
  std::string line;
};

// A wrong command line is refused (exit 2) with a message naming what is
// wrong, before anything goes on the line.
TEST_F(Vrxctl, WrongCommandLinesAreRefusedAndNamed) {
  line = dir / "no-such-device";  // nothing here may get as far as the line
  const std::string file = dir / "p.dat";
  const std::pair<std::string, const char*> cases[] = {
      {"frobnicate", "unknown command frobnicate"},
      {"", "no command given"},
      {"--bogus read 1 40001", "unknown option --bogus"},
      {"--port= read 1 40001", "--port needs a value"},
      {"--baud=123 read 1 40001", "no such rate"},
      {"--parity maybe read 1 40001", "--parity"},
      {"--kind 9 list " + file, "--kind takes 1..5"},
      {"--classification 7 read 1 40001", "--classification takes 0..3"},
      {"--language 0 read 1 40001", "--language takes 1..5"},
      {"--port comX read 1 40001", "comN needs a number"},
      {"read x 40001", "STATION must be 1..32"},
      {"read 1 40000", "REGISTER must be"},
      {"read 1 39999 2", "stay within the input or the holding registers"},
      {"read 1 40001 1001", "COUNT must be"},
      {"write 1 40001 70000", "is not a 16-bit number"},
      {"write 1 40001", "write needs"},
      {"upload --out " + file, "upload needs --stations LIST"},
      {"upload --stations 1", "upload needs --out"},
      {"download " + file, "download needs --stations LIST"},
      {"download --stations 1", "download needs FILE.dat"},
      {"diff a b c", "diff needs"},
      {"list " + file, "list needs --kind"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    std::vector<std::string> out;
    EXPECT_EQ(Run(args, out), 2);
    std::string all;
    for (const auto& l : out) all += l + "\n";
    EXPECT_NE(all.find(message), std::string::npos) << all;
  }
}

TEST_F(Vrxctl, ReadsAndWritesRegisters) {
  StartSim({});
  std::vector<std::string> out;
  ASSERT_EQ(Run("read 1 30201 4", out), 0);
  // The model code of the demo line's station 1, one character per register.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "30201 86");  // V
  EXPECT_EQ(out[3], "30204 65");  // A, the module kind
  ASSERT_EQ(Run("write 1 41001 777 -5", out), 0);
  ASSERT_EQ(Run("--baud 19200 read 1 41001 2", out), 0);  // options after or before
  EXPECT_EQ(out, (std::vector<std::string>{"41001 777", "41002 65531"}));
  // The whole model code, blank-padded to 13 characters.
  ASSERT_EQ(Run("read 1 30201 13", out), 0);
  std::string code;
  for (const std::string& l : out) code += static_cast<char>(std::stoi(l.substr(l.find(' ') + 1)));
  EXPECT_EQ(code, "VRXASKK00GC  ");
}

TEST_F(Vrxctl, FailuresNameTheResult) {
  StartSim({});
  std::vector<std::string> out;
  EXPECT_EQ(Run("read 9 41001", out), 1);  // no module at station 9
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.back().find("result 20"), std::string::npos) << out.back();
  EXPECT_EQ(Run("read 1 49990", out), 1);  // a register the module lacks
  EXPECT_NE(out.back().find("result -13"), std::string::npos) << out.back();
  EXPECT_EQ(Run("write 1 31001 5", out), 2);  // input registers are not written
  EXPECT_EQ(Run("frobnicate", out), 2);
}

TEST_F(Vrxctl, UploadSavesAFileThatDownloadRestores) {
  StartSim({});
  std::vector<std::string> out;
  const std::string file = dir / "plant.dat";
  ASSERT_EQ(Run("upload --stations 1-2,17 --out " + file, out), 0)
      << (out.empty() ? "" : out.back());
  EXPECT_EQ(std::filesystem::file_size(file), 1602304u);
  // Change the module, then put the saved set back.
  ASSERT_EQ(Run("write 1 41001 999", out), 0);
  ASSERT_EQ(Run("download " + file + " --stations 1", out), 0) << (out.empty() ? "" : out.back());
  ASSERT_EQ(Run("read 1 41001", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"41001 1250"}));
  // A station list that is not one is refused before anything is sent.
  EXPECT_EQ(Run("download " + file + " --stations 1,40", out), 2);
  EXPECT_EQ(Run("download " + file + " --stations 4-2", out), 2);
  // A station the file does not define is refused before anything is sent.
  EXPECT_EQ(Run("download " + file + " --stations 3", out), 2);
  // A station that does not answer is reported; the others are still saved.
  EXPECT_EQ(Run("upload --stations 1,9 --out " + (dir / "partial.dat"), out), 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "partial.dat"));
}

TEST_F(Vrxctl, DiffReviewsWhatADownloadWouldChange) {
  StartSim({});
  std::vector<std::string> out;
  const std::string a = dir / "a.dat", b = dir / "b.dat";
  ASSERT_EQ(Run("upload --stations 1,2,17 --out " + a, out), 0) << (out.empty() ? "" : out.back());
  // The modules still hold the file.
  EXPECT_EQ(Run("diff " + a, out), 0) << (out.empty() ? "" : out.back());
  EXPECT_TRUE(out.empty()) << out[0];
  ASSERT_EQ(Run("write 1 41001 1400", out), 0);
  ASSERT_EQ(Run("write 17 40301 3", out), 0);
  // Old is the modules, new the file.
  EXPECT_EQ(Run("diff " + a, out), 1);
  EXPECT_EQ(out, (std::vector<std::string>{"ST= 1 CH=1 SV Set value (SV): 1400 -> 1250 °C",
                                           "ST=17 CH=- DI01FN DI1 function: AT -> NONE"}));
  EXPECT_EQ(Run("diff " + a + " --stations 17", out), 1);
  EXPECT_EQ(out.size(), 1u);
  // Two files: no line needed.
  ASSERT_EQ(Run("upload --stations 1,2,17 --out " + b, out), 0);
  EXPECT_EQ(Run("diff " + a + " " + b, out), 1);
  EXPECT_EQ(out.front(), "ST= 1 CH=1 SV Set value (SV): 1250 -> 1400 °C");
  EXPECT_EQ(Run("diff " + a + " " + a, out), 0);
  EXPECT_TRUE(out.empty());
  // What cannot be compared is said, and the status tells it apart.
  EXPECT_EQ(Run("diff " + a + " " + (dir / "missing.dat"), out), 3);
  const std::string junk = dir / "junk.dat";
  test::WriteFileBytes(junk, std::string(1000, '\x7f'));  // not a parameter set
  EXPECT_EQ(Run("diff " + junk, out), 3);
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.back().find("junk.dat"), std::string::npos) << out.back();
  EXPECT_EQ(Run("diff " + a + " " + junk, out), 3);
  EXPECT_EQ(Run("diff " + a + " --stations 0-3", out), 2);
  EXPECT_EQ(Run("diff", out), 2);
}

TEST_F(Vrxctl, DiffSaysWhichStationsItCouldNotRead) {
  StartSim({});
  std::vector<std::string> out;
  const std::string a = dir / "a.dat";
  ASSERT_EQ(Run("upload --stations 1,3 --out " + a, out), 0);
  sim.reset();
  StartSim({"--silent", "3"});
  EXPECT_EQ(Run("diff " + a, out), 3);
  bool told = false;
  for (const auto& l : out) told = told || l.find("station 3 was not read") != std::string::npos;
  EXPECT_TRUE(told);
  // A station asked for by name that the file does not define.
  EXPECT_EQ(Run("diff " + a + " --stations 1,5", out), 3);
  told = false;
  for (const auto& l : out) told = told || l.find("station 5 is not defined") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(Vrxctl, GatewayMode) {
  StartSim({"--gateway"});
  std::vector<std::string> out;
  ASSERT_EQ(Run("--gateway write 2 41001 321", out), 0);
  ASSERT_EQ(Run("--gateway read 2 41001", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"41001 321"}));
}

// Against a slave that is not ours: python3-pymodbus on one end of a socat
// pty pair (station 5, holding registers 40001.. hold 1000 + n).
TEST_F(Vrxctl, AgainstAnIndependentSlave) {
  test::PymodbusPeer peer(dir.Path());
  if (!peer.Missing().empty()) GTEST_SKIP() << peer.Missing();
  ASSERT_TRUE(peer.Ready()) << "the pymodbus slave did not start";
  line = peer.Path();
  std::vector<std::string> out;
  ASSERT_EQ(Run("--baud 19200 read 5 40001 3", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"40001 1000", "40002 1001", "40003 1002"}));
  ASSERT_EQ(Run("--baud 19200 write 5 40002 4242", out), 0);
  ASSERT_EQ(Run("--baud 19200 read 5 40002", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"40002 4242"}));
  EXPECT_EQ(Run("--baud 19200 read 5 40100", out), 1);  // beyond its registers: exception 2
  EXPECT_NE(out.back().find("result -13"), std::string::npos) << out.back();
}

}  // namespace
}  // namespace vrx
