// The real vrx-sim on a real pseudo-terminal, driven by raw Modbus RTU
// frames through termios.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "sim/fault_injector.h"
#include "sim/line_description.h"
#include "tests/sim/frames.h"
#include "tests/sim/sim_process.h"

namespace vrx::sim {
namespace {

using test::RawPort;
using test::ReadRegs;
using test::ReplyValues;
using test::SimProcess;

// Each line gives a station address, a model code, a version and optional register=value presets;
// station 1's register 41001 starts at 1250, and '#' starts a comment.
const char* const kLine =
    "# two modules\n"
    "1,VRXASKK00GC,0200,41001=1250\n"
    "2,VRXBHKN00GC,0100\n"
    "17,VRXEMPT00G,0100\n";

// The size of a read reply of n registers.
std::size_t ReadReply(int n) {
  // Address, function, byte count and the two CRC bytes make 5, plus two bytes per register: 13
  // registers give a 31-byte reply.
  return 5 + 2 * static_cast<std::size_t>(n);
}

TEST(SimPty, ReadsWritesAndRefusesThroughARealTerminal) {
  SimProcess sim(kLine, {});
  // rfind with position 0 only matches at the start, so this checks that the path begins with
  // "/dev/pts/".
  ASSERT_EQ(sim.path.rfind("/dev/pts/", 0), 0u) << sim.path;
  RawPort port(sim.path);

  // The 13 registers read back the 11-character model code followed by two spaces.
  EXPECT_EQ(test::Chars(ReplyValues(port.Transact(ReadRegs(1, 30201, 13), ReadReply(13)))),
            "VRXASKK00GC  ");
  EXPECT_EQ(ReplyValues(port.Transact(ReadRegs(1, 41001, 1), ReadReply(1))),
            std::vector<std::uint16_t>{1250});

  const Bytes write = test::WriteMany(1, 41001, {300, 1});
  // The write reply echoes the start address and count: register 41001 goes out as 1000 (0x03E8)
  // and the count is 2, in 8 bytes with the CRC.
  EXPECT_EQ(port.Transact(write, 8), test::Rtu({1, 16, 0x03, 0xE8, 0, 2}));
  EXPECT_EQ(ReplyValues(port.Transact(ReadRegs(1, 41001, 2), ReadReply(2))),
            (std::vector<std::uint16_t>{300, 1}));

  // Station 2 has no register 43001, so function 3 is refused with a 5-byte exception reply.
  EXPECT_EQ(port.Transact(ReadRegs(2, 43001, 1), 5), ExceptionReply(2, 3, kIllegalDataAddress));
  // Station 17 refuses function 1.
  EXPECT_EQ(port.Transact(test::Rtu({17, 1, 0, 0, 0, 8}), 5),
            ExceptionReply(17, 1, kIllegalFunction));
  // A count of 126 is above the 125 registers a single Modbus read may ask for, so the value
  // itself is refused.
  EXPECT_EQ(port.Transact(test::ReadRequest(1, 3, 1000, 126), 5),
            ExceptionReply(1, 3, kIllegalDataValue));
}

// What was never answered shows by the order of the replies: the next reply
// on the line is the one to the request after it.
TEST(SimPty, SilentStationsBroadcastsAndOtherAddressesGetNoAnswer) {
  SimProcess sim(kLine, {"--silent", "2", "--classification", "0"});
  RawPort port(sim.path);
  const Bytes unanswered[] = {
      ReadRegs(2, 30201, 1),         // silent
      ReadRegs(9, 30201, 1),         // nobody there
      ReadRegs(128, 30201, 1),       // 128 only in the communication classifications
      test::WriteOne(0, 41061, 44),  // broadcast
  };
  // If any of these requests were answered, that reply would arrive before station 1's and fail
  // the size or address check.
  for (const Bytes& request : unanswered) {
    ASSERT_TRUE(port.Send(request));
    const Bytes reply = port.Transact(ReadRegs(1, 41061, 1), ReadReply(1));
    ASSERT_EQ(reply.size(), ReadReply(1));
    EXPECT_EQ(reply[0], 1);
    EXPECT_TRUE(CrcIsRight(reply));
  }
  // The broadcast write took effect, and nothing else is waiting.
  EXPECT_EQ(ReplyValues(port.Transact(ReadRegs(1, 41061, 1), ReadReply(1))),
            std::vector<std::uint16_t>{44});
  // FIONREAD reports the unread bytes on the master; 0 means no late reply to an unanswered
  // request is still queued.
  int waiting = -1;
  ioctl(port.Fd(), FIONREAD, &waiting);
  EXPECT_EQ(waiting, 0);
}

TEST(SimPty, StationOneAnswersAs128InTheComClassification) {
  SimProcess sim("1,VRXCSKD37G,0100\n", {"--classification", "1"});
  RawPort port(sim.path);
  // In classification 1, station 1 ignores address 1, so the first reply seen must come from
  // address 128.
  ASSERT_TRUE(port.Send(ReadRegs(1, 30201, 4)));  // not its address any more
  const Bytes reply = port.Transact(ReadRegs(128, 30201, 4), ReadReply(4));
  ASSERT_EQ(reply.size(), ReadReply(4));
  EXPECT_EQ(reply[0], 128);
  EXPECT_EQ(test::Chars(ReplyValues(reply)), "VRXC");
}

TEST(SimPty, GatewayFramesGoBothWays) {
  SimProcess sim(kLine, {"--gateway"});
  RawPort port(sim.path);
  // A gateway reply starts with 0x5A and a 16-bit little-endian length in the next two bytes,
  // which says how many bytes follow.
  ASSERT_TRUE(port.Send(test::GatewayFrame(1, ReadRegs(1, 41001, 2))));
  Bytes head = port.Receive(3);
  ASSERT_EQ(head.size(), 3u);
  EXPECT_EQ(head[0], 0x5A);
  const std::size_t length = head[1] | (head[2] << 8);
  const Bytes rest = port.Receive(length);
  ASSERT_EQ(rest.size(), length);
  head.insert(head.end(), rest.begin(), rest.end());
  EXPECT_EQ(head[3], kGatewayStatusOk);
  unsigned sum = 0;
  // The sum of every byte after the start byte, checksum included, must be 0 modulo 256.
  for (std::size_t i = 1; i < head.size(); ++i) sum += head[i];
  EXPECT_EQ(sum & 0xFF, 0u);
  // The register values are read from offset 19 up to, but not including, the last byte.
  EXPECT_EQ(ReplyValues(Bytes(head.begin() + 19, head.end() - 1)),
            (std::vector<std::uint16_t>{1250, 0}));
}

// Three identical reads in a row on the timed line: each must come back whole, so one reply's
// pacing does not swallow or merge with the next request.
TEST(SimPty, TimedLineFramesBySilenceAndPacesTheReply) {
  SimProcess sim(kLine, {"--baud", "19200", "--turnaround-ms", "3"});
  RawPort port(sim.path, B19200);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(test::Chars(ReplyValues(port.Transact(ReadRegs(1, 30201, 13), ReadReply(13)))),
              "VRXASKK00GC  ");
}

struct FaultCase {
  const char* name;
  std::vector<std::string> options;
  // Garbage bytes the simulator writes ahead of the real reply.
  std::size_t extra;  // bytes before the reply
  bool crcRight;
  std::uint8_t exception;  // 0: a normal reply
};

// Gives gtest the case name to print in place of a dump of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class SimPtyFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimPtyFaults, ShowOnTheLine) {
  const FaultCase& c = GetParam();
  SimProcess sim(kLine, c.options);
  RawPort port(sim.path);
  // An exception reply is 5 bytes and a one-register reply is 7, plus any garbage: the garbage
  // case waits for 7 + 3 = 10 bytes.
  const std::size_t size = (c.exception ? 5 : ReadReply(1)) + c.extra;
  const Bytes got = port.Transact(ReadRegs(1, 41001, 1), size);
  ASSERT_EQ(got.size(), size);
  // Skips the leading garbage so the checks below see only the Modbus reply.
  const Bytes reply(got.begin() + static_cast<std::ptrdiff_t>(c.extra), got.end());
  EXPECT_EQ(reply[0], 1);
  EXPECT_EQ(CrcIsRight(reply), c.crcRight);
  if (c.exception) {
    // 0x83 is function 3 with its top bit set, the Modbus mark of an exception reply.
    EXPECT_EQ(reply[1], 0x83);
    EXPECT_EQ(reply[2], c.exception);
  } else {
    // A normal one-register reply carries a byte count of 2.
    EXPECT_EQ(reply[2], 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimPtyFaults,
    ::testing::Values(FaultCase{"garbage", {"--garbage", "3"}, 3, true, 0},
                      FaultCase{"crc", {"--crc-error-rate", "1"}, 0, false, 0},
                      FaultCase{"exception", {"--exception", "41001:6"}, 0, true, 6},
                      FaultCase{"slow", {"--delay-ms", "50"}, 0, true, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Which replies get lost follows from the seed alone: the test's own
// injector with the same switches says which ones to wait for.
TEST(SimPty, DroppedRepliesFollowTheSeed) {
  // The test's injector uses the same rate and seed as the simulator, and it is called once per
  // request in the same order, so its decisions track the simulator's.
  FaultOptions faults;
  faults.dropRate = 0.5;
  faults.seed = 7;
  SimProcess sim(kLine, {"--drop-rate", "0.5", "--seed", "7"});
  RawPort port(sim.path);
  FaultInjector expected(faults);
  int lost = 0, answered = 0;
  // Asking for n registers makes each reply 5 + 2n bytes long, so a reply to the wrong request
  // would fail the length and byte-count checks.
  for (int n = 1; n <= 8; ++n) {  // n registers: every reply has its own length
    const bool dropped = !expected.Apply(Bytes{1}, false);
    ASSERT_TRUE(port.Send(ReadRegs(1, 41001, n)));
    if (dropped) {
      ++lost;
      continue;
    }
    ++answered;
    // Only Receive here, since the request is already sent and Transact would send it again.
    const Bytes reply = port.Receive(ReadReply(n));
    ASSERT_EQ(reply.size(), ReadReply(n)) << n;
    EXPECT_EQ(reply[2], 2 * n);
    EXPECT_TRUE(CrcIsRight(reply));
  }
  // Both outcomes must have occurred over the eight requests, or the test would not show that the
  // seed decides which replies are lost.
  EXPECT_GT(lost, 0);
  EXPECT_GT(answered, 0);
  // One more that is answered: nothing of a lost one comes before it.
  while (!expected.Apply(Bytes{1}, false)) ASSERT_TRUE(port.Send(ReadRegs(1, 41001, 1)));
  EXPECT_EQ(port.Transact(ReadRegs(1, 30201, 13), ReadReply(13)).size(), ReadReply(13));
  int waiting = -1;
  ioctl(port.Fd(), FIONREAD, &waiting);
  EXPECT_EQ(waiting, 0);
}

TEST(SimPty, DisconnectAfterClosesTheLineUnderTheMaster) {
  vrx::test::TempDir dir;
  // The simulator closes the line after two replies, and the link lets the test check it is
  // removed on that exit.
  SimProcess sim(kLine, {"--disconnect-after", "2", "--link", dir / "line"});
  RawPort port(sim.path);
  EXPECT_EQ(port.Transact(ReadRegs(1, 41001, 1), ReadReply(1)).size(), ReadReply(1));
  EXPECT_EQ(port.Transact(ReadRegs(1, 41001, 1), ReadReply(1)).size(), ReadReply(1));  // read whole
  // The next request finds the line gone, now or while it waits.
  port.Send(ReadRegs(1, 41001, 1));

  pollfd p{port.Fd(), POLLIN, 0};
  // Once the simulator has closed its side, poll reports POLLHUP on the master within the bound.
  ASSERT_EQ(poll(&p, 1, test::kBoundMs), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  std::uint8_t b = 0;
  const ssize_t n = ::read(port.Fd(), &b, 1);
  // A hung-up terminal may report end of file or EIO on read, so either is accepted, but a write
  // must fail with EIO.
  EXPECT_TRUE(n == 0 || (n < 0 && errno == EIO)) << n;
  errno = 0;
  EXPECT_EQ(::write(port.Fd(), &b, 1), -1);
  EXPECT_EQ(errno, EIO);
  // The disconnect is a normal end: exit status 0 and the link removed.
  EXPECT_EQ(sim.child->Wait(test::kBoundMs), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "line")));
}

TEST(SimPty, LinkPointsAtTheTerminalAndGoesAtExit) {
  vrx::test::TempDir dir;
  const std::string link = dir / "vrx-line";
  SimProcess sim(kLine, {"--link", link});
  std::error_code ec;
  // The error_code overload returns an empty path on failure, so a missing link fails the
  // comparison instead of throwing.
  EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), sim.path);
  {
    RawPort port(link);  // the link is as good as the terminal
    EXPECT_EQ(port.Transact(ReadRegs(1, 41001, 1), ReadReply(1)).size(), ReadReply(1));
  }
  // On SIGTERM the simulator exits normally with status 0 and removes its link.
  const int status = sim.child->Kill(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimPty, ABadLineDescriptionIsReportedWithItsLine) {
  vrx::test::TempDir dir;
  vrx::test::WriteFileBytes(dir / "bad.txt", "1,VRXASKK00GC,0100\n2,VRXB,01\n");
  // The shell merges stderr into stdout before exec, so ReadLine sees the error; $0 and $1 are the
  // binary and the line file.
  vrx::test::ChildProcess sh("/bin/sh", {"-c", "exec \"$0\" \"$1\" 2>&1",
                                         vrx::test::ProductBinary("vrx-sim"), dir / "bad.txt"});
  const std::string line = sh.ReadLine(test::kBoundMs);
  // The message names the file, the line number and the refused value.
  EXPECT_NE(line.find("bad.txt: line 2: version \"01\""), std::string::npos) << line;
  // A bad line description ends the program with status 2.
  EXPECT_EQ(sh.Wait(test::kBoundMs), 2);
}

// What vrx-sim is given as its line file may be anything: a device is
// refused at once (not read until memory runs out), and the file's control
// characters reach the terminal escaped.
TEST(SimPty, HostileLineFilesAreRefusedSafely) {
  vrx::test::TempDir dir;
  // A model code with embedded control characters, which must come back escaped as \x1B and \x07
  // text.
  vrx::test::WriteFileBytes(dir / "bad.txt", "1,VRXA\x1B[2J\x1B]0;owned\x07,0100\n");
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", "/dev/zero: is not a regular file"},
      {dir / "bad.txt", "bad.txt: line 1: model code \"VRXA\\x1B[2J\\x1B]0;owned\\x07\""},
  };
  for (const auto& [file, message] : cases) {
    vrx::test::ChildProcess sh(
        "/bin/sh", {"-c", "exec \"$0\" \"$1\" 2>&1", vrx::test::ProductBinary("vrx-sim"), file});
    const std::string line = sh.ReadLine(test::kBoundMs);
    // TerminalSafe keeps raw control bytes in a failing line out of the test log.
    EXPECT_NE(line.find(message), std::string::npos) << vrx::sim::TerminalSafe(line);
    // No raw escape byte may reach the output, only its escaped text.
    EXPECT_EQ(line.find('\x1B'), std::string::npos) << vrx::sim::TerminalSafe(line);
    EXPECT_EQ(sh.Wait(test::kBoundMs), 2);
  }
}

TEST(SimPty, HelpDescribesTheProgram) {
  vrx::test::ChildProcess help(vrx::test::ProductBinary("vrx-sim"), {"--help"});
  // The first line printed for --help is the usage line, and the program then exits with status 0.
  EXPECT_EQ(help.ReadLine(test::kBoundMs), "Usage: vrx-sim [OPTIONS] [LINE_FILE]");
  EXPECT_EQ(help.Wait(test::kBoundMs), 0);
}

TEST(SimPty, TheDemoLineStartsWithoutArguments) {
  // With no arguments the simulator still prints a terminal path, and station 17 answers a
  // 4-register read.
  vrx::test::ChildProcess demo(vrx::test::ProductBinary("vrx-sim"), {});
  const std::string path = demo.ReadLine(test::kBoundMs);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  RawPort port(path);
  EXPECT_EQ(ReplyValues(port.Transact(ReadRegs(17, 30201, 4), ReadReply(4))).size(), 4u);
}

}  // namespace
}  // namespace vrx::sim
