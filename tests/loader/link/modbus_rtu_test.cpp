/*
 * Tests of the Modbus RTU layer: the CRC, the bus address of a station, request building, and
 * ReadRegisters, WriteRegisters and ReceiveReply on a fake line served by a TestSlave. RtuFixture
 * opens a device on that line and passes the line's manual clock, so time-outs show up as ticks
 * and are never actually waited out. ReadResultCases and WriteResultCases pair a way of setting up
 * the slave or line with the result it must give. Each table is run once with whole replies, then
 * again with replies cut at every offset, to show that piecewise arrival changes neither the
 * result, the values, the time taken nor the bytes left queued.
 */
#include "loader/link/modbus_rtu.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "loader/link/link_result.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::link {
namespace {

using test::Bytes;
using test::Cat;
using test::Hex;
using test::ToHex;
using test::WithCrc;

// The frame is the first n bytes of the buffer, n being the length the builder returned; n = 0
// gives an empty frame.
Bytes Built(std::size_t n, const std::array<std::uint8_t, 64>& out) {
  return Bytes(out.begin(), out.begin() + static_cast<long>(n));
}

TEST(Crc16, MatchesTheModbusCheckValueAndFramesOnTheWire) {
  const std::string check = "123456789";
  // CRC-16/MODBUS of "123456789" is 0x4B37; the result has its bytes exchanged.
  EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x374B);
  // The classic "read one holding register of station 1" request ends in 84 0A.
  const Bytes request = Hex("01 03 00 00 00 01");
  // Because the bytes are exchanged, the result read high byte first is the order on the wire:
  // 0x840A goes out as 84 0A.
  EXPECT_EQ(Crc16(request.data(), request.size()), 0x840A);
  // With no data the CRC is its initial value, 0xFFFF, which reads the same with its bytes
  // exchanged.
  EXPECT_EQ(Crc16(nullptr, 0), 0xFFFF);

  // Agrees with an independent table-driven CRC on assorted data.
  Bytes data;
  // Lengths 1 to 300 of the bytes (n * 37 + 11) mod 256. The reference CRC is compared after
  // exchanging its bytes, so a reference of 0x4B37 must equal 0x374B.
  for (int n = 0; n < 300; ++n) {
    data.push_back(static_cast<std::uint8_t>(n * 37 + 11));
    const std::uint16_t ref = test::ReferenceCrc(data.data(), data.size());
    ASSERT_EQ(Crc16(data.data(), data.size()), static_cast<std::uint16_t>((ref << 8) | (ref >> 8)))
        << "length " << data.size();
  }
}

// In classifications 1 to 3 station 1 becomes address 128; in classifications 0 and 4, and for
// every other station, the address is the station itself.
TEST(BusAddress, StationOneAnswersAs128InTheCommunicationClassifications) {
  struct Case {
    int classification, station, address;
  };
  for (const Case c : {Case{0, 1, 1}, Case{1, 1, 128}, Case{2, 1, 128}, Case{3, 1, 128},
                       Case{1, 2, 2}, Case{3, 32, 32}, Case{0, 32, 32}, Case{4, 1, 1}})
    EXPECT_EQ(BusAddress(catalogue::ClassificationOf(c.classification), c.station), c.address)
        << "classification " << c.classification << " station " << c.station;
}

// 4xxxx registers use function 3 at offset reg - 40001 and 3xxxx use function 4 at reg - 30001, so
// 40101 gives 00 64 and 39999 gives 9998, which is 27 0E. Registers 40000, 30000 and 50000 are
// refused, as are counts 0 and 126 and address 256.
TEST(BuildRequest, ReadPicksFunctionAndAddressFromTheRegisterRange) {
  struct Case {
    int address, reg, count;
    const char* frame;  // without CRC; nullptr = nothing built
  };
  const Case cases[] = {
      {1, 40001, 1, "01 03 00 00 00 01"},
      {3, 40101, 2, "03 03 00 64 00 02"},
      {1, 30001, 1, "01 04 00 00 00 01"},
      {128, 39999, 16, "80 04 27 0E 00 10"},
      {7, 49999, 1, "07 03 27 0E 00 01"},
      {1, 40000, 1, nullptr},
      {1, 30000, 1, nullptr},
      {1, 50000, 1, nullptr},
      {1, 40001, 0, nullptr},
      {1, 40001, 126, nullptr},
      {256, 40001, 1, nullptr},
  };
  for (const auto& c : cases) {
    std::array<std::uint8_t, 64> out{};
    // n counts the whole frame, CRC included, and is 0 when nothing was built.
    const std::size_t n = BuildReadRequest(c.address, c.reg, c.count, out);
    if (!c.frame) {
      EXPECT_EQ(n, 0u) << c.reg;
      continue;
    }
    EXPECT_EQ(ToHex(Built(n, out)), ToHex(WithCrc(Hex(c.frame)))) << c.reg;
  }
  std::array<std::uint8_t, 64> out{};
  // This pins the complete bytes, CRC included, without going through WithCrc.
  EXPECT_EQ(ToHex(Built(BuildReadRequest(1, 40001, 1, out), out)), "01 03 00 00 00 01 84 0A");
}

