/*
 * Checks the link's serial-port layer without real hardware. It covers the tables that turn
 * setting indices into line parameters, how COM numbers become device paths from a fake sysfs and
 * /dev, and how OpenPort applies the settings and raises DTR on a scripted line. ContextFixture
 * and FakeLineFixture supply that line and a fake clock. The clock moves forward by a read's
 * time-out only when the read finds nothing, so tick counts can be checked exactly. The last test
 * feeds settings straight into ApplySerialSettings and looks at the termios flags it leaves.
 */
#include "loader/link/serial_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "loader/link/link.h"
#include "platform/settings_store.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::link {
namespace {

using platform::Parity;
using platform::StopBits;
using test::Bytes;
using test::Hex;
using test::ToHex;

// Indices outside each table fall back: baud to 9600, data bits to 8 and stop bits to one. Parity
// alone has no fallback and yields nullopt, which OpenPort treats as an error.
TEST(LineSettings, TheTablesOfTheCommunicationSettings) {
  const std::pair<int, int> baud[] = {
      {0, 2400},   {1, 4800},   {2, 9600},   {3, 19200}, {4, 38400}, {5, 57600}, {6, 115200},
      {7, 230400}, {8, 460800}, {9, 921600}, {-1, 9600}, {10, 9600}, {42, 9600}};
  for (auto [index, rate] : baud) EXPECT_EQ(BaudRateOf(index), rate) << index;

  const std::pair<int, std::optional<Parity>> parity[] = {
      {0, Parity::None},  {1, Parity::Odd},  {2, Parity::Even}, {3, Parity::Mark},
      {4, Parity::Space}, {5, std::nullopt}, {-1, std::nullopt}};
  for (auto [index, p] : parity) EXPECT_EQ(ParityOf(index), p) << index;

  // Only data index 0 means seven bits; every other index, including -1, means eight.
  for (auto [index, bits] : {std::pair{0, 7}, {1, 8}, {2, 8}, {-1, 8}})
    EXPECT_EQ(DataBitsOf(index), bits) << index;

  for (auto [index, stop] : {std::pair{0, StopBits::One},
                             {1, StopBits::OnePointFive},
                             {2, StopBits::Two},
                             {3, StopBits::One},
                             {-1, StopBits::One}})
    EXPECT_EQ(StopBitsOf(index), stop) << index;
}

// A /sys/class/tty and a /dev of our own.
struct SysFixture : test::ContextFixture {
  // The scan looks at tmp/sys in place of /sys/class/tty and builds paths from tmp/dev.
  platform::SerialPortScan scan{tmp / "sys", tmp / "dev"};
  SysFixture() {
    std::filesystem::create_directories(tmp / "dev");
    std::filesystem::create_directories(tmp / "sys");
  }
  // Creates a sysfs entry with an optional UART type file, an optional device directory that
  // stands for hardware behind it, and, if asked, the /dev node.
  void Port(const std::string& name, const char* uartType, bool usbDevice, bool node = true) {
    const auto dir = std::filesystem::path(tmp / "sys") / name;
    std::filesystem::create_directories(dir);
    if (uartType) vrx::test::WriteFileBytes(dir / "type", uartType);
    if (usbDevice) std::filesystem::create_directories(dir / "device");
    if (node) vrx::test::WriteFileBytes(tmp / ("dev/" + name), "");
  }
};

TEST(PortDevicePath, BuiltInUartsThenUsbAdaptersEachByNumber) {
  SysFixture f;
  f.Port("ttyS0", "4\n", true);
  f.Port("ttyS1", "0\n", true);  // a placeholder without a UART
  f.Port("ttyS3", "4\n", true);
  f.Port("ttyUSB10", nullptr, true);
  f.Port("ttyUSB1", nullptr, true);
  f.Port("ttyACM0", nullptr, true);
  f.Port("ttyUSB0", nullptr, true);
  f.Port("ttyUSB7", nullptr, false);        // no device behind it
  f.Port("ttyACM1", nullptr, true, false);  // no device node
  f.Port("tty5", nullptr, true);
  f.Port("ttyUSBx", nullptr, true);
  const std::string dev = f.tmp / "dev";
  // Left out are ttyS1 with type 0, ttyUSB7 without a device directory, ttyACM1 without a node,
  // and tty5 and ttyUSBx, whose names do not match. Built-in ports come first, then USB adapters,
  // then ACM, each sorted by number, so ttyUSB10 follows ttyUSB1.
  EXPECT_EQ(platform::ListSerialPorts(f.scan),
            (std::vector<std::string>{dev + "/ttyS0", dev + "/ttyS3", dev + "/ttyUSB0",
                                      dev + "/ttyUSB1", dev + "/ttyUSB10", dev + "/ttyACM0"}));
  // COM numbers count from 1 into that list: COM3 is the third entry, ttyUSB0, and COM6 the sixth,
  // ttyACM0.
  EXPECT_EQ(PortDevicePath(f.ctx.link, 1, f.scan), dev + "/ttyS0");
  EXPECT_EQ(PortDevicePath(f.ctx.link, 3, f.scan), dev + "/ttyUSB0");
  EXPECT_EQ(PortDevicePath(f.ctx.link, 6, f.scan), dev + "/ttyACM0");
  // Past the six listed ports, COM n falls back to /dev/ttyS(n-1) under the real /dev, not the
  // fixture's.
  EXPECT_EQ(PortDevicePath(f.ctx.link, 7, f.scan), "/dev/ttyS6") << "beyond the list";
  EXPECT_EQ(PortDevicePath(f.ctx.link, 8, f.scan), "/dev/ttyS7");
}

TEST(PortDevicePath, SettingAndPortOptionComeFirst) {
  SysFixture f;
  f.Port("ttyUSB0", nullptr, true);
  f.ctx.settingsStore =
      std::make_unique<platform::SettingsStore>(platform::SettingsStore::AtPath(f.tmp / "s.conf"));
  ASSERT_EQ(f.ctx.settingsStore->SetString("VRX_Support", "Com_device_2",
                                           "/dev/serial/by-id/usb-FTDI_RS485-if00-port0"),
            0);
  ASSERT_EQ(f.ctx.settingsStore->SetString("VRX_Support", "Com_device_1", ""), 0);
  // The device names are read with the other settings.
  ASSERT_EQ(core::LoadSettings(f.ctx), 0);
  // A non-empty Com_device setting wins over the scan. An empty one counts as unset, so COM1 takes
  // the first scanned port, which is the only one here.
  EXPECT_EQ(PortDevicePath(f.ctx.link, 2, f.scan), "/dev/serial/by-id/usb-FTDI_RS485-if00-port0");
  EXPECT_EQ(PortDevicePath(f.ctx.link, 1, f.scan), f.tmp / "dev/ttyUSB0")
      << "an empty setting is none";
  // COM0 gives no path, and neither does COM10, which is outside the one-digit range.
  EXPECT_EQ(PortDevicePath(f.ctx.link, 0, f.scan), "");
  EXPECT_EQ(PortDevicePath(f.ctx.link, 10, f.scan), "") << "COM and one digit";
  // A port override replaces every path, even for COM numbers that otherwise have none.
  f.ctx.link.portOverride = "/tmp/vrx-sim-pty";
  for (int com : {0, 1, 2, 10})
    EXPECT_EQ(PortDevicePath(f.ctx.link, com, f.scan), "/tmp/vrx-sim-pty");
}

TEST(OpenPort, AppliesTheTablesAndRaisesDtr) {
  struct Case {
    int baud, parity, data, stop;
    platform::SerialSettings expected;
  };
  // Each case gives indices for baud, parity, data and stop bits. The fourth traces the fallbacks:
  // baud 12 gives 9600, data 1 gives 8 and stop 7 gives one stop bit, while parity 3 is Mark.
  const Case cases[] = {
      {3, 0, 1, 0, {19200, Parity::None, 8, StopBits::One}},
      {8, 2, 0, 1, {460800, Parity::Even, 7, StopBits::OnePointFive}},
      {9, 1, 5, 2, {921600, Parity::Odd, 8, StopBits::Two}},
      {12, 3, 1, 7, {9600, Parity::Mark, 8, StopBits::One}},
      {2, 4, 1, 0, {9600, Parity::Space, 8, StopBits::One}},
  };
  for (const auto& c : cases) {
    test::ContextFixture f;
    f.ctx.link.portOverride = "/dev/ttyFAKE";
    // The second argument is the zero-based port index (9 is COM10 below); with an override set,
    // the path ignores it.
    auto device = OpenPort(f.ctx.link, 0, c.baud, c.parity, c.data, c.stop);
    ASSERT_TRUE(device) << f.ctx.link.portError;
    const auto s = f.line->LastSettings();
    EXPECT_EQ(s.baudRate, c.expected.baudRate);
    EXPECT_EQ(s.parity, c.expected.parity);
    EXPECT_EQ(s.dataBits, c.expected.dataBits);
    EXPECT_EQ(s.stopBits, c.expected.stopBits);
    EXPECT_TRUE(f.line->Dtr());
  }
}

TEST(OpenPort, FailuresGiveNoHandleAndSayWhy) {
  test::ContextFixture f;
  f.ctx.link.portOverride = "/dev/ttyFAKE";
  // Parity index 5 has no entry, so OpenPort returns no device and mentions parity in portError.
  EXPECT_FALSE(OpenPort(f.ctx.link, 0, 3, 5, 1, 0));
  EXPECT_NE(f.ctx.link.portError.find("parity"), std::string::npos);

  f.ctx.link.portOverride.clear();
  EXPECT_FALSE(OpenPort(f.ctx.link, 9, 3, 0, 1, 0)) << "COM10 has no device";
  EXPECT_NE(f.ctx.link.portError.find("COM10"), std::string::npos);
  // Neither failure reached the line: the parity check and the path lookup both come before any
  // open.
  EXPECT_EQ(f.line->Opens(), 0);

  // Already open elsewhere: refused, and PortHandle stays empty.
  f.ctx.link.portOverride = "/dev/ttyFAKE";
  auto first = OpenPort(f.ctx.link, 0, 3, 0, 1, 0);
  ASSERT_TRUE(first);
  // While the first device holds the fake line, OpenLinkPort is refused with kPortOpenFailed,
  // leaves portHandle empty and reports the port as in use.
  EXPECT_EQ(OpenLinkPort(f.ctx.link), kPortOpenFailed);
  EXPECT_FALSE(f.ctx.link.portHandle);
  EXPECT_NE(f.ctx.link.portError.find("in use"), std::string::npos);

  // A device without control lines is still a port.
  first.reset();
  f.line->SetControlLines(false);
  const auto dtrBefore = f.line->DtrChanges().size();
  auto noDtr = OpenPort(f.ctx.link, 0, 3, 0, 1, 0);
  EXPECT_TRUE(noDtr);
  // Without control lines DTR cannot be raised, yet OpenPort still returns a device and no DTR
  // change is recorded.
  EXPECT_EQ(f.line->DtrChanges().size(), dtrBefore) << "DTR could not be raised";
}

TEST(ReadBytes, ReadsWhatHasArrivedUntilCountOrSilence) {
  test::FakeLineFixture f;
  auto device = f.OpenDevice();
  std::array<std::uint8_t, 16> buf{};

  // A count of 0 returns at once without a read, and a null device gives 0.
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 0, 1, f.clock), 0u);
  EXPECT_EQ(f.line->Reads(), 0) << "count 0 reads nothing";
  EXPECT_EQ(ReadBytes(nullptr, buf.data(), 4, 1, f.clock), 0u);

  // Silent line, one try: nothing after one read of 210 ms.
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 4, 1, f.clock), 0u);
  EXPECT_EQ(f.clock.TickCount(), 210u);
  // Three tries with 1 ms between them.
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 4, 3, f.clock), 0u);
  // Each try that finds nothing costs one 210 ms read, and the tries are 1 ms apart: 210 + 1 + 210
  // + 1 + 210 = 632 more ticks.
  EXPECT_EQ(f.clock.TickCount(), 210u + 3 * 210 + 2);

  // 12 bytes delivered, 8 asked for: 8 in one read, the rest stays queued.
  f.line->SendFrame(Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C"));
  int reads = f.line->Reads();
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 8, 1, f.clock), 8u);
  EXPECT_EQ(f.line->Reads() - reads, 1);
  EXPECT_EQ(buf[7], 0x08);
  EXPECT_EQ(f.line->PendingBytes(), 4u);
  // A reply ends at the first silence.
  const auto before = f.clock.TickCount();
  // The four pending bytes fill positions one to four; the read for the fifth position times out
  // after 210 ms and ends the reply.
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 8, 1, f.clock), 4u);
  EXPECT_EQ(buf[3], 0x0C);
  EXPECT_EQ(f.clock.TickCount() - before, 210u) << "one time-out, for the fifth position";

  // A device that fails (adapter gone) reads as silence: no hang, no byte.
  f.line->SendFrame(Hex("01 02"));
  f.line->FailReads(EIO);
  // Reads that fail with EIO make ReadBytes return 0 even though two bytes are pending.
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 2, 3, f.clock), 0u);
}

