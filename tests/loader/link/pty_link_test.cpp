// The link on real pseudo-terminals: the termios device, and whole link
// calls against a slave that serves the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "loader/app/loader_context.h"
#include "loader/link/link.h"
#include "loader/link/modbus_rtu.h"
#include "loader/link/serial_port.h"
#include "platform/scripted_user_port.h"
#include "tests/loader/link/pty_slave.h"
#include "tests/support/test_env.h"

namespace vrx::link {
namespace {

using platform::TermiosSerialDevice;
using test::Bytes;
using test::Hex;

// Reads the current termios of a descriptor; if tcgetattr fails, the zero-initialized struct comes
// back and every flag check reads as cleared.
termios TermiosOf(int fd) {
  termios tio{};
  tcgetattr(fd, &tio);
  return tio;
}

// The TestSlave is declared before the PtySlave, so it is built first and destroyed last: the
// serving thread started in the PtySlave constructor is joined before the model it answers from
// goes away. Only station 3 is added, so requests to any other station go unanswered.
struct PtyFixture {
  test::TestSlave slave;
  test::PtySlave pty{slave};
  PtyFixture() { slave.AddStation(3); }
};

TEST(TermiosDevice, OpensAPtyRawWithTheBaudRateOfEachIndex) {
  PtyFixture f;
  // Index 42 lies outside the baud table and checks the fallback rate; each index gets a fresh
  // device and an Open of its own.
  for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 42}) {
    TermiosSerialDevice device;
    platform::SerialSettings s;
    s.baudRate = BaudRateOf(index);
    s.stopBits = platform::StopBits::Two;
    // Two stop bits are asked for because a raw default would not set CSTOPB, so seeing it proves
    // the settings reached the tty.
    ASSERT_EQ(device.Open(f.pty.Path(), s), 0) << device.LastError();
    const termios tio = TermiosOf(f.pty.SlaveFd());  // the same tty, seen from our side
    EXPECT_EQ(cfgetospeed(&tio), platform::SpeedConstant(BaudRateOf(index))) << index;
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    // With canonical mode and echo off, the link receives bytes as they arrive instead of line by
    // line.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
  }
}

TEST(TermiosDevice, ASecondOpenIsRefusedUntilTheFirstCloses) {
  PtyFixture f;
  TermiosSerialDevice first, second;
  ASSERT_EQ(first.Open(f.pty.Path(), {}), 0);
  // While the first device holds the tty, the second Open fails with EBUSY, and its message names
  // both the cause and the path.
  EXPECT_EQ(second.Open(f.pty.Path(), {}), EBUSY);
  EXPECT_NE(second.LastError().find("in use"), std::string::npos) << second.LastError();
  EXPECT_NE(second.LastError().find(f.pty.Path()), std::string::npos);
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  // After Close the refused device object may open the same path, so a failed Open leaves nothing
  // behind that blocks a later one.
  EXPECT_EQ(second.Open(f.pty.Path(), {}), 0) << second.LastError();
}

TEST(TermiosDevice, WhatIsNoSerialDeviceIsRefusedWithItsReason) {
  vrx::test::TempDir tmp;
  vrx::test::WriteFileBytes(tmp / "plain", "x");
  struct Case {
    std::string path;
    int err;
    const char* says;
  };
  // A regular file fails the terminal check with ENOTTY; a path that does not exist fails earlier
  // with ENOENT. Each message must carry its reason and the path.
  for (const Case& c : {Case{tmp / "plain", ENOTTY, "not a serial device"},
                        Case{tmp / "missing", ENOENT, "no such device"}}) {
    TermiosSerialDevice device;
    EXPECT_EQ(device.Open(c.path, {}), c.err);
    EXPECT_NE(device.LastError().find(c.says), std::string::npos) << device.LastError();
    EXPECT_NE(device.LastError().find(c.path), std::string::npos);
  }
  TermiosSerialDevice device;
  platform::SerialSettings odd;
  odd.baudRate = 12345;
  PtyFixture f;
  // 12345 has no termios speed constant (SpeedConstant gives B0 for it), so the open is refused
  // with EINVAL and the device does not stay open half set up.
  EXPECT_EQ(device.Open(f.pty.Path(), odd), EINVAL);
  EXPECT_FALSE(device.IsOpen());
}