// Function 6 carries the register offset and then the value. Function 16 carries the offset, the
// register count, a byte count (6 for three registers) and the values, high byte first.
TEST(BuildRequest, WriteUsesFunction6ForOneRegisterAnd16ForMore) {
  std::array<std::uint8_t, 64> out{};
  const std::uint16_t values[] = {0x1234, 0xABCD, 0x0001};
  EXPECT_EQ(ToHex(Built(BuildWriteRequest(2, 40005, 1, values, out), out)),
            ToHex(WithCrc(Hex("02 06 00 04 12 34"))));
  EXPECT_EQ(ToHex(Built(BuildWriteRequest(2, 40005, 3, values, out), out)),
            ToHex(WithCrc(Hex("02 10 00 04 00 03 06 12 34 AB CD 00 01"))));
  EXPECT_EQ(BuildWriteRequest(2, 30001, 1, values, out), 0u);  // input registers cannot be written
  EXPECT_EQ(BuildWriteRequest(2, 40005, 4, values, out), 0u);  // fewer values than registers
  std::array<std::uint8_t, 12> small{};
  // Two registers by function 16 make 1 + 1 + 2 + 2 + 1 + 4 + 2 = 13 bytes, one more than the
  // 12-byte buffer holds, so nothing is built.
  EXPECT_EQ(BuildWriteRequest(2, 40005, 2, values, small), 0u);  // 13 bytes do not fit
}

// One line with a slave at address 3 (and 128), an open device on it.
struct RtuFixture : test::FakeLineFixture {
  // The device is opened on the shared line as a transaction would get it, before the constructor
  // body adds the stations.
  std::unique_ptr<platform::FakeSerialDevice> device = OpenDevice();
  RtuFixture() {
    // Station 128 is there to answer station 1 in classifications 1 to 3.
    slave.AddStation(3);
    slave.AddStation(128);
  }
  // The default classification 0 sends the station number unchanged as the address.
  int Read(int station, int bytes, std::vector<std::uint16_t>& values, int reg,
           int classification = 0) {
    return ReadRegisters(device.get(), clock, catalogue::ClassificationOf(classification), station,
                         bytes, values, reg);
  }
  int Write(int station, int bytes, const std::vector<std::uint16_t>& values, int reg,
            int classification = 0) {
    return WriteRegisters(device.get(), clock, catalogue::ClassificationOf(classification), station,
                          bytes, values, reg);
  }
};

// A reply that came after its time-out waits in the queue; the next request
// must get its own answer, not that one.
TEST(ReadRegisters, ALateReplyIsNotTakenForTheNextRequest) {
  RtuFixture x;
  x.slave.Set(3, 40101, 0x1111);
  x.slave.Set(3, 40102, 0x2222);
  // Send puts the stale reply in the queue before any request is made, so ReadRegisters must empty
  // the queue before sending, or it would store AAAA and BBBB.
  x.line->Send(WithCrc(Hex("03 03 04 AA AA BB BB")));  // the late one
  std::vector<std::uint16_t> values(2);
  ASSERT_EQ(x.Read(3, 4, values, 40101), kLinkOk);
  EXPECT_EQ(values, (std::vector<std::uint16_t>{0x1111, 0x2222}));
  EXPECT_EQ(x.line->PendingBytes(), 0u);
}

