// vrxctl against the simulated line, as an engineer would use it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "loader/catalogue/station_store.h"
#include "tests/cli/vrxctl_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/pymodbus_peer.h"
#include "tests/support/test_env.h"

namespace vrx {
namespace {

using Vrxctl = test::VrxctlFixture;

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
      {"set", "set needs"},
      {"set " + file + " 1", "set needs"},
      {"set " + file + " 1 SV", "set takes ID=VALUE, not SV"},
      {"set " + file + " 1 =5", "set takes ID=VALUE"},
      {"set 40 SV=1", "STATION must be 1..32"},
      {"set " + file + " 0.1 SV=1", "STATION must be 1..32"},
      {"set 1 SV=1 --out " + file, "--out goes with set FILE.dat only"},
      {"--poll-timeout 0 set 1 SV=1", "--poll-timeout takes 1..86400"},
      {"get 1", "get needs"},
      {"get " + file + " 1 SV=1", "get takes parameter identifiers, not SV=1"},
      {"get " + file + " 1 SV --out " + file, "--out goes with set FILE.dat only"},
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

// A module keeps the value it echoes, also one its recalculation would
// change (a decimal point more than the input shows): only the other
// registers follow. --verify reads the registers back: a command the module
// has ended at once holds 0 again.
TEST_F(Vrxctl, WriteTellsAValueTheModuleDidNotKeep) {
  StartSim({"--trigger-ms", "0"});  // a command ends before the next request
  std::vector<std::string> out;
  std::string errors;
  ASSERT_EQ(Run("write 1 41022 3", out, errors), 0) << errors;
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(Run("read 1 41022", out), 0);
  EXPECT_EQ(out, std::vector<std::string>{"41022 3"});
  ASSERT_EQ(Run("write 1 41022 0 --verify", out, errors), 0) << errors;
  EXPECT_TRUE(out.empty());

  ASSERT_EQ(Run("write 1 41005 1", out, errors), 0) << errors;  // the echo is right
  EXPECT_EQ(Run("write 1 41005 1 --verify", out, errors), 1);
  EXPECT_NE(errors.find("register 41005 of station 1 holds 0 after 1 was written: the module "
                        "did not keep the value"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(out.empty());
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

// status: one line per bar of the status screen, a silent station named,
// the status registers as the modules give them.
TEST_F(Vrxctl, StatusListsTheModulesInTheScreensOrder) {
  StartSim({"--silent", "4"});
  std::vector<std::string> out;
  std::string errors;
  EXPECT_EQ(Run("status --stations 18,17,1-5", out, errors), 1);  // station 4 is silent
  EXPECT_EQ(out, (std::vector<std::string>{
                     "1\tVRXASKK00GC\t82 65 65 65 65 78 78 0 0 0",
                     "2\tVRXBHKN00GC\t82 65 65 45 45 78 78 0 0 0",
                     "3\tVRXVM4000G\t82 65 65 65 65 78 78 0 0 0",
                     "4\t-\tno answer",
                     "5\tVRXTI4000G\t82 65 65 65 65 78 78 0 0 0",
                     "17\tVRXEMPT00G\t82 45 45 45 45 78 78 0 0 0",
                     "18\tVRXEIPT00G\t82 45 45 45 45 78 78 0 0 0",
                 }));
  EXPECT_EQ(errors, "");
  // Every listed station answers: exit 0. Nothing answers at 64 or 128 on
  // the demo line, so neither is listed.
  EXPECT_EQ(Run("status --stations 2,17", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"2\tVRXBHKN00GC\t82 65 65 45 45 78 78 0 0 0",
                                           "17\tVRXEMPT00G\t82 45 45 45 45 78 78 0 0 0"}));
  EXPECT_EQ(Run("status 1", out), 2);
  EXPECT_EQ(Run("status --stations 40", out), 2);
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
  // A station that does not answer is reported, and a set without it is not saved.
  EXPECT_EQ(Run("upload --stations 1,9 --out " + (dir / "partial.dat"), out), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "partial.dat"));
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// The station record layout of a parameter file: the defined flag at 0, the
// model code cells at 8, the register image at 72 (register R at R - 30000).
std::string ModelCodeInFile(const std::string& bytes, int station) {
  std::string code;
  const std::size_t at = static_cast<std::size_t>(station - 1) * 50072;
  for (int k = 0; k < 13; ++k) code += bytes.at(at + 8 + 2 * static_cast<std::size_t>(k));
  return code;
}
int DefinedInFile(const std::string& bytes, int station) {
  return bytes.at(static_cast<std::size_t>(station - 1) * 50072);
}
int RegisterInFile(const std::string& bytes, int station, int reg) {
  const std::size_t at = static_cast<std::size_t>(station - 1) * 50072 + 72 +
                         2 * static_cast<std::size_t>(reg - 30000);
  return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1))
                                                        << 8;
}

// init writes the loader's initial value start-up; a model code that does not
// fit its station is refused and nothing is written. It does not use the line.
TEST_F(Vrxctl, InitWritesTheInitialValueStartup) {
  line = dir / "no-such-device";
  const std::string file = dir / "init.dat";
  std::vector<std::string> out;
  const std::pair<std::string, const char*> refused[] = {
      {"1=ABCASKK00GC", "station 1: the model code ABCASKK00GC does not begin with VRX"},
      {"1=VRXASKK00GC,17=VRXASKK00GC", "station 17: the model code VRXASKK00GC has kind letter A"},
      {"5=VRXEMPT00G", "station 5: the model code VRXEMPT00G has kind letter E"},
      {"1=VRXASKK00GC0000", "is longer than 13 characters"},
  };
  for (const auto& [stations, message] : refused) {
    SCOPED_TRACE(stations);
    std::string errors;
    EXPECT_EQ(Run("init --stations " + stations + " --out " + file, out, errors), 1);
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
    EXPECT_NE(errors.find("nothing was written"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  const std::pair<std::string, const char*> wrong[] = {
      {"init --out " + file, "init needs --stations"},
      {"init --stations 1=VRXASKK00GC", "init needs --out"},
      {"init --stations 1,2 --out " + file, "is not STATION=MODEL_CODE"},
      {"init --stations 0=VRXASKK00GC --out " + file, "is not 1..32"},
      {"init " + file + " --stations 1=VRXASKK00GC", "init takes no file argument"},
      {"init --classification 1 --stations 1=VRXCSKD37G --out " + file, "takes no --stations"},
  };
  for (const auto& [args, message] : wrong) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args, out), 2);
    EXPECT_NE(Joined(out).find(message), std::string::npos) << Joined(out);
  }

  ASSERT_EQ(Run("init --stations 1=VRXASKK00GC,3=VRXVV4000G,17=VRXEMPT00G --out " + file, out), 0)
      << Joined(out);
  const std::string bytes = test::ReadFileBytes(file);
  ASSERT_EQ(bytes.size(), 1602304u);
  for (int s = 1; s <= 32; ++s)
    EXPECT_EQ(DefinedInFile(bytes, s), s == 1 || s == 3 || s == 17 ? 1 : 0) << s;
  EXPECT_EQ(ModelCodeInFile(bytes, 3), "VRXVV4000G   ");
  // A control default, and the analog module's own output signal (0..10 V
  // for a V in position 5) on every channel.
  EXPECT_EQ(RegisterInFile(bytes, 1, 41080), 1000);
  for (int reg : {41090, 42090, 43090, 44090}) EXPECT_EQ(RegisterInFile(bytes, 3, reg), 2) << reg;
  // It loads as a parameter file and shows as the sheet would.
  ASSERT_EQ(Run("get " + file + " 3.4 AOTYP", out), 0) << Joined(out);
  EXPECT_EQ(out, std::vector<std::string>{"AOTYP 0-10V"});

  // The communication classifications: station 1 alone, with the fixed code
  // of the classification for the language (F for language 1, G otherwise).
  const struct {
    const char* args;
    const char* code;
  } com[] = {
      {"--classification 1 --language 1", "VRXCSKD37F   "},
      {"--classification 1", "VRXCSKD37G   "},
      {"--classification 2 --language 1", "VRXCWKD37F   "},
      {"--classification 3", "VRXCUKD37G   "},
  };
  for (const auto& c : com) {
    SCOPED_TRACE(c.args);
    const std::string comFile = dir / "com.da";
    ASSERT_EQ(Run(std::string(c.args) + " init --out " + comFile, out), 0) << Joined(out);
    const std::string b = test::ReadFileBytes(comFile);
    EXPECT_EQ(ModelCodeInFile(b, 1), c.code);
    for (int s = 1; s <= 32; ++s) EXPECT_EQ(DefinedInFile(b, s), s == 1 ? 1 : 0) << s;
  }
}

// A set that init wrote goes to the modules of the demo line as it is.
TEST_F(Vrxctl, InitFileDownloadsToTheSimulatedLine) {
  StartSim({});
  const std::string file = dir / "fresh.dat";
  std::vector<std::string> out;
  ASSERT_EQ(Run("init --stations 1=VRXASKK00GC,3=VRXVM4000G,17=VRXEMPT00G --out " + file, out), 0)
      << Joined(out);
  ASSERT_EQ(Run("read 1 41001", out), 0);
  EXPECT_EQ(out, std::vector<std::string>{"41001 1250"});  // the demo line's own set value
  ASSERT_EQ(Run("download " + file + " --stations 1,3,17", out), 0) << Joined(out);
  const int fresh = RegisterInFile(test::ReadFileBytes(file), 1, 41001);
  ASSERT_EQ(Run("read 1 41001", out), 0);
  EXPECT_EQ(out, std::vector<std::string>{"41001 " + std::to_string(fresh)});
  // Nothing differs between the modules and the file afterwards.
  ASSERT_EQ(Run("diff " + file + " --stations 1,3,17", out), 0) << Joined(out);
}

// An upload that fails leaves the parameter set it would have replaced as
// it was: a station that stays silent, a line that goes away halfway.
TEST_F(Vrxctl, FailedUploadKeepsTheFileItWouldReplace) {
  StartSim({});
  std::vector<std::string> out;
  const std::string file = dir / "plant.dat";
  ASSERT_EQ(Run("upload --stations 1,2 --out " + file, out), 0) << Joined(out);
  const std::string before = test::ReadFileBytes(file);
  ASSERT_EQ(Run("write 1 41001 999", out), 0);  // what a replaced file would show

  sim.reset();
  StartSim({"--silent", "2"});
  EXPECT_EQ(Run("upload --stations 1,2 --out " + file, out), 1);
  EXPECT_NE(Joined(out).find("station 2 does not answer"), std::string::npos) << Joined(out);
  EXPECT_NE(Joined(out).find("nothing was saved"), std::string::npos) << Joined(out);
  EXPECT_EQ(test::ReadFileBytes(file), before);

  sim.reset();
  StartSim({"--disconnect-after", "30"});
  EXPECT_EQ(Run("upload --stations 1,2 --out " + file, out), 1);
  EXPECT_NE(Joined(out).find("nothing was saved"), std::string::npos) << Joined(out);
  EXPECT_EQ(test::ReadFileBytes(file), before);
  // No temporary file is left beside it either.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// Registers a module refuses (exception 2) are no line fault, but they did
// not move: an upload names them, a download that could not write them fails.
TEST_F(Vrxctl, RegistersAModuleRefusesAreNamed) {
  StartSim({"--exception", "41005:2"});
  std::vector<std::string> out;
  std::string errors;
  const std::string file = dir / "plant.dat";
  ASSERT_EQ(Run("upload --stations 1 --out " + file, out, errors), 0) << errors;
  EXPECT_NE(errors.find("station 1 refused registers 41001-41008 (result -13: "), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("not read"), std::string::npos) << errors;

  EXPECT_EQ(Run("download " + file + " --stations 1", out, errors), 1);
  EXPECT_NE(errors.find("station 1 refused registers 41001-41008"), std::string::npos) << errors;
  EXPECT_NE(errors.find("not written"), std::string::npos) << errors;
}

// An --out that cannot take the file is refused before anything is sent:
// the line here is no device, so getting as far as the line fails otherwise.
TEST_F(Vrxctl, UploadRefusesAnOutThatCannotBeReplaced) {
  line = dir / "no-such-device";
  std::vector<std::string> out;
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(Run("upload --stations 1 --out " + (dir / "folder"), out), 2);
  EXPECT_NE(Joined(out).find("is a folder"), std::string::npos) << Joined(out);

  // Made read-only with its mode bits, which hold for root as well.
  const std::string kept = dir / "kept.dat";
  test::WriteFileBytes(kept, "a parameter set");
  ::chmod(kept.c_str(), 0444);
  EXPECT_EQ(Run("upload --stations 1 --out " + kept, out), 1);
  EXPECT_NE(Joined(out).find("kept.dat is read-only; it is not replaced"), std::string::npos)
      << Joined(out);
  EXPECT_EQ(test::ReadFileBytes(kept), "a parameter set");
  std::filesystem::create_symlink(kept, dir / "link.dat");  // the same through a symlink
  EXPECT_EQ(Run("upload --stations 1 --out " + (dir / "link.dat"), out), 1);
  EXPECT_NE(Joined(out).find("is read-only"), std::string::npos) << Joined(out);

  EXPECT_EQ(Run("upload --stations 1 --out " + (dir / "missing/p.dat"), out), 1);
  EXPECT_NE(Joined(out).find("cannot write into " + (dir / "missing")), std::string::npos)
      << Joined(out);
  for (const auto& l : out) EXPECT_EQ(l.find("no-such-device"), std::string::npos) << l;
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

// --- set and get --------------------------------------------------------------

using catalogue::StationRecord;

// A parameter set as an engineer's file holds it: marks of earlier edits,
// firmware versions, an odd defined flag and bytes no parameter uses, all of
// which an edit must leave alone.
class ParameterFile {
 public:
  ParameterFile() : records_(33) {
    Station(1, "VRXASKK00GC", "0200", 1);
    // Channel 1: a 0-5 V input scaled 0.0..800.0 (its range is the
    // engineer's), the set value limited to 0.0..600.0.
    Set(1, 41020, 22);
    Set(1, 41022, 1);
    Set(1, 41023, 8000);
    Set(1, 41031, 6000);
    Set(1, 41001, 250);
    Set(1, 40101, 15);
    // Channel 2: a thermocouple, whose range the module fixes.
    Set(1, 42020, 9);
    Set(1, 42023, 1200);
    Set(1, 43020, 22);
    // Channel 4: alarm 1 in percent of the output.
    Set(1, 44100, 35);
    Set(1, 44101, 250);
    Mark(1, 41001, catalogue::kMarkDiffersModule);
    Mark(1, 41061, catalogue::kMarkDiffersModule);
    Mark(1, 42001, catalogue::kMarkDiffersDefault);
    Station(2, "VRXBHKN00GC", "0100", 7);
    Set(2, 41001, 600);
    Set(2, 41031, 1000);
    Set(2, 41032, 0xFF9C);  // -100
    records_[1].reserved1[2] = 0x5A;
    records_[2].reserved2[1] = 0xA5;
    records_[5].registerImage[11001] = 4711;  // a station not defined keeps its bytes too
  }
  void Set(int station, int reg, std::uint16_t value) {
    records_[station].registerImage[reg - catalogue::kFirstInputRegister] = value;
  }
  void Mark(int station, int reg, std::uint8_t mark) {
    records_[station].writeMarks[reg - catalogue::kFirstHoldingRegister] = mark;
  }
  std::string Bytes() const {
    std::string bytes;
    for (int s = 1; s <= 32; ++s)
      bytes.append(reinterpret_cast<const char*>(&records_[s]), sizeof(StationRecord));
    return bytes;
  }

 private:
  void Station(int s, const std::string& code, const std::string& version, int exists) {
    StationRecord& r = records_[s];
    r.existsCopy = exists;
    const std::string padded = (code + "             ").substr(0, 13);
    for (std::size_t i = 0; i < padded.size(); ++i) r.modelCode[i] = padded[i];
    for (std::size_t i = 0; i < 4; ++i) r.versionCode[i] = version[i];
    r.versionValid = 1;
  }
  std::vector<StationRecord> records_;
};

struct Edit {
  int station, reg;
  std::uint16_t value;
};

TEST_F(Vrxctl, SetEditsOnlyTheChangedWordsAndMarksOfAFile) {
  line = dir / "no-such-device";  // offline: nothing may use the line
  const std::string file = dir / "plant.dat";
  const struct {
    std::string args;
    std::vector<std::string> printed;
    std::vector<Edit> edits;  // each also marked as changed
  } cases[] = {
      {"1 SV=30.0", {"1 41001 250 300"}, {{1, 41001, 300}}},
      {"1.1 SV=30.04", {"1 41001 250 300"}, {{1, 41001, 300}}},  // cut to the shown decimals
      {"1 SV=30.0 RUNSTOP=RUN CLOCK=09:05",
       {"1 40105 0 905", "1 41001 250 300", "1 41002 0 1"},
       {{1, 40105, 905}, {1, 41001, 300}, {1, 41002, 1}}},
      {"1 RUNSTOP=1", {"1 41002 0 1"}, {{1, 41002, 1}}},    // a selection by number
      {"1 RUNSTOP=run", {"1 41002 0 1"}, {{1, 41002, 1}}},  // by its text, in any case
      {"1.3 AL1TYP=3", {"1 43100 0 3"}, {{1, 43100, 3}}},
      {"1 SCAN=0A1F", {"1 40201 0 2591"}, {{1, 40201, 0x0A1F}}},
      {"1 LOOPEN=0101", {"1 40101 15 5"}, {{1, 40101, 5}}},
      {"2 SV=-5", {"2 41001 600 65531"}, {{2, 41001, 65531}}},
      {"1 SV=25.0", {}, {}},  // the value it holds: nothing changes, nothing is marked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ParameterFile expected;
    const std::string before = expected.Bytes();
    for (const Edit& e : c.edits) {
      expected.Set(e.station, e.reg, e.value);
      expected.Mark(e.station, e.reg, catalogue::kMarkChanged);
    }
    test::WriteFileBytes(file, before);
    std::vector<std::string> out;
    std::string errors;
    ASSERT_EQ(Run("set " + file + " " + c.args, out, errors), 0) << errors;
    EXPECT_EQ(out, c.printed);
    EXPECT_TRUE(test::ReadFileBytes(file) == expected.Bytes()) << "the file holds other bytes";
  }

  // --out: the edited set goes there, the file read stays as it was.
  ParameterFile expected;
  const std::string before = expected.Bytes();
  expected.Set(1, 41001, 300);
  expected.Mark(1, 41001, catalogue::kMarkChanged);
  test::WriteFileBytes(file, before);
  std::vector<std::string> out;
  ASSERT_EQ(Run("set " + file + " 1 SV=30.0 --out " + (dir / "new.dat"), out), 0);
  EXPECT_TRUE(test::ReadFileBytes(file) == before);
  EXPECT_TRUE(test::ReadFileBytes(dir / "new.dat") == expected.Bytes());
  EXPECT_EQ(out, (std::vector<std::string>{"1 41001 250 300"}));
}

TEST_F(Vrxctl, SetRefusesWhatTheSheetRefusesAndWritesNothing) {
  line = dir / "no-such-device";
  const std::string file = dir / "plant.dat";
  const std::string before = ParameterFile().Bytes();
  const struct {
    std::string args;
    std::vector<std::string> told;  // each in the message
  } cases[] = {
      {"1 SV=900.0",
       {"SV (Set value (SV)) on station 1 channel 1", "\"900.0\"", "outside",
        "allowed: 0.0 to 600.0 °C"}},
      {"1 SV=abc", {"SV", "\"abc\" is not a number", "0.0 to 600.0 °C"}},
      {"1 SV=30.0 PBAND=1.5x", {"PBAND", "\"1.5x\" is not a number"}},  // the first is not kept
      {"1 CLOCK=09:65", {"CLOCK", "\"09:65\" is not a time of day", "00:00 to 23:59"}},
      {"1 CLOCK=0905", {"CLOCK", "is not a time of day HH:MM"}},
      {"1 SCAN=0G1F", {"SCAN", "not a hexadecimal word"}},
      {"1.3 INTYP=0", {"INTYP", "channel 3", "excluded", "1 PT2"}},
      {"1 AL1TYP=34", {"AL1TYP", "\"34\" is an excluded value", "33, 35"}},
      {"1 RUNSTOP=2", {"RUNSTOP", "not one of the options", "allowed: 0 STOP, 1 RUN"}},
      {"1 RUNSTOP=GO", {"RUNSTOP", "\"GO\" is not one of the options"}},
      {"1.2 RNGH=100.0", {"RNGH", "channel 2 is read-only"}},
      {"1 PV=5", {"PV", "is read-only"}},
      {"1 SVX=5", {"station 1 (VRXASKK00GC) has no parameter SVX"}},
      {"1 SVLIMHXY=5", {"has no parameter SVLIMHXY"}},  // the table's 8 characters are not enough
      {"1.5 SV=5", {"SV", "there is no channel 5; channels are 1..4"}},
      {"1.0 SV=5", {"no channel 0"}},
      {"1.2 CLOCK=09:05", {"CLOCK (Clock) does not exist on channel 2 of station 1"}},
      {"2.3 SV=5", {"does not exist on channel 3 of station 2"}},  // a 2-loop module
      {"3 SV=5", {"station 3 is not defined in"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    test::WriteFileBytes(file, before);
    std::vector<std::string> out;
    std::string errors;
    EXPECT_EQ(Run("set " + file + " " + c.args + " --out " + (dir / "new.dat"), out, errors), 1);
    for (const std::string& part : c.told)
      EXPECT_NE(errors.find(part), std::string::npos) << part << " not in: " << errors;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(test::ReadFileBytes(file) == before);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.dat"));
  }
  // A file that is no parameter set is named.
  test::WriteFileBytes(file, "short");
  std::vector<std::string> out;
  std::string errors;
  EXPECT_EQ(Run("set " + file + " 1 SV=1", out, errors), 1);
  EXPECT_NE(errors.find("plant.dat is not a parameter file"), std::string::npos) << errors;
}

TEST_F(Vrxctl, GetShowsValuesAsTheSheetDoes) {
  line = dir / "no-such-device";
  const std::string file = dir / "plant.dat";
  test::WriteFileBytes(file, ParameterFile().Bytes());
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"1 SV DP UNIT RUNSTOP CLOCK PBAND LOOPEN SCAN",
       {"SV 25.0 °C", "DP XXX.X", "UNIT °C", "RUNSTOP STOP", "CLOCK 00:00", "PBAND 0.0 %",
        "LOOPEN 1111", "SCAN 0000"}},
      {"1.2 RNGH SV", {"RNGH 1200 °C", "SV 0 °C"}},  // the channel's own decimals
      {"1.4 AL1SP", {"AL1SP 25.0 %"}},               // a percent alarm
      {"2 SV", {"SV 600 °C"}},
  };
  for (const auto& [args, lines] : cases) {
    SCOPED_TRACE(args);
    std::vector<std::string> out;
    std::string errors;
    EXPECT_EQ(Run("get " + file + " " + args, out, errors), 0) << errors;
    EXPECT_EQ(out, lines);
  }
  // What set prints, get reads back.
  std::vector<std::string> out;
  ASSERT_EQ(Run("set " + file + " 1.3 AL1TYP=35 RUNSTOP=RUN", out), 0);
  ASSERT_EQ(Run("get " + file + " 1.3 AL1TYP RUNSTOP", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"AL1TYP 35", "RUNSTOP RUN"}));
  std::string errors;
  EXPECT_EQ(Run("get " + file + " 1 SV NOPE", out, errors), 1);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(errors.find("has no parameter NOPE"), std::string::npos) << errors;
  EXPECT_EQ(Run("get " + file + " 4 SV", out, errors), 1);
  EXPECT_NE(errors.find("station 4 is not defined"), std::string::npos) << errors;
}

// Lowering the upper limit of the set value below it pulls the set value
// down with it, marked, as the loader's offline recalculation does.
TEST_F(Vrxctl, SetAdjustsTheDependentsOfAChange) {
  line = dir / "no-such-device";
  const std::string file = dir / "plant.dat";
  ParameterFile expected;
  test::WriteFileBytes(file, expected.Bytes());
  std::vector<std::string> out;
  std::string errors;
  ASSERT_EQ(Run("set " + file + " 1 SVLIMH=20.0", out, errors), 0) << errors;
  EXPECT_EQ(out, (std::vector<std::string>{"1 41001 250 200", "1 41031 6000 200"}));
  for (const Edit& e : {Edit{1, 41001, 200}, Edit{1, 41031, 200}}) {
    expected.Set(e.station, e.reg, e.value);
    expected.Mark(e.station, e.reg, catalogue::kMarkChanged);
  }
  EXPECT_TRUE(test::ReadFileBytes(file) == expected.Bytes());
}

TEST_F(Vrxctl, SetAndGetOnTheModule) {
  StartSim({"--trigger-ms", "200"});
  std::vector<std::string> out;
  std::string errors;
  ASSERT_EQ(Run("set 1 SV=130", out, errors), 0) << errors;
  EXPECT_EQ(out, (std::vector<std::string>{"1 41001 1250 130"}));
  ASSERT_EQ(Run("get 1 SV RUNSTOP", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"SV 130 °C", "RUNSTOP STOP"}));
  // The value the module holds already: nothing is sent, nothing changed.
  ASSERT_EQ(Run("set 1 SV=130", out), 0);
  EXPECT_TRUE(out.empty());
  // Refused before anything is sent: the module keeps its value.
  EXPECT_EQ(Run("set 1 SV=1300", out, errors), 1);
  EXPECT_NE(errors.find("allowed: 0 to 1200 °C"), std::string::npos) << errors;
  EXPECT_EQ(Run("set 2 AL5TYP=1", out, errors), 1);  // firmware 1.00 lacks alarm 5
  EXPECT_NE(errors.find("not supported by the station's firmware"), std::string::npos) << errors;
  EXPECT_EQ(Run("get 2 AL5TYP", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"AL5TYP -"}));
  ASSERT_EQ(Run("read 1 41001", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"41001 130"}));
  // A limit the set value depends on: the station is read again afterwards.
  ASSERT_EQ(Run("set 1 SVLIMH=1100", out, errors), 0) << errors;
  EXPECT_EQ(out, (std::vector<std::string>{"1 41031 1200 1100"}));
  // A command: followed until the module has ended it and the station
  // re-read, so the trigger is back at OFF and nothing is left changed.
  ASSERT_EQ(Run("set 1.2 ATSTART=ON", out, errors), 0) << errors;
  EXPECT_TRUE(out.empty()) << out[0];
  ASSERT_EQ(Run("get 1.2 ATSTART", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"ATSTART OFF"}));
  EXPECT_EQ(Run("set 9 SV=1", out, errors), 1);
  EXPECT_NE(errors.find("station 9 does not answer: result 20"), std::string::npos) << errors;

  // A module that does not end the command within the time limit.
  sim.reset();
  StartSim({"--trigger-ms", "600000"});
  EXPECT_EQ(Run("set 1 ATSTART=ON --poll-timeout 1", out, errors), 1);
  EXPECT_NE(errors.find("did not end the command ATSTART (Autotuning) on station 1 channel 1 "
                        "within 1 s"),
            std::string::npos)
      << errors;
  EXPECT_EQ(out, (std::vector<std::string>{"1 41005 0 1"}));  // it was written
  ASSERT_EQ(Run("read 1 41005", out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"41005 1"}));
}

