// The files of vrxctl's commands: none writes over a file it reads, and the
// edits of one file by several vrxctl at once all arrive.
#include "cli/command_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_edit_lock.h"
#include "platform/runtime_dir.h"
#include "tests/cli/vrxctl_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

// A register word of a parameter file: station records of 50072 bytes, the
// register image at 72 (register R at R - 30000).
std::size_t RegisterOffset(int station, int reg) {
  return static_cast<std::size_t>(station - 1) * 50072 + 72 +
         2 * static_cast<std::size_t>(reg - 30000);
}
int RegisterInFile(const std::string& bytes, int station, int reg) {
  const std::size_t at = RegisterOffset(station, reg);
  return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1))
                                                        << 8;
}
void SetRegisterInFile(std::string& bytes, int station, int reg, int value) {
  const std::size_t at = RegisterOffset(station, reg);
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

class CommandFiles : public test::VrxctlFixture {
 protected:
  void SetUp() override {
    VrxctlFixture::SetUp();
    std::string errors;
    ASSERT_EQ(Run("init --stations 1=VRXASKK00GC,2=VRXBHKN00GC --out '" + file + "'", errors), 0)
        << errors;
  }

  const std::string file = dir / "p.dat";
};

// A file a command writes that is one it reads (after links) is a wrong
// command line: exit 2, the file as it was. An edit's --out may name the
// file it edits: that is the edit in place.
TEST_F(CommandFiles, NoCommandWritesOverAFileItReads) {
  fs::create_symlink(file, dir / "link.dat");
  fs::create_hard_link(file, dir / "hard.dat");
  const std::string log = dir / "work/DATA/DataTrend1_2.csv";
  fs::create_directories(dir / "work/DATA");
  test::WriteFileBytes(log, "a trend log\r\n");
  const struct {
    std::string args;
    std::string overwritten;  // the file that must stay as it was
    std::string message;
  } refused[] = {
      {"list P --kind 1 --pdf P", file, "--pdf " + file + " is the parameter file"},
      {"list P --kind 1 --pdf LINK", file, "which list reads"},
      {"list LINK --kind 2 --pdf HARD", file, "it would be overwritten"},
      {"trend --trend 2 --count 1 --file " + log, log, "the trend log"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.args);
    std::string args = c.args;
    for (const auto& [word, path] : {std::pair<std::string, std::string>{"LINK", dir / "link.dat"},
                                     {"HARD", dir / "hard.dat"},
                                     {"P", file}})
      for (std::size_t at; (at = args.find(" " + word)) != std::string::npos;)
        args.replace(at + 1, word.size(), "'" + path + "'");
    const std::string before = test::ReadFileBytes(c.overwritten);
    std::string errors;
    EXPECT_EQ(Run(args, errors), 2);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_TRUE(test::ReadFileBytes(c.overwritten) == before) << "the file was changed";
  }

  // The edit in place, named with --out (through a link): done.
  const std::string before = test::ReadFileBytes(file);
  std::string errors;
  ASSERT_EQ(Run("copy-channel '" + file + "' 1 1 4 4 --out '" + (dir / "link.dat") + "'", errors),
            0)
      << errors;
  ASSERT_EQ(Run("set '" + file + "' 1 SV=30 --out '" + file + "'", errors), 0) << errors;
  EXPECT_NE(test::ReadFileBytes(file), before);
  EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
}

// Several edits of one file at once, each a process of its own: every
// change arrives, as when they run one after the other.
TEST_F(CommandFiles, EditsOfOneFileAtOnceAllArrive) {
  const std::vector<std::string> edits = {"set FILE 1.1 SV=11", "set FILE 1.2 SV=22",
                                          "set FILE 2.1 SV=33", "copy-channel FILE 1 3 4 4",
                                          "set FILE 2.2 SV=44"};
  auto with = [](std::string args, const std::string& path) {
    args.replace(args.find("FILE"), 4, "'" + path + "'");
    return args;
  };
  // What they give one after the other. Channel 3 of station 1 gets a set
  // value of its own first, so that the copy changes something.
  std::string original = test::ReadFileBytes(file);
  SetRegisterInFile(original, 1, 43001, 777);
  const std::string serial = dir / "serial.dat";
  test::WriteFileBytes(serial, original);
  for (const std::string& e : edits) {
    std::string errors;
    ASSERT_EQ(Run(with(e, serial), errors), 0) << e << ": " << errors;
  }
  const std::string expected = test::ReadFileBytes(serial);
  ASSERT_NE(expected, original);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::WriteFileBytes(file, original);
    std::string script;
    for (std::size_t i = 0; i < edits.size(); ++i) {
      const std::string rc = dir / ("rc" + std::to_string(i));
      // (The inner subshell becomes vrxctl; the outer one keeps its exit code.)
      script += "((" + Command(with(edits[i], file), dir / ("err" + std::to_string(i))) +
                "); echo $? >'" + rc + "') & ";
    }
    test::ChildProcess p("/bin/sh", {"-c", script + "wait"});
    while (p.ReadLine(60000) != "<eof>") {
    }
    ASSERT_EQ(p.Wait(60000), 0);
    for (std::size_t i = 0; i < edits.size(); ++i)
      EXPECT_EQ(test::ReadFileBytes(dir / ("rc" + std::to_string(i))), "0\n")
          << edits[i] << ": " << test::ReadFileBytes(dir / ("err" + std::to_string(i)));
    EXPECT_TRUE(test::ReadFileBytes(file) == expected) << "a change was lost";
  }
}

