#include "sim/frame_assembler.h"

#include <gtest/gtest.h>

#include "tests/sim/frames.h"

namespace vrx::sim {
namespace {

using test::ReadRegs;

TEST(LineTiming, CharacterAndSilenceFollowTheLine) {
  struct Row {
    int baud;
    bool parity;
    int stopBits;
    std::uint32_t charUs;
    std::uint32_t silenceUs;
  } rows[] = {
      {9600, false, 1, 1042, 3647},  // 10 bits
      {19200, false, 1, 521, 1824},  // 10 bits: 3.5 characters
      {19200, true, 1, 573, 2006},   // 11 bits with parity
      {19200, false, 2, 573, 2006},  // 11 bits with two stop bits
      {38400, false, 1, 261, 1750},  // above 19200 the silence is fixed
      {115200, true, 1, 96, 1750},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.baud);
    const LineTiming t = RealLineTiming(r.baud, BitsPerCharacter(r.parity, r.stopBits));
    EXPECT_EQ(t.charUs, r.charUs);
    EXPECT_EQ(t.silenceUs, r.silenceUs);
    EXPECT_FALSE(t.lengthEndsFrame);
  }
  EXPECT_EQ(BitsPerCharacter(false, 1), 10);
  EXPECT_EQ(BitsPerCharacter(true, 1), 11);
}

TEST(FrameAssembler, UntimedLineEndsAWholeRequestAtOnce) {
  FrameAssembler a(false, LineTiming{});
  const Bytes first = ReadRegs(1, 41001, 2);
  const Bytes second = test::WriteMany(2, 41001, {1, 2, 3});
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  // Split anywhere: the frames come out whole and in order.
  a.Feed(std::span<const std::uint8_t>(both.data(), 5), 0);
  EXPECT_FALSE(a.Next(0));
  a.Feed(std::span<const std::uint8_t>(both.data() + 5, both.size() - 5), 0);
  EXPECT_EQ(a.WakeAtUs(), std::optional<std::uint64_t>(0));
  EXPECT_EQ(a.Next(0), first);
  EXPECT_EQ(a.Next(0), second);
  EXPECT_FALSE(a.Next(0));
  EXPECT_FALSE(a.WakeAtUs());
}

TEST(FrameAssembler, AnythingElseEndsAtTheSilence) {
  const LineTiming t{};  // 20 ms
  FrameAssembler a(false, t);
  const Bytes odd = test::Rtu({1, 43, 14, 1, 0});  // a function we do not know
  a.Feed(odd, 1000);
  EXPECT_FALSE(a.Next(1000));
  EXPECT_EQ(a.WakeAtUs(), std::optional<std::uint64_t>(1000 + t.silenceUs));
  EXPECT_FALSE(a.Next(1000 + t.silenceUs - 1));
  EXPECT_EQ(a.Next(1000 + t.silenceUs), odd);

  // A known function with a bad CRC waits for the silence too.
  Bytes bad = ReadRegs(1, 41001, 1);
  bad.back() ^= 1;
  a.Feed(bad, 50000);
  EXPECT_FALSE(a.Next(50000));
  EXPECT_EQ(a.Next(50000 + t.silenceUs), bad);
}

TEST(FrameAssembler, TimedLineWaitsForTheBytesAndThreeAndAHalfCharacters) {
  const LineTiming t = RealLineTiming(19200, 10);
  FrameAssembler a(false, t);
  const Bytes req = ReadRegs(1, 41001, 2);
  a.Feed(req, 0);
  const std::uint64_t end = 8ull * t.charUs + t.silenceUs;
  EXPECT_EQ(a.WakeAtUs(), std::optional<std::uint64_t>(end));
  EXPECT_FALSE(a.Next(end - 1));
  EXPECT_EQ(a.Next(end), req);

  // Two requests with a short gap run together into one (broken) frame, a
  // gap of 3.5 characters keeps them apart.
  a.Feed(req, 100000);
  a.Feed(req, 100000 + 8ull * t.charUs + t.silenceUs / 2);
  auto merged = a.Next(1000000);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->size(), 16u);
  a.Feed(req, 2000000);
  a.Feed(req, 2000000 + 8ull * t.charUs + t.silenceUs);
  EXPECT_EQ(a.Next(3000000), req);
  EXPECT_EQ(a.Next(3000000), req);
}

TEST(FrameAssembler, AnOverlongFrameIsDropped) {
  FrameAssembler a(false, LineTiming{});
  const Bytes junk(300, 0x11);
  a.Feed(junk, 0);
  std::string note;
  EXPECT_FALSE(a.Next(100000, &note));
  EXPECT_NE(note.find("overlong"), std::string::npos);
  // The line recovers with the next request.
  const Bytes req = ReadRegs(1, 41001, 1);
  a.Feed(req, 200000);
  EXPECT_EQ(a.Next(200000), req);
}

TEST(FrameAssembler, GatewayFramesStartAtZAndRunTheirLength) {
  FrameAssembler a(true, LineTiming{});
  const Bytes f = test::GatewayFrame(3, ReadRegs(3, 41001, 2));
  Bytes stream{0x00, 0x13};                         // junk
  stream.insert(stream.end(), {0x5A, 0x01, 0x00});  // a 'Z' with an impossible length
  stream.insert(stream.end(), f.begin(), f.end());
  stream.insert(stream.end(), f.begin(), f.begin() + 10);  // half of the next one
  a.Feed(stream, 0);
  std::string note;
  EXPECT_EQ(a.Next(0, &note), f);
  EXPECT_NE(note.find("skipped"), std::string::npos);
  EXPECT_FALSE(a.Next(0));
  a.Feed(std::span<const std::uint8_t>(f.data() + 10, f.size() - 10), 1000);
  EXPECT_EQ(a.Next(1000), f);

  // A frame that stops coming is given up.
  a.Feed(std::span<const std::uint8_t>(f.data(), 12), 2000);
  ASSERT_TRUE(a.WakeAtUs());
  note.clear();
  EXPECT_FALSE(a.Next(*a.WakeAtUs(), &note));
  EXPECT_NE(note.find("unfinished"), std::string::npos);
  EXPECT_FALSE(a.WakeAtUs());
}

}  // namespace
}  // namespace vrx::sim