TEST(ReadBytes, PiecesAndGapsShorterThanTheTriesMakeOneReply) {
  test::FakeLineFixture f;
  auto device = f.OpenDevice();
  std::array<std::uint8_t, 16> buf{};

  // Three pieces a moment apart: one read each, no waiting.
  f.line->Send(Hex("01 02 03"));
  // Split makes the next bytes a separate delivery, so the eight bytes take three reads, each
  // finding data at once, and the clock stays at 0.
  f.line->Split();
  f.line->Send(Hex("04"));
  f.line->Split();
  f.line->Send(Hex("05 06 07 08"));
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 8, 1, f.clock), 8u);
  EXPECT_EQ(f.line->Reads(), 3);
  EXPECT_EQ(f.clock.TickCount(), 0u);
  EXPECT_EQ(ToHex(Bytes(buf.begin(), buf.begin() + 8)), "01 02 03 04 05 06 07 08");

  // A silence ends the reply with one try; with three, a position may miss
  // twice (1 ms apart) and the bytes after the silence still belong to it.
  f.line->SendFrame(Hex("11 12"));
  f.line->SendFrame(Hex("13"));
  // With one try, the silence after 11 12 ends the first reply at two bytes, and 13 is left for
  // the next call.
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 8, 1, f.clock), 2u);
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 8, 1, f.clock), 1u);
  f.line->SendFrame(Hex("21 22"));
  f.line->SendFrame(Hex("23"));
  const auto before = f.clock.TickCount();
  EXPECT_EQ(ReadBytes(device.get(), buf.data(), 8, 3, f.clock), 3u);
  EXPECT_EQ(buf[2], 0x23);
  // With three tries, position three misses once (210 ticks) and finds 23 1 ms later; position
  // four then misses three times (3 × 210 + 2), ending the reply at three bytes.
  EXPECT_EQ(f.clock.TickCount() - before, 210u + 1 + 3 * 210 + 2);
}