// A case of the result tables: how the line is set up, and the result.
struct ResultCase {
  // The case's name, the step that sets up the slave or line before the call, and the result the
  // call must return.
  const char* name;
  std::function<void(RtuFixture&)> arrange;
  int expected;
};
// The returned step sets these faults on the fixture's slave.
std::function<void(RtuFixture&)> faults(test::SlaveFaults f) {
  return [f](RtuFixture& x) { x.slave.SetFaults(f); };
}
// The returned step replaces the slave, so every request is answered with exactly these frames.
std::function<void(RtuFixture&)> frames(std::vector<Bytes> fs) {
  return [fs](RtuFixture& x) { x.AnswerWith(fs); };
}

// Every result of a read, each from a real frame.
std::vector<ResultCase> ReadResultCases() {
  // Each case reads 16 registers from 40101 at station 3, for which a correct reply is 3 + 32 + 2
  // = 37 bytes. Anything longer gives kNoReply, whether it comes from extra bytes or from a byte
  // count raised to 34, while a lower byte count gives kByteCountWrong. Exceptions 1 to 3 give -11
  // minus their code. Both a 3-byte fragment and 37 bytes of 0x55 fail as a wrong CRC. A write cut
  // short at 5 bytes, less than the 8-byte request, counts as not written.
  return {
      {"correct reply", [](RtuFixture&) {}, kLinkOk},
      {"no reply", faults({.silent = true}), kNoReply},
      {"reply longer than expected", faults({.extraBytes = 3}), kNoReply},
      {"one corrupted byte", faults({.badCrc = true}), kReplyCrcWrong},
      {"reply from another address", faults({.answerAs = 4}), kReplyOtherAddress},
      {"exception 1", faults({.exception = 1}), -12},
      {"exception 2", faults({.exception = 2}), -13},
      {"exception 3", faults({.exception = 3}), -14},
      {"exception with bytes behind it", frames({Cat(WithCrc(Hex("03 83 02")), Hex("00 00"))}),
       kNoReply},
      {"30 bytes when 32 were asked for", faults({.byteCountDelta = -2}), kByteCountWrong},
      {"34 bytes when 32 were asked for", faults({.byteCountDelta = 2}), kNoReply},
      // Byte count says 32 but the frame carries 2 data bytes; its CRC is right.
      {"byte count not backed by data", frames({WithCrc(Hex("03 03 20 00 01"))}), kByteCountWrong},
      {"reply to another function", frames({WithCrc(Cat(Hex("03 04 20"), Bytes(32, 0)))}),
       kReplyOtherAddress},
      {"fragment too short for a CRC", frames({Hex("03 03 20")}), kReplyCrcWrong},
      {"garbage of a reply's length", frames({Bytes(37, 0x55)}), kReplyCrcWrong},
      // Bit 7 of the second byte: read as an exception reply, and 32 more.
      {"garbage that starts like an exception", frames({Bytes(37, 0xA5)}), kNoReply},
      {"write fails", [](RtuFixture& x) { x.line->FailWrites(EIO); }, kRequestNotWritten},
      {"write cut short", [](RtuFixture& x) { x.line->LimitWrites(5); }, kRequestNotWritten},
      {"read fails (adapter gone)", [](RtuFixture& x) { x.line->FailReads(EIO); }, kNoReply},
  };
}

TEST(ReadRegisters, EveryResultCode) {
  for (const auto& c : ReadResultCases()) {
    SCOPED_TRACE(c.name);
    RtuFixture x;
    c.arrange(x);
    // Values start at 0x7777 so that any store made by a failed read would show.
    std::vector<std::uint16_t> values(16, 0x7777);
    EXPECT_EQ(x.Read(3, 32, values, 40101), c.expected);
    if (c.expected == kLinkOk) {
      for (int i = 0; i < 16; ++i) EXPECT_EQ(values[i], 40101 + i);
    } else {
      EXPECT_EQ(values, std::vector<std::uint16_t>(16, 0x7777)) << "a failed read stores nothing";
    }
  }
}

// The ways a reply can be cut into pieces that come a moment apart: at
// each offset of the longest frame of the tables, and at all of them.
std::vector<std::vector<std::size_t>> PieceCuts() {
  std::vector<std::vector<std::size_t>> cuts;
  std::vector<std::size_t> everyByte;
  // Offsets 1 to 40 each make a single cut, and together they make one more list with a cut after
  // every byte. Deliver passes over offsets at or past a frame's end, so the same lists serve
  // shorter frames.
  for (std::size_t at = 1; at < 41; ++at) {
    cuts.push_back({at});
    everyByte.push_back(at);
  }
  cuts.push_back(everyByte);
  return cuts;
}

