// Whatever arrives from the line, the simulator neither crashes nor answers
// with a broken frame: random bytes, and real requests with one field bent.
#include <gtest/gtest.h>

#include <random>

#include "platform/clock.h"
#include "sim/frame_assembler.h"
#include "sim/line_description.h"
#include "sim/request_handler.h"
#include "sim/sim_line.h"
#include "tests/sim/frames.h"
#include "tests/support/test_env.h"

namespace vrx::sim {
namespace {

// Checks only the shape of a reply, and an empty reply (silence) always passes. An RTU reply needs
// a right CRC and at most kMaxRtuFrame bytes. A gateway reply needs at least 20 bytes, a length
// field equal to its size minus 3, and a byte sum from index 1 that is zero modulo 256.
void CheckReply(const Bytes& reply, bool gateway) {
  if (reply.empty()) return;
  if (!gateway) {
    EXPECT_TRUE(CrcIsRight(reply));
    EXPECT_LE(reply.size(), kMaxRtuFrame);
    return;
  }
  ASSERT_GE(reply.size(), 20u);
  EXPECT_EQ(static_cast<std::size_t>(reply[1] | (reply[2] << 8)), reply.size() - 3);
  unsigned sum = 0;
  for (std::size_t i = 1; i < reply.size(); ++i) sum += reply[i];
  EXPECT_EQ(sum & 0xFF, 0u);
}

TEST(HostileInput, NeverCrashesNorAnswersBadly) {
  LineDescription d;
  std::string error;
  ASSERT_TRUE(ParseLineDescription("1,VRXASKK00GC,0200\n2,VRXBHKN00GC,0100\n17,VRXEMPT00G,0100\n",
                                   d, error));
  SimLine line;
  ASSERT_TRUE(line.Build(d, vrx::test::ShareDir() + "/file/language2", error)) << error;
  platform::ManualClock clock;
  RequestHandler handler(line, HandlerOptions{}, clock);
  // The fixed seed makes every run feed the same 20000 frames, so a failure repeats.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> byte(0, 255);

  const Bytes seeds[] = {test::ReadRegs(1, 41001, 8), test::ReadRegs(2, 30201, 13),
                         test::WriteOne(1, 41061, 5), test::WriteMany(17, 40020, {1, 2, 3}),
                         test::ReadRegs(63, 40201, 1)};
  for (int i = 0; i < 20000; ++i) {
    Bytes f;
    if (i % 2 == 0) {
      // Even iterations send 1 to 256 random bytes.
      f.resize(static_cast<std::size_t>(byte(rng)) + 1);
      for (auto& b : f) b = static_cast<std::uint8_t>(byte(rng));
      if (i % 4 == 0 && f.size() > 2) {
        f.resize(f.size() - 2);
        AppendCrc(f);  // random, but with a right CRC: it gets parsed
      }
    } else {
      // A real request with one byte bent and its CRC made right again.
      f = seeds[static_cast<std::size_t>(i / 2) % std::size(seeds)];
      f.resize(f.size() - 2);
      // Replaces one byte before the CRC with a random value; the byte may be the address or the
      // function.
      f[static_cast<std::size_t>(byte(rng)) % f.size()] = static_cast<std::uint8_t>(byte(rng));
      AppendCrc(f);
    }
    CheckReply(handler.HandleRtu(f).reply, false);
    // The same bytes also go in a well-formed gateway frame addressed to their first byte, and
    // then raw with their first byte changed to 0x5A.
    CheckReply(handler.HandleGateway(test::GatewayFrame(f[0], f)).reply, true);
    Bytes z = f;
    z[0] = 0x5A;
    CheckReply(handler.HandleGateway(z).reply, true);
  }
}

// Random chunks arrive at random gaps of up to 12750 µs on a timed 19200-baud line. Every frame
// handed out must stay within kMaxRtuFrame bytes, or within 512 bytes in gateway mode.
TEST(HostileInput, TheAssemblerHandsOutOnlyBoundedFrames) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> byte(0, 255);
  for (bool gateway : {false, true}) {
    FrameAssembler a(gateway, RealLineTiming(19200, 10));
    std::uint64_t now = 0;
    for (int i = 0; i < 5000; ++i) {
      Bytes chunk(static_cast<std::size_t>(byte(rng)) + 1);
      // Every seventh chunk is all 0x5A, the gateway start byte, so the assembler keeps meeting
      // false frame starts.
      for (auto& b : chunk) b = static_cast<std::uint8_t>(i % 7 == 0 ? 0x5A : byte(rng));
      a.Feed(chunk, now);
      now += static_cast<std::uint64_t>(byte(rng)) * 50;
      while (auto f = a.Next(now)) EXPECT_LE(f->size(), gateway ? 512u : kMaxRtuFrame);
    }
  }
}

}  // namespace
}  // namespace vrx::sim