// Whether the process has the file open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (fs::read_symlink(fd.path(), ec) == path) return true;
  return false;
}
// Whether the process has ended (a zombie until it is reaped).
bool Ended(pid_t pid) {
  const std::string stat = test::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0;
}

// An edit that starts while another one holds the file waits for it and
// then edits what the other one wrote; or, when it may not wait that long,
// says so and writes nothing.
TEST_F(CommandFiles, AnEditWaitsForTheOneInProgress) {
  platform::FileEditLock other;
  ASSERT_EQ(other.Acquire(RuntimeDir(), {file}, platform::DefaultClock(), 0), 0);
  // As the process's open files name it.
  const std::string lockFile =
      fs::canonical(platform::RuntimePath(RuntimeDir(), platform::FileEditLockName(file), ".lock"));
  std::string image = test::ReadFileBytes(file);  // the other edit has read the file
  const int sv = RegisterInFile(image, 1, 41001);

  const std::string err = dir / "waiting.txt";
  // The process is vrxctl itself (exec'd), whose open files are looked at.
  test::ChildProcess waiting("/bin/sh",
                             {"-c", Command("set '" + file + "' 1.1 SV=11 --lock-wait 600", err)});
  // Until it waits for the lock (or, without one, has already ended).
  for (int i = 0; i < 1000 && !HasOpen(waiting.Pid(), lockFile) && !Ended(waiting.Pid()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Ended(waiting.Pid())) << "it did not wait: " << test::ReadFileBytes(err);

  // The other edit ends: its change replaces the file.
  SetRegisterInFile(image, 2, 41001, 4321);
  ASSERT_EQ(platform::WriteFileAtomically(file, image), 0);
  other.Release();
  EXPECT_EQ(waiting.Wait(20000), 0) << test::ReadFileBytes(err);
  const std::string now = test::ReadFileBytes(file);
  EXPECT_EQ(RegisterInFile(now, 2, 41001), 4321) << "the other edit was lost";
  EXPECT_NE(RegisterInFile(now, 1, 41001), sv) << "this edit was lost";

  // Held longer than an edit may wait: refused, nothing written.
  ASSERT_EQ(other.Acquire(RuntimeDir(), {dir / "new.dat"}, platform::DefaultClock(), 0), 0);
  const std::string before = test::ReadFileBytes(file);
  for (const std::string& args :
       {"set '" + file + "' 1.1 SV=12 --out '" + (dir / "new.dat") + "' --lock-wait 0",
        "copy-channel '" + file + "' 1 1 2 2 --out '" + (dir / "new.dat") + "' --lock-wait 1"}) {
    SCOPED_TRACE(args);
    std::string errors;
    EXPECT_EQ(Run(args, errors), 1);
    EXPECT_NE(errors.find("another edit of " + (dir / "new.dat") + " is still running"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("nothing was written"), std::string::npos) << errors;
    EXPECT_TRUE(test::ReadFileBytes(file) == before);
    EXPECT_FALSE(fs::exists(dir / "new.dat"));
  }
  std::string errors;
  EXPECT_EQ(Run("set '" + file + "' 1.1 SV=12 --lock-wait 3601", errors), 2);
}

}  // namespace
}  // namespace vrx