// Pieces change nothing: the same result, the same values and the same
// time as the reply in one piece, and nothing of it is left behind.
TEST(ReadRegisters, AReplyInPiecesGivesTheSameResult) {
  for (const auto& c : ReadResultCases()) {
    SCOPED_TRACE(c.name);
    // The whole-reply run gives the values, ticks and leftover bytes that every cut run is
    // compared with, and it must itself give the case's result.
    RtuFixture whole;
    c.arrange(whole);
    std::vector<std::uint16_t> expected(16, 0x7777);
    ASSERT_EQ(whole.Read(3, 32, expected, 40101), c.expected);
    for (const auto& cuts : PieceCuts()) {
      SCOPED_TRACE("cut at " + std::to_string(cuts.front()) + " (" + std::to_string(cuts.size()) +
                   " cuts)");
      RtuFixture x;
      x.cuts = cuts;
      c.arrange(x);
      std::vector<std::uint16_t> values(16, 0x7777);
      EXPECT_EQ(x.Read(3, 32, values, 40101), c.expected);
      EXPECT_EQ(values, expected);
      // Equal ticks show that the pause between two pieces is not taken as the end of the reply,
      // and that no time-out is spent waiting for a piece.
      EXPECT_EQ(x.clock.TickCount(), whole.clock.TickCount()) << "pieces cost no time-out";
      EXPECT_EQ(x.line->PendingBytes(), whole.line->PendingBytes());
    }
  }
}

// A reply that is there whole takes one read, not one per byte: one empties
// the queue before the request, one takes the reply, one finds nothing
// behind it. A reply in pieces takes one read more per piece.
TEST(ReadRegisters, AReplyThatIsThereWholeIsTakenInOneRead) {
  struct Case {
    const char* name;
    std::vector<std::size_t> cuts;
    int registers;
    int reads;
  };
  // A reply cut at 2 and 20 arrives in three pieces, two more than a whole reply, so it costs 5
  // reads.
  for (const Case& c : {Case{"16 registers", {}, 16, 3}, Case{"1 register", {}, 1, 3},
                        Case{"16 registers in three pieces", {2, 20}, 16, 5}}) {
    SCOPED_TRACE(c.name);
    RtuFixture x;
    x.cuts = c.cuts;
    std::vector<std::uint16_t> values(c.registers);
    ASSERT_EQ(x.Read(3, 2 * c.registers, values, 40101), kLinkOk);
    EXPECT_EQ(x.line->Reads(), c.reads);
  }
  // An exception reply is whole at its five bytes.
  RtuFixture x;
  // The exception reply is 3 + 2 = 5 bytes; the reader must stop there and not wait for the rest
  // of a 37-byte data reply.
  x.slave.SetFaults({.exception = 2});
  std::vector<std::uint16_t> values(16);
  EXPECT_EQ(x.Read(3, 32, values, 40101), -13);
  EXPECT_EQ(x.line->Reads(), 3);
  EXPECT_EQ(x.clock.TickCount(), 0u) << "no wait for the 37 bytes of a full reply";
}

TEST(ReadRegisters, ExceptionReplyFramesGiveMinus11MinusTheCode) {
  // 03 83 02: exception 2 to function 3, as a module sends it.
  RtuFixture x;
  // 83 is function 3 with bit 7 set, the mark of an exception reply, and the 02 after it is the
  // exception code.
  x.AnswerWith({WithCrc(Hex("03 83 02"))});
  std::vector<std::uint16_t> v(1);
  EXPECT_EQ(x.Read(3, 2, v, 40001), -13);
  x.AnswerWith({WithCrc(Hex("03 83 04"))});
  EXPECT_EQ(x.Read(3, 2, v, 40001), -15);  // exception 4 shares its code with a byte count error
}