TEST(ClosePort, DropsDtrClosesAndForgetsTheHandle) {
  test::ContextFixture f;
  f.ctx.link.portOverride = "/dev/ttyFAKE";
  ASSERT_EQ(OpenLinkPort(f.ctx.link), kLinkOk);
  ASSERT_TRUE(f.line->Dtr());
  ClosePort(f.ctx.link);
  EXPECT_FALSE(f.line->Dtr());
  EXPECT_FALSE(f.line->Held());
  EXPECT_FALSE(f.ctx.link.portHandle);
  // Closes stays at 1 because the second ClosePort finds no handle.
  ClosePort(f.ctx.link);  // nothing open: nothing happens
  EXPECT_EQ(f.line->Closes(), 1);
}

TEST(TermiosSettings, EachSettingSetsItsFlags) {
  struct Case {
    platform::SerialSettings s;
    tcflag_t set, clear;
    speed_t speed;
  };
  // Every flag the settings control is set beforehand, along with CRTSCTS and canonical and
  // flow-control flags, so each case shows what ApplySerialSettings clears as well as what it
  // sets.
  const tcflag_t all = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  // Mark parity sets CMSPAR with PARODD and Space sets CMSPAR without it; one and a half stop bits
  // sets CSTOPB, as two does.
  const Case cases[] = {
      {{19200, Parity::None, 8, StopBits::One}, CS8, PARENB | CSTOPB, B19200},
      {{2400, Parity::Odd, 7, StopBits::Two}, CS7 | PARENB | PARODD | CSTOPB, CMSPAR, B2400},
      {{460800, Parity::Even, 8, StopBits::OnePointFive}, CS8 | PARENB | CSTOPB, PARODD, B460800},
      {{921600, Parity::Mark, 8, StopBits::One}, CS8 | PARENB | CMSPAR | PARODD, CSTOPB, B921600},
      {{115200, Parity::Space, 7, StopBits::One}, CS7 | PARENB | CMSPAR, PARODD, B115200},
  };
  for (const auto& c : cases) {
    termios tio{};
    tio.c_cflag = all | CRTSCTS;  // whatever the device had before
    tio.c_lflag = ICANON | ECHO | ISIG;
    tio.c_iflag = IXON | ICRNL;
    ASSERT_TRUE(platform::ApplySerialSettings(tio, c.s)) << c.s.baudRate;
    // CSIZE is a multi-bit field, so the character size is compared as a whole and kept out of the
    // single-bit checks.
    EXPECT_EQ(tio.c_cflag & (all & ~CSIZE), c.set & ~CSIZE) << c.s.baudRate;
    EXPECT_EQ(tio.c_cflag & CSIZE, c.set & CSIZE) << c.s.baudRate;
    EXPECT_EQ(tio.c_cflag & c.clear & ~CSIZE, 0u) << c.s.baudRate;
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    // In every case hardware flow control is cleared, CLOCAL and CREAD are set, and the line is
    // made raw.
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_TRUE(tio.c_cflag & CLOCAL);
    EXPECT_TRUE(tio.c_cflag & CREAD);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw bytes";
    EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
  }
  termios tio{};
  // An unsupported rate and six data bits are both refused; SpeedConstant reports an unknown rate
  // as B0.
  EXPECT_FALSE(platform::ApplySerialSettings(tio, {12345, Parity::None, 8, StopBits::One}));
  EXPECT_FALSE(platform::ApplySerialSettings(tio, {9600, Parity::None, 6, StopBits::One}));
  EXPECT_EQ(platform::SpeedConstant(12345), B0);
}

}  // namespace
}  // namespace vrx::link
