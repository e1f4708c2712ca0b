/*
 * Checks the gateway transport. GatewayTransact wraps a Modbus request (station, function,
 * register offset from 40001, CRC) in a frame that starts with 'Z', carries a little-endian length
 * and ends with a checksum. It writes that frame to a fake serial device and parses the reply,
 * whose status byte and embedded Modbus answer decide the result code. GatewayFixture pairs the
 * fake line with a fake slave holding station 3, and tests let the slave answer, inject faults or
 * queue hand-made frames. One case table runs both whole and with replies split at many offsets,
 * and both runs must agree.
 */
#include "loader/link/gateway.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "loader/link/link_result.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::link {
namespace {

using test::Bytes;
using test::Cat;
using test::GatewayReply;
using test::Hex;
using test::ToHex;
using test::WithCrc;

struct GatewayFixture : test::FakeLineFixture {
  // Each fixture opens one fake device on its own line, so frames written and replies queued never
  // leak between cases.
  std::unique_ptr<platform::FakeSerialDevice> device = OpenDevice();
  GatewayFixture() { slave.AddStation(3); }
  // The bytes argument counts data bytes, two per register, so the default read of 4 bytes asks
  // for registers 40101 and 40102 of station 3.
  int Read(int bytes, std::vector<std::uint16_t>& values, int reg = 40101, int station = 3) {
    return GatewayTransact(Exchange::Read, device.get(), station, bytes, values, reg);
  }
};

TEST(GatewayFrame, ReadOfTwoRegistersFromStation3IsLaidOutByteForByte) {
  GatewayFixture x;
  std::vector<std::uint16_t> values(2);
  ASSERT_EQ(x.Read(4, values), kLinkOk);
  // The fake slave answers an unset register with its own number, which is why 40101 and 40102
  // come back.
  EXPECT_EQ(values, (std::vector<std::uint16_t>{40101, 40102}));
  const Bytes sent = x.line->Written().at(0);
  // The length field 19 00 is 25, the bytes after the first three (28 - 3). Byte 5 is 0x12, the
  // station plus 15. Register 40101 becomes offset 0x0064 (100).
  const Bytes expected = Cat(Cat(Hex("5A 19 00 FF 7B 12 00 11 00 00 00 00 00 00 00 00 01 08 00"),
                                 WithCrc(Hex("03 03 00 64 00 02"))),
                             Hex("00"));
  ASSERT_EQ(sent.size(), 28u);
  // The last byte is left out of the comparison because the checksum stands there, not the 00
  // placeholder.
  EXPECT_EQ(ToHex(Bytes(sent.begin(), sent.end() - 1)),
            ToHex(Bytes(expected.begin(), expected.end() - 1)));
  unsigned sum = 0;
  for (std::size_t i = 1; i < sent.size(); ++i) sum += sent[i];
  EXPECT_EQ(sum % 256, 0u) << "the checksum makes bytes 1..27 add up to 0";
}

TEST(GatewayFrame, AWholeBlockTravelsInOneFrame) {
  GatewayFixture x;
  std::vector<std::uint16_t> values;
  for (int i = 0; i < 20; ++i) values.push_back(static_cast<std::uint16_t>(900 + i));
  ASSERT_EQ(GatewayTransact(Exchange::Write, x.device.get(), 3, 40, values, 40201), kLinkOk);
  ASSERT_EQ(x.line->Written().size(), 1u);
  const Bytes sent = x.line->Written()[0];
  // 19 header bytes + station, function, address, count, byte count (7) + 40 data + 2 CRC + 1
  // checksum = 69.
  EXPECT_EQ(sent.size(), 9u + 40 + 20);
  EXPECT_EQ(sent[19 + 1], 16) << "function 16 for all 20 registers";
  ASSERT_EQ(x.slave.Requests().size(), 1u);
  EXPECT_EQ(x.slave.Requests()[0].count, 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(x.slave.Get(3, 40201 + i), 900 + i);

  // One register is written with function 6; station 1 keeps its number.
  x.slave.AddStation(1);
  // For station 1, byte 5 becomes 1 + 15 = 16. Byte 19 holds the plain station and byte 20
  // function 6, because only one register goes out.
  ASSERT_EQ(GatewayTransact(Exchange::Write, x.device.get(), 1, 2, values, 40001), kLinkOk);
  EXPECT_EQ(x.line->Written().back()[19], 1);
  EXPECT_EQ(x.line->Written().back()[20], 6);
  EXPECT_EQ(x.line->Written().back()[5], 16);
}

// The embedded reply to a write must echo it: function 6 its register and
// value, 16 its register and count.
TEST(GatewayTransact, AWriteMustBeEchoed) {
  const struct {
    const char* name;
    int registers;
    Bytes embedded;
    int expected;
  } cases[] = {
      {"echo of one register", 1, WithCrc(Hex("03 06 00 64 00 05")), kLinkOk},
      {"another value", 1, WithCrc(Hex("03 06 00 64 00 00")), kEchoValueWrong},
      {"another register", 1, WithCrc(Hex("03 06 00 65 00 05")), kReplyOtherAddress},
      {"echo of two registers", 2, WithCrc(Hex("03 10 00 64 00 02")), kLinkOk},
      {"another count", 2, WithCrc(Hex("03 10 00 64 00 01")), kReplyOtherAddress},
      {"too short for an echo", 1, Hex("03 06 00"), kGatewayNoReply},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GatewayFixture x;
    x.AnswerWith({GatewayReply(0, c.embedded)});
    // A one-register write sends only the first value, 5, which is why the echo must carry 00 05.
    std::vector<std::uint16_t> values{5, 6};
    EXPECT_EQ(GatewayTransact(Exchange::Write, x.device.get(), 3, 2 * c.registers, values, 40101),
              c.expected);
  }
}

TEST(GatewayFrame, AReplyWithByteCount8DeliversFourRegisters) {
  GatewayFixture x;
  x.AnswerWith({GatewayReply(0, WithCrc(Hex("03 03 08 00 0A 00 0B 00 0C 00 0D")))});
  std::vector<std::uint16_t> values(5, 0x7777);
  ASSERT_EQ(x.Read(8, values), kLinkOk);
  // Only as many entries as the byte count covers are filled, so the fifth keeps 0x7777.
  EXPECT_EQ(values, (std::vector<std::uint16_t>{10, 11, 12, 13, 0x7777}));
}

TEST(GatewayFrame, ALateReplyIsNotTakenForTheNextRequest) {
  GatewayFixture x;
  x.slave.Set(3, 40101, 0x1111);
  x.slave.Set(3, 40102, 0x2222);
  // This frame is queued before the request is sent. The read must discard it and return the
  // slave's real answer.
  x.line->Send(GatewayReply(0, WithCrc(Hex("03 03 04 AA AA BB BB"))));  // the late one
  std::vector<std::uint16_t> values(2);
  ASSERT_EQ(x.Read(4, values), kLinkOk);
  EXPECT_EQ(values, (std::vector<std::uint16_t>{0x1111, 0x2222}));
}

// A case of the result table: how the line is set up, and the result.
struct GatewayCase {
  const char* name;
  std::function<void(GatewayFixture&)> arrange;
  int expected;
};

// Every result of a gateway exchange, each from a real frame.
std::vector<GatewayCase> GatewayResultCases() {
  // Each factory returns an arrange step, so one table serves both the whole run and the cut runs
  // of every case.
  auto faults = [](test::SlaveFaults f) {
    return [f](GatewayFixture& x) { x.slave.SetFaults(f); };
  };
  auto frames = [](std::vector<Bytes> fs) { return [fs](GatewayFixture& x) { x.AnswerWith(fs); }; };
  Bytes cut = GatewayReply(0, WithCrc(Hex("03 03 08 00 0A 00 0B 00 0C 00 0D")));
  // Dropping the last four bytes leaves the length field promising more than arrives.
  cut.resize(cut.size() - 4);
  // The 17 counts the bytes GatewayReply adds around its payload. 509 + 3 header bytes gives
  // exactly 512, and one more overflows.
  Bytes longest = GatewayReply(5, Bytes(509 - 17, 0));  // 3 + 509 = 512 bytes: just fits
  Bytes tooLong = GatewayReply(5, Bytes(510 - 17, 0));  // one byte more than the buffer
  return {
      {"correct reply", [](GatewayFixture&) {}, kLinkOk},
      {"status byte 5", faults({.gatewayStatus = 5}), 5},
      {"status byte 255", faults({.gatewayStatus = 255}), 255},
      {"checksum wrong", faults({.gatewayBadSum = true}), kGatewayNoReply},
      {"one garbage byte before the Z", faults({.garbageBefore = Hex("00")}), kLinkOk},
      {"two garbage bytes before the Z", faults({.garbageBefore = Hex("FF 13")}), kLinkOk},
      {"three garbage bytes before the Z", faults({.garbageBefore = Hex("01 02 03")}),
       kGatewayNoReply},
      {"no reply", faults({.silent = true}), kGatewayNoReply},
      {"frame not written", [](GatewayFixture& x) { x.line->FailWrites(EIO); }, kPortNotOpen},
      {"frame cut short on writing", [](GatewayFixture& x) { x.line->LimitWrites(20); },
       kPortNotOpen},
      {"embedded exception 2", faults({.exception = 2}), -13},
      {"embedded reply from another address", faults({.answerAs = 4}), kReplyOtherAddress},
      {"embedded byte count differs", faults({.byteCountDelta = -2}), kByteCountWrong},
      {"length field 0", frames({Hex("5A 00 00 00")}), kGatewayNoReply},
      {"length field 1", frames({Hex("5A 01 00 FF")}), kGatewayNoReply},
      {"length field 65535", frames({Cat(Hex("5A FF FF 00"), Bytes(600, 0))}), kGatewayNoReply},
      {"length field larger than the buffer", frames({tooLong}), kGatewayNoReply},
      {"longest frame the buffer holds", frames({longest}), 5},
      {"only one length byte", frames({Hex("5A 19")}), kGatewayNoReply},
      {"frame shorter than its length", frames({cut}), kGatewayNoReply},
      {"status 0 without an embedded reply", frames({GatewayReply(0, {})}), kGatewayNoReply},
      {"byte count not backed by data", frames({GatewayReply(0, Hex("03 03 08 00 0A"))}),
       kGatewayNoReply},
      {"embedded reply to another function", frames({GatewayReply(0, Hex("03 04 08"))}),
       kReplyOtherAddress},
  };
}

// A failed exchange leaves the values as they were.
TEST(GatewayTransact, EveryResultCode) {
  for (const auto& c : GatewayResultCases()) {
    SCOPED_TRACE(c.name);
    GatewayFixture x;
    c.arrange(x);
    std::vector<std::uint16_t> values(4, 0x7777);
    EXPECT_EQ(x.Read(8, values), c.expected);
    if (c.expected == kLinkOk) {
      EXPECT_EQ(values, (std::vector<std::uint16_t>{40101, 40102, 40103, 40104}));
    } else {
      // Values are written only on success, so any failure must leave every 0x7777 in place.
      EXPECT_EQ(values, std::vector<std::uint16_t>(4, 0x7777));
    }
  }
}

// A reply frame cut into pieces that come a moment apart, at each offset
// of the frames of the table (up to the longest that fits) and at every
// byte, gives what it gives in one piece, in the same time.
TEST(GatewayTransact, AReplyInPiecesGivesTheSameResult) {
  std::vector<std::vector<std::size_t>> allCuts;
  std::vector<std::size_t> everyByte;
  // The cut sets are every single offset from 1 to 47, three deep offsets reaching byte 511, and
  // one set that cuts at every byte from 1 to 47.
  for (std::size_t at = 1; at < 48; ++at) {
    allCuts.push_back({at});
    everyByte.push_back(at);
  }
  allCuts.push_back({100, 300, 511});
  allCuts.push_back(everyByte);
  for (const auto& c : GatewayResultCases()) {
    SCOPED_TRACE(c.name);
    GatewayFixture whole;
    c.arrange(whole);
    std::vector<std::uint16_t> expected(4, 0x7777);
    // The whole run sets the reference, and each cut run must match its result, its values, the
    // fake clock's ticks and the bytes left unread.
    ASSERT_EQ(whole.Read(8, expected), c.expected);
    for (const auto& cuts : allCuts) {
      SCOPED_TRACE("cut at " + std::to_string(cuts.front()) + " (" + std::to_string(cuts.size()) +
                   " cuts)");
      GatewayFixture x;
      x.cuts = cuts;
      c.arrange(x);
      std::vector<std::uint16_t> values(4, 0x7777);
      EXPECT_EQ(x.Read(8, values), c.expected);
      EXPECT_EQ(values, expected);
      EXPECT_EQ(x.clock.TickCount(), whole.clock.TickCount());
      EXPECT_EQ(x.line->PendingBytes(), whole.line->PendingBytes());
    }
  }
}

// A reply that is there whole takes two reads, not one per byte: one takes
// 'Z' and the length, one the rest (a third empties the queue before the
// request).
TEST(GatewayTransact, AReplyThatIsThereWholeTakesTwoReads) {
  GatewayFixture x;
  std::vector<std::uint16_t> values(16);
  ASSERT_EQ(x.Read(32, values), kLinkOk);
  // The first read empties stale input before the request, the second takes 'Z' and the length,
  // and the third takes the rest.
  EXPECT_EQ(x.line->Reads(), 3);
  // Garbage in front: 'Z' comes with the garbage in the first read.
  GatewayFixture y;
  y.slave.SetFaults({.garbageBefore = Hex("00 01")});
  ASSERT_EQ(y.Read(32, values), kLinkOk);
  // Two garbage bytes arrive in the same read as 'Z', so only the length needs an extra read.
  EXPECT_EQ(y.line->Reads(), 4) << "00 01 5A, then the length, then the rest";
}

TEST(GatewayTransact, NoPortAndRequestsThatCannotBeBuilt) {
  GatewayFixture x;
  std::vector<std::uint16_t> values(200);
  EXPECT_EQ(GatewayTransact(Exchange::Read, nullptr, 3, 2, values, 40001), kPortNotOpen);
  EXPECT_EQ(GatewayTransact(Exchange::Write, nullptr, 3, 2, values, 40001), kPortNotOpen);
  struct Case {
    Exchange exchange;
    int station, bytes, reg, expected;
  };
  // Rejected here are registers below 40001, a write to 30001, odd byte counts, 126 registers
  // read, 124 registers written, and stations 0 or 241. An empty read succeeds without sending
  // anything.
  for (const Case c :
       {Case{Exchange::Read, 3, 0, 40001, kLinkOk},
        Case{Exchange::Read, 3, 2, 40000, kRequestInvalid},
        Case{Exchange::Write, 3, 2, 30001, kRequestInvalid},
        Case{Exchange::Read, 3, 3, 40001, kRequestInvalid},
        Case{Exchange::Read, 3, 252, 40001, kRequestInvalid},   // 126 registers
        Case{Exchange::Write, 3, 248, 40001, kRequestInvalid},  // 124 registers
        Case{Exchange::Read, 241, 2, 40001, kRequestInvalid},   // station + 15 beyond a byte
        Case{Exchange::Read, 0, 2, 40001, kRequestInvalid}}) {
    EXPECT_EQ(GatewayTransact(c.exchange, x.device.get(), c.station, c.bytes, values, c.reg),
              c.expected)
        << c.station << " " << c.bytes << " " << c.reg;
  }
  // None of these requests, including the empty read that succeeds, put a byte on the line.
  EXPECT_TRUE(x.line->Written().empty());
  std::vector<std::uint16_t> few(1);
  // Four bytes need two values, but the vector holds only one, so the request is refused before
  // sending.
  EXPECT_EQ(GatewayTransact(Exchange::Read, x.device.get(), 3, 4, few, 40001), kRequestInvalid);
}

TEST(GatewayFrame, ReceiveGivesUpAfterThreeEmptyReads) {
  GatewayFixture x;
  std::array<std::uint8_t, kGatewayFrameSize> buffer{};
  EXPECT_EQ(ReceiveGatewayFrame(x.device.get(), buffer, kGatewayTries), 0u);
  // Three reads, each waiting 210 ms for one byte, take 630 ticks on the fake clock.
  EXPECT_EQ(x.clock.TickCount(), 3u * 210) << "three one-byte reads of 210 ms";

  // A frame that stops in the middle returns what came.
  x.line->Send(Hex("5A 05 00 00 01"));
  x.line->Silence();
  x.line->Silence();
  x.line->Silence();
  // A partial frame is returned with the count of bytes received, here 5, rather than 0.
  EXPECT_EQ(ReceiveGatewayFrame(x.device.get(), buffer, kGatewayTries), 5u);
  std::size_t length = 99;
  x.line->SendFrame(Hex("5A 05 00 00 01"));
  // On the cut frame ReceiveGatewayReply gives -3. The repeat call gives -2 and leaves length at
  // 0, not at the 99 it held before.
  EXPECT_EQ(ReceiveGatewayReply(x.device.get(), buffer, length), -3);
  EXPECT_EQ(ReceiveGatewayReply(x.device.get(), buffer, length), -2);
  EXPECT_EQ(length, 0u);
}

}  // namespace
}  // namespace vrx::link