TEST(ReadRegisters, CallsThatCannotBeBuiltSendNothing) {
  struct Case {
    const char* name;
    int station, bytes, reg;
    std::size_t values;
    int expected;
  };
  // Both a read and a write must give the listed result and write nothing. A byte count of 0
  // succeeds at once, while odd and negative counts, too few values, station 0 and station 248 are
  // refused.
  const Case cases[] = {
      {"byte count 0 succeeds without traffic", 3, 0, 40001, 0, kLinkOk},
      {"register 40000", 3, 2, 40000, 1, kRequestInvalid},
      {"register 50000", 3, 2, 50000, 1, kRequestInvalid},
      {"odd byte count", 3, 3, 40001, 2, kRequestInvalid},
      {"negative byte count", 3, -2, 40001, 2, kRequestInvalid},
      {"fewer values than registers", 3, 8, 40001, 3, kRequestInvalid},
      {"station 0 (broadcast)", 0, 2, 40001, 1, kRequestInvalid},
      {"station 248", 248, 2, 40001, 1, kRequestInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RtuFixture x;
    std::vector<std::uint16_t> values(c.values);
    EXPECT_EQ(x.Read(c.station, c.bytes, values, c.reg), c.expected);
    EXPECT_EQ(WriteRegisters(x.device.get(), x.clock, catalogue::Classification::ControllerSystem,
                             c.station, c.bytes, values, c.reg),
              c.expected);
    EXPECT_TRUE(x.line->Written().empty());
  }
}

TEST(ReadRegisters, NoPortGivesResult1AndNoReplyTakesOneTimeout) {
  RtuFixture x;
  std::vector<std::uint16_t> v(1);
  EXPECT_EQ(
      ReadRegisters(nullptr, x.clock, catalogue::Classification::ControllerSystem, 3, 2, v, 40001),
      kPortNotOpen);
  EXPECT_EQ(
      WriteRegisters(nullptr, x.clock, catalogue::Classification::ControllerSystem, 3, 2, v, 40001),
      kPortNotOpen);

  // Silence costs a single time-out: the reader gives up after its first empty wait and does not
  // wait once for each expected byte.
  x.slave.SetFaults({.silent = true});
  const auto before = x.clock.TickCount();
  EXPECT_EQ(x.Read(3, 2, v, 40001), kNoReply);
  EXPECT_EQ(x.clock.TickCount() - before, 210u) << "one one-byte read of 10 + 200 ms";
}

TEST(ReadRegisters, BlocksAreSplitIntoRequestsOfAtMost16Registers) {
  struct Case {
    int registers;
    std::vector<std::pair<int, int>> requests;  // first register, count
  };
  // Requests hold at most 16 registers and each starts where the previous one ended: 20 registers
  // go as 16 from 40101 and 4 from 40117, and 33 take a third request for the last register at
  // 40133.
  for (const Case& c :
       {Case{20, {{40101, 16}, {40117, 4}}}, Case{17, {{40101, 16}, {40117, 1}}},
        Case{16, {{40101, 16}}}, Case{33, {{40101, 16}, {40117, 16}, {40133, 1}}}}) {
    SCOPED_TRACE(c.registers);
    RtuFixture x;
    std::vector<std::uint16_t> values(c.registers);
    ASSERT_EQ(x.Read(3, 2 * c.registers, values, 40101), kLinkOk);
    for (int i = 0; i < c.registers; ++i) EXPECT_EQ(values[i], 40101 + i);
    const auto requests = x.slave.Requests();
    ASSERT_EQ(requests.size(), c.requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].function, 3);
      EXPECT_EQ(requests[i].reg, c.requests[i].first);
      EXPECT_EQ(requests[i].count, c.requests[i].second);
    }
  }
  // The first request of 20 input registers, byte for byte.
  RtuFixture x;
  std::vector<std::uint16_t> values(20);
  // Input registers use function 4, with the second request at offset 0x10, which is 16.
  ASSERT_EQ(x.Read(3, 40, values, 30001), kLinkOk);
  EXPECT_EQ(ToHex(x.line->Written()[0]), ToHex(WithCrc(Hex("03 04 00 00 00 10"))));
  EXPECT_EQ(ToHex(x.line->Written()[1]), ToHex(WithCrc(Hex("03 04 00 10 00 04"))));
}

TEST(ReadRegisters, AFailingRequestEndsTheTransactionAndKeepsWhatWasRead) {
  RtuFixture x;
  // 40118 falls in the second request (40117 to 40120), so the first 16 values are stored and the
  // last four keep their zeros.
  x.slave.Refuse(3, 40118);  // in the second request
  std::vector<std::uint16_t> values(20, 0);
  EXPECT_EQ(x.Read(3, 40, values, 40101), -13);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(values[i], 40101 + i);
  for (int i = 16; i < 20; ++i) EXPECT_EQ(values[i], 0);
}