// The line goes away just before the write: exit 1, the failure named,
// nothing reported as changed.
TEST_F(Vrxctl, SetOnTheModuleTellsAFailedWrite) {
  // A get reads what a set reads before it writes; count the replies.
  const std::string log = dir / "sim.log";
  sim = std::make_unique<test::ChildProcess>(
      "/bin/sh", std::vector<std::string>{"-c", "exec '" + test::ProductBinary("vrx-sim") +
                                                    "' --verbose 2>'" + log + "'"});
  line = sim->ReadLine();
  ASSERT_EQ(line.rfind("/dev/", 0), 0u) << line;
  std::vector<std::string> out;
  ASSERT_EQ(Run("get 1 SV", out), 0);
  sim.reset();
  int replies = 0;
  std::istringstream text(test::ReadFileBytes(log));
  for (std::string l; std::getline(text, l);) replies += l.find("] tx ") != std::string::npos;
  ASSERT_GT(replies, 2);

  StartSim({"--disconnect-after", std::to_string(replies)});
  std::string errors;
  EXPECT_EQ(Run("set 1 SV=130", out, errors), 1);
  EXPECT_NE(errors.find("writing SV (Set value (SV)) on station 1 channel 1 failed"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(out.empty()) << out[0];
}

}  // namespace
}  // namespace vrx