TEST(TermiosDevice, APermissionErrorNamesTheDeviceAndTheDialoutGroup) {
  // A pty of our own without a serving thread, so the child may fork safely.
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const std::string path = name;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipeFds[0]);
    // root passes every permission check: try as nobody. Anyone else takes
    // all permissions from their own pty.
    const bool ready =
        geteuid() == 0 ? setgid(65534) == 0 && setuid(65534) == 0 : chmod(path.c_str(), 0) == 0;
    TermiosSerialDevice device;
    // If neither step worked, the child reports -1 instead of opening, and the parent's EACCES
    // check then fails with the report shown.
    const int rc = ready ? device.Open(path, {}) : -1;
    // The report is the return code, a bar, then the error text, so the parent splits it at the
    // first bar.
    const std::string report = std::to_string(rc) + "|" + device.LastError();
    [[maybe_unused]] auto n = write(pipeFds[1], report.data(), report.size());
    _exit(0);
  }
  // The parent closes its own write end so that read returns 0 once the child has exited;
  // otherwise the loop below would never end.
  close(pipeFds[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  close(slave);
  EXPECT_EQ(report.substr(0, report.find('|')), std::to_string(EACCES)) << report;
  EXPECT_NE(report.find(path), std::string::npos) << report;
  EXPECT_NE(report.find("dialout"), std::string::npos) << report;
}

TEST(TermiosDevice, APtyHasNoDtrButWorks) {
  PtyFixture f;
  TermiosSerialDevice device;
  ASSERT_EQ(device.Open(f.pty.Path(), {}), 0);
  EXPECT_NE(device.SetDtr(true), 0);
  EXPECT_TRUE(device.IsOpen());
  const Bytes request = test::WithCrc(Hex("03 03 00 00 00 01"));
  // Six request bytes plus the two CRC bytes make eight, and all of them must be written within
  // the 280 ms allowed.
  EXPECT_EQ(device.Write(request.data(), request.size(), 280), 8);
}

TEST(TermiosDevice, ASilentLineReadsNoDataAndALongDeliveryIsCutAtTheCount) {
  PtyFixture f;
  TermiosSerialDevice device;
  ASSERT_EQ(device.Open(f.pty.Path(), {}), 0);
  std::uint8_t buf[16] = {};
  platform::SystemClock clock;
  EXPECT_EQ(ReadBytes(&device, buf, 4, 1, clock), 0u) << "one read of 210 ms, no data";

  f.pty.Inject(Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C"));
  // Twelve bytes are queued and eight asked for, so ReadBytes stops at the count before any
  // silence could end it.
  EXPECT_EQ(ReadBytes(&device, buf, 8, 1, clock), 8u);
  EXPECT_EQ(buf[7], 0x08);
  // The other four stay in the driver's queue.
  EXPECT_EQ(device.Read(buf, 8, 0), 4);
  EXPECT_EQ(buf[3], 0x0C);
}

TEST(TermiosDevice, ReadAvailableTakesWhatHasArrivedWithoutWaitingForMore) {
  PtyFixture f;
  TermiosSerialDevice device;
  ASSERT_EQ(device.Open(f.pty.Path(), {}), 0);
  std::uint8_t buf[16] = {};
  // With no data the 20 ms wait runs out and the call returns 0 rather than blocking.
  EXPECT_EQ(device.ReadAvailable(buf, 16, 20), 0) << "a silent line";

  f.pty.Inject(Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C"));
  // Wait for the first byte; by then the twelve are all there.
  ASSERT_EQ(device.ReadAvailable(buf, 1, 1000), 1);
  // The sleep lets all twelve injected bytes reach the driver's queue, so a single call can then
  // take the remaining eleven.
  usleep(20000);
  EXPECT_EQ(device.ReadAvailable(buf, 16, 1000), 11) << "the rest in one call";
  EXPECT_EQ(buf[10], 0x0C);
  f.pty.Inject(Hex("01 02 03 04 05 06"));
  usleep(20000);
  // A zero wait with data already queued still returns it, but never more than the count: four of
  // six, then the last two.
  EXPECT_EQ(device.ReadAvailable(buf, 4, 0), 4) << "no more than asked for";
  EXPECT_EQ(device.ReadAvailable(buf, 4, 0), 2);
}

// A writer on the far side of the terminal that sends a frame in pieces,
// a few milliseconds apart (far less than the 210 ms that end a reply).
void SendInPieces(test::PtySlave& pty, const Bytes& frame, std::vector<std::size_t> cuts) {
  // The cuts vector is a copy, so appending the frame length changes nothing for the caller and
  // makes the last piece reach the end of the frame.
  cuts.push_back(frame.size());
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    // Cuts that do not move forward or lie past the frame are skipped. For the five-byte
    // exception, cuts {1, 2, 3, 10, ...} give pieces of 1, 1 and 1 byte, then 2 bytes up to the
    // appended length.
    if (cut <= from || cut > frame.size()) continue;
    pty.Inject(
        Bytes(frame.begin() + static_cast<long>(from), frame.begin() + static_cast<long>(cut)));
    from = cut;
    // 3 ms between pieces stays well inside the 210 ms of silence that would end the reply early.
    usleep(3000);
  }
}

TEST(TermiosDevice, AReplyInPiecesIsOneReplyWhereverItIsCut) {
  PtyFixture f;
  TermiosSerialDevice device;
  ASSERT_EQ(device.Open(f.pty.Path(), {}), 0);
  platform::SystemClock clock;
  // A header, 32 data bytes and a CRC: 3 + 32 + 2 = 37 bytes.
  Bytes reply = Hex("03 03 20");
  for (int i = 0; i < 32; ++i) reply.push_back(static_cast<std::uint8_t>(i * 7));
  reply = test::WithCrc(reply);
  const Bytes exception = test::WithCrc(Hex("03 83 02"));
  std::vector<std::vector<std::size_t>> cuts;
  // One case for each single cut from 1 to 36 splits the reply at every inner position, and one
  // more case cuts it many times.
  for (std::size_t at = 1; at < reply.size(); ++at) cuts.push_back({at});
  cuts.push_back({1, 2, 3, 10, 20, 30, 35, 36});
  std::array<std::uint8_t, kRtuRxBufferSize> rx{};
  for (const auto& c : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(c.front()));
    std::thread writer([&] { SendInPieces(f.pty, reply, c); });
    std::size_t received = 0;
    // ReceiveReply must join the pieces into one 37-byte reply instead of stopping at the first
    // gap.
    EXPECT_EQ(ReceiveReply(&device, clock, rx, reply.size(), received), kLinkOk);
    writer.join();
    EXPECT_EQ(received, reply.size());
    EXPECT_EQ(Bytes(rx.begin(), rx.begin() + static_cast<long>(received)), reply);
    // The five-byte exception is sent only when the first cut falls inside it. It must be accepted
    // whole even though it is shorter than the expected length.
    if (c.front() < exception.size()) {
      std::thread writer5([&] { SendInPieces(f.pty, exception, c); });
      EXPECT_EQ(ReceiveReply(&device, clock, rx, reply.size(), received), kLinkOk);
      writer5.join();
      EXPECT_EQ(received, 5u);
    }
  }
}

TEST(TermiosDevice, BytesThatComeWithAWholeReplyMakeItTooLong) {
  PtyFixture f;
  TermiosSerialDevice device;
  ASSERT_EQ(device.Open(f.pty.Path(), {}), 0);
  platform::SystemClock clock;
  std::array<std::uint8_t, kRtuRxBufferSize> rx{};
  // Nine bytes: seven plus the CRC. The bursts are the reply with three extra bytes, an exception
  // with one extra byte, and an exception followed by a whole reply.
  const Bytes reply = test::WithCrc(Hex("03 03 04 00 01 00 02"));
  for (const Bytes& burst :
       {test::Cat(reply, Hex("00 00 00")), test::Cat(test::WithCrc(Hex("03 83 02")), Hex("5A")),
        test::Cat(test::WithCrc(Hex("03 90 03")), reply)}) {
    SCOPED_TRACE(test::ToHex(burst));
    f.pty.Inject(burst);
    usleep(20000);  // all of it waits when the reading starts
    std::size_t received = 99;
    // Each burst runs on past the reply it starts with, so it is rejected as kNoReply and received
    // is reset to 0; the initial 99 shows that it was written.
    EXPECT_EQ(ReceiveReply(&device, clock, rx, reply.size(), received), kNoReply);
    EXPECT_EQ(received, 0u);
    std::uint8_t left[64];
    // The rejected bytes must also be consumed, so nothing stale is left waiting for the next
    // request.
    EXPECT_EQ(device.Read(left, sizeof left, 0), 0) << "dropped whole";
  }
}

TEST(TermiosDevice, ALineThatGoesAwayIsAnErrorNotAHang) {
  PtyFixture f;
  TermiosSerialDevice device;
  ASSERT_EQ(device.Open(f.pty.Path(), {}), 0);
  // Hangup closes the master and the fixture's own slave descriptor, so the tty goes away under
  // the open device.
  f.pty.Hangup();
  std::uint8_t buf[4] = {1, 2, 3, 4};
  // Read, ReadAvailable and Write each return -1 instead of waiting, and the error text names the
  // path.
  EXPECT_EQ(device.Read(buf, 4, 210), -1);
  EXPECT_EQ(device.ReadAvailable(buf, 4, 210), -1);
  EXPECT_FALSE(device.LastError().empty());
  EXPECT_EQ(device.Write(buf, 4, 240), -1);
  EXPECT_NE(device.LastError().find(f.pty.Path()), std::string::npos) << device.LastError();
}

// A termios device that notes the calls the link makes on it.
class RecordingDevice final : public platform::SerialDevice {
 public:
  // The log is held by reference, so the test's vector outlives every device the link makes and
  // destroys.
  explicit RecordingDevice(std::vector<std::string>& log) : log_(log) {}
  int Open(const std::string& path, const platform::SerialSettings& s) override {
    log_.push_back("open");
    return real_.Open(path, s);
  }
  bool IsOpen() const override { return real_.IsOpen(); }
  long Write(const std::uint8_t* d, std::size_t n, int t) override { return real_.Write(d, n, t); }
  long Read(std::uint8_t* d, std::size_t n, int t) override { return real_.Read(d, n, t); }
  long ReadAvailable(std::uint8_t* d, std::size_t n, int t) override {
    return real_.ReadAvailable(d, n, t);
  }
  // Only open, DTR changes and close are logged; reads and writes pass through unrecorded, which
  // keeps the expected list short.
  int SetDtr(bool on) override {
    log_.push_back(on ? "dtr on" : "dtr off");
    return real_.SetDtr(on);
  }
  void Close() override {
    log_.push_back("close");
    real_.Close();
  }
  std::string LastError() const override { return real_.LastError(); }

 private:
  TermiosSerialDevice real_;
  std::vector<std::string>& log_;
};

// Every link call reaches the pty through portOverride, with onlineFlag 1 and a scripted user port
// that collects messages; VRX_RUNTIME_DIR points into the temp directory for as long as the
// fixture lives.
struct PtyLinkFixture : PtyFixture {
  vrx::test::TempDir tmp;
  vrx::test::ScopedEnv runtime{"VRX_RUNTIME_DIR", tmp / "run"};
  platform::ScriptedUserPort user;
  core::LoaderContext ctx;
  PtyLinkFixture() {
    ctx.paths.workDir = tmp.Path();
    ctx.port = &user;
    ctx.link.onlineFlag = 1;
    ctx.link.portOverride = pty.Path();
  }
};

TEST(PtyLink, OnlineCallsOpenUseAndCloseARealPort) {
  PtyLinkFixture f;
  std::vector<std::string> calls;
  // The link gets its device from this factory, so each open it performs creates a RecordingDevice
  // on the shared log.
  f.ctx.link.makeDevice = [&] { return std::make_unique<RecordingDevice>(calls); };

  std::vector<std::uint16_t> values(20);
  // 40 is the count for 20 registers; each register is expected to hold its own address, counting
  // up from 40101.
  ASSERT_EQ(LinkRead(f.ctx.link, 3, 40, values, 40101), kLinkOk);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(values[i], 40101 + i);
  // One read of 20 registers opens the port once, raises DTR, drops it and closes, and the handle
  // is empty afterwards.
  EXPECT_EQ(calls, (std::vector<std::string>{"open", "dtr on", "dtr off", "close"}));
  EXPECT_FALSE(f.ctx.link.portHandle);

  std::vector<std::uint16_t> out;
  for (int i = 0; i < 17; ++i) out.push_back(static_cast<std::uint16_t>(0xA000 + i));
  ASSERT_EQ(LinkWrite(f.ctx.link, 3, 34, out, 40501), kLinkOk);
  std::vector<std::uint16_t> back(17);
  ASSERT_EQ(LinkRead(f.ctx.link, 3, 34, back, 40501), kLinkOk);
  EXPECT_EQ(back, out);
  const auto requests = f.slave.Requests();
  ASSERT_GE(requests.size(), 4u);
  // The first read's two requests come first, so index 2 is the write's first request, with
  // function 16, and index 3 carries the remaining register with function 6.
  EXPECT_EQ(requests[2].function, 16);
  EXPECT_EQ(requests[3].function, 6) << "the 17th register alone";

  // The port was given back: anyone may open it now.
  TermiosSerialDevice other;
  EXPECT_EQ(other.Open(f.pty.Path(), {}), 0) << other.LastError();
}

TEST(PtyLink, ExceptionSilenceAndGatewayOverARealPort) {
  PtyLinkFixture f;
  f.slave.Refuse(3, 40010);
  std::uint16_t value = 0;
  // The refused register gives -13 and leaves this value in the output; a station the model does
  // not have gives kNoReply.
  EXPECT_EQ(ReadOneRegister(f.ctx.link, 3, 40010, value), -13);
  EXPECT_EQ(value, 0xD8F1);
  EXPECT_EQ(ReadOneRegister(f.ctx.link, 4, 40010, value), kNoReply) << "nobody at station 4";

  // With commandMode 1, reads and writes go out as gateway requests, which the model marks. A
  // gateway status set as a fault comes back as the call's result.
  f.ctx.comSettings.commandMode = 1;
  std::vector<std::uint16_t> values(4);
  ASSERT_EQ(LinkRead(f.ctx.link, 3, 8, values, 30005), kLinkOk);
  EXPECT_EQ(values, (std::vector<std::uint16_t>{30005, 30006, 30007, 30008}));
  ASSERT_EQ(LinkWrite(f.ctx.link, 3, 4, std::vector<std::uint16_t>{5, 6}, 40701), kLinkOk);
  // Values 5 and 6 go to 40701 and 40702, so the second register holds 6.
  EXPECT_EQ(f.slave.Get(3, 40702), 6);
  EXPECT_TRUE(f.slave.Requests().back().gateway);
  f.slave.SetFaults({.gatewayStatus = 9});
  EXPECT_EQ(LinkRead(f.ctx.link, 3, 8, values, 30005), 9);
}

TEST(PtyLink, APortHeldByTheLinkIsClosedToOthersAndALostLineEndsInAResult) {
  PtyLinkFixture f;
  {
    // The guard keeps the port open across the calls in this block, so the link does not close it
    // after each call, and an outside open meets EBUSY.
    ComHandleGuard hold(f.ctx.link);
    ASSERT_EQ(OpenLinkPort(f.ctx.link), kLinkOk);
    TermiosSerialDevice intruder;
    EXPECT_EQ(intruder.Open(f.pty.Path(), {}), EBUSY);

    std::vector<std::uint16_t> values(2);
    ASSERT_EQ(LinkRead(f.ctx.link, 3, 4, values, 40001), kLinkOk);
    // The adapter is pulled: both attempts fail at once with a result.
    f.pty.Hangup();
    // After the hangup a request cannot be written: both a read and a write return
    // kRequestNotWritten at once, and in command mode the same state gives kPortNotOpen.
    EXPECT_EQ(LinkRead(f.ctx.link, 3, 4, values, 40001), kRequestNotWritten);
    EXPECT_EQ(LinkWrite(f.ctx.link, 3, 4, values, 40001), kRequestNotWritten);
    f.ctx.comSettings.commandMode = 1;
    EXPECT_EQ(LinkRead(f.ctx.link, 3, 4, values, 40001), kPortNotOpen);
    ClosePort(f.ctx.link);
  }
  EXPECT_FALSE(f.ctx.link.portHandle);
  // Reopening a line that is gone fails with the message.
  EXPECT_EQ(OpenLinkPort(f.ctx.link), kPortOpenFailed);
  // The failed reopen shows exactly one message to the user.
  EXPECT_EQ(f.user.Messages().size(), 1u);
}

}  // namespace
}  // namespace vrx::link