TEST(ReadRegisters, StationOneIsAddressed128InCommunicationClassifications) {
  RtuFixture x;
  std::vector<std::uint16_t> v(2);
  // Classification 2 turns station 1 into address 0x80, which is 128.
  ASSERT_EQ(x.Read(1, 4, v, 40001, /*classification=*/2), kLinkOk);
  EXPECT_EQ(x.line->Written().back()[0], 0x80);
  EXPECT_EQ(x.slave.Requests().back().address, 128);

  // A reply must come from 128, not from 1.
  x.slave.SetFaults({.answerAs = 1});
  // The reply is checked against the address actually sent, so an answer from 1 counts as another
  // address.
  EXPECT_EQ(x.Read(1, 4, v, 40001, 1), kReplyOtherAddress);

  // Station 2 stays 2; station 1 in classification 0 is 1, and nobody is there.
  x.slave.SetFaults({});
  x.slave.AddStation(2);
  EXPECT_EQ(x.Read(2, 2, v, 40001, 3), kLinkOk);
  EXPECT_EQ(x.line->Written().back()[0], 2);
  // In classification 0 station 1 is sent as address 1, where no slave is listening, so the read
  // gets no reply.
  EXPECT_EQ(x.Read(1, 2, v, 40001, 0), kNoReply);
  EXPECT_EQ(x.line->Written().back()[0], 1);
}

TEST(ReceiveReply, AnOverlongReplyIsDroppedWhole) {
  RtuFixture x;
  // Twelve bytes trail a valid 7-byte frame; the whole 19 bytes must be dropped, not just the
  // tail.
  x.line->SendFrame(test::Cat(WithCrc(Hex("03 03 02 00 01")), Bytes(12, 0x55)));
  std::array<std::uint8_t, kRtuRxBufferSize> rx{};
  std::size_t received = 99;
  EXPECT_EQ(ReceiveReply(x.device.get(), x.clock, rx, 7, received), kNoReply);
  // received is reset to 0 on failure; it is not left at its old value of 99.
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(x.line->PendingBytes(), 0u) << "the tail must not become the next reply";

  // A reply of exactly the maximum is taken without waiting for more.
  RtuFixture y;
  y.line->SendFrame(WithCrc(Hex("03 03 02 00 01")));
  EXPECT_EQ(ReceiveReply(y.device.get(), y.clock, rx, 7, received), kLinkOk);
  EXPECT_EQ(received, 7u);
  // No ticks pass: once the expected 7 bytes have arrived, the reader does not wait to see whether
  // more follow.
  EXPECT_EQ(y.clock.TickCount(), 0u);
  EXPECT_EQ(ReceiveReply(nullptr, y.clock, rx, 7, received), kPortNotOpen);
}

std::vector<ResultCase> WriteResultCases() {
  // Each case writes two registers at 40005, a 13-byte function 16 request whose correct echo is
  // 03 10 00 04 00 02 plus its CRC, 8 bytes in all. A longer reply gives kNoReply, and an echo
  // whose function, register or count differs counts as another address. A right CRC on a frame
  // shorter than the echo is still reported as a wrong CRC, and limiting writes to 10 bytes cuts
  // the request short.
  return {
      {"echo", [](RtuFixture&) {}, kLinkOk},
      {"no reply", faults({.silent = true}), kNoReply},
      {"more than 8 bytes", faults({.extraBytes = 1}), kNoReply},
      {"one corrupted byte", faults({.badCrc = true}), kReplyCrcWrong},
      {"reply from another address", faults({.answerAs = 9}), kReplyOtherAddress},
      {"exception 2", faults({.exception = 2}), -13},
      {"exception 3", faults({.exception = 3}), -14},
      {"exception with a byte behind it", frames({Cat(WithCrc(Hex("03 90 03")), Hex("00"))}),
       kNoReply},
      {"a short frame with a right CRC is no echo", frames({WithCrc(Hex("03 10 00 04"))}),
       kReplyCrcWrong},
      {"echo of another function", frames({WithCrc(Hex("03 06 00 04 00 02"))}), kReplyOtherAddress},
      {"echo of another register", frames({WithCrc(Hex("03 10 00 05 00 02"))}), kReplyOtherAddress},
      {"echo of another count", frames({WithCrc(Hex("03 10 00 04 00 01"))}), kReplyOtherAddress},
      {"write fails", [](RtuFixture& x) { x.line->FailWrites(EIO); }, kRequestNotWritten},
      {"write cut short", [](RtuFixture& x) { x.line->LimitWrites(10); }, kRequestNotWritten},
  };
}

TEST(WriteRegisters, EveryResultCode) {
  for (const auto& c : WriteResultCases()) {
    SCOPED_TRACE(c.name);
    RtuFixture x;
    c.arrange(x);
    // 4 bytes are two registers, written by function 16 from 40005.
    EXPECT_EQ(x.Write(3, 4, {0x1111, 0x2222}, 40005), c.expected);
  }
}

// Function 6 echoes the value: a module that answers with another one did
// not take the value sent.
TEST(WriteRegisters, ASingleWriteMustBeEchoedWithItsValue) {
  const struct {
    const char* name;
    Bytes reply;
    int expected;
  } cases[] = {
      {"echo", WithCrc(Hex("03 06 00 04 11 11")), kLinkOk},
      {"another value", WithCrc(Hex("03 06 00 04 00 00")), kEchoValueWrong},
      {"another register", WithCrc(Hex("03 06 00 05 11 11")), kReplyOtherAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RtuFixture x;
    x.AnswerWith({c.reply});
    EXPECT_EQ(x.Write(3, 2, {0x1111}, 40005), c.expected);
  }
}

TEST(WriteRegisters, AReplyInPiecesGivesTheSameResult) {
  // Writes return no values, so only the result, the ticks and the leftover bytes are compared
  // with the whole-reply run.
  for (const auto& c : WriteResultCases()) {
    SCOPED_TRACE(c.name);
    RtuFixture whole;
    c.arrange(whole);
    ASSERT_EQ(whole.Write(3, 4, {0x1111, 0x2222}, 40005), c.expected);
    for (const auto& cuts : PieceCuts()) {
      SCOPED_TRACE("cut at " + std::to_string(cuts.front()) + " (" + std::to_string(cuts.size()) +
                   " cuts)");
      RtuFixture x;
      x.cuts = cuts;
      c.arrange(x);
      EXPECT_EQ(x.Write(3, 4, {0x1111, 0x2222}, 40005), c.expected);
      EXPECT_EQ(x.clock.TickCount(), whole.clock.TickCount());
      EXPECT_EQ(x.line->PendingBytes(), whole.line->PendingBytes());
    }
  }
}

TEST(WriteRegisters, SplitsAt16RegistersUsingFunction6ForASingleOne) {
  struct Case {
    int registers;
    std::vector<std::tuple<int, int, int>> requests;  // function, first register, count
  };
  // A block of one register, or a remainder of one after full blocks of 16, goes by function 6, as
  // 17 registers end with a single write at 40027; every other block goes by function 16.
  for (const Case& c :
       {Case{1, {{6, 40011, 1}}}, Case{2, {{16, 40011, 2}}},
        Case{17, {{16, 40011, 16}, {6, 40027, 1}}}, Case{20, {{16, 40011, 16}, {16, 40027, 4}}}}) {
    SCOPED_TRACE(c.registers);
    RtuFixture x;
    std::vector<std::uint16_t> values;
    for (int i = 0; i < c.registers; ++i) values.push_back(static_cast<std::uint16_t>(500 + i));
    const auto before = x.clock.TickCount();
    ASSERT_EQ(x.Write(3, 2 * c.registers, values, 40011), kLinkOk);
    EXPECT_EQ(x.clock.TickCount() - before, 50u * c.requests.size()) << "50 ms before each reply";
    const auto requests = x.slave.Requests();
    ASSERT_EQ(requests.size(), c.requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].function, std::get<0>(c.requests[i]));
      EXPECT_EQ(requests[i].reg, std::get<1>(c.requests[i]));
      EXPECT_EQ(requests[i].count, std::get<2>(c.requests[i]));
    }
    // Values 500 + i must have reached the slave's registers in order across every request.
    for (int i = 0; i < c.registers; ++i) EXPECT_EQ(x.slave.Get(3, 40011 + i), 500 + i);
  }
}

}  // namespace
}  // namespace vrx::link
