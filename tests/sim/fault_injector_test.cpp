/*
 * Tests FaultInjector::Apply, which takes a reply frame and a gateway flag and returns either
 * nothing (the reply is dropped) or the bytes to send. Each fault is first switched on alone, at
 * rate 1 or with a fixed count, so its exact effect on the bytes can be checked. A shared seed
 * then shows that the random choices repeat from run to run.
 */
#include "sim/fault_injector.h"

#include <gtest/gtest.h>

#include "tests/sim/frames.h"

namespace vrx::sim {
namespace {

// A read reply from station 1 with byte count 4 and two registers, CRC appended; it is built
// afresh on every call, so each comparison uses its own copy.
Bytes Reply() {
  return test::Rtu({1, 3, 4, 0x00, 0x10, 0x00, 0x20});
}

TEST(FaultInjector, WithoutFaultsTheReplyPassesUnchanged) {
  FaultInjector f(FaultOptions{});
  for (int i = 0; i < 100; ++i) EXPECT_EQ(f.Apply(Reply(), false), Reply());
  // An empty input gives no output even with no faults switched on.
  EXPECT_FALSE(f.Apply(Bytes{}, false));  // nothing stays nothing
}

TEST(FaultInjector, EachFaultDoesWhatItSays) {
  FaultOptions drop;
  drop.dropRate = 1.0;
  std::string note;
  EXPECT_FALSE(FaultInjector(drop).Apply(Reply(), false, &note));
  EXPECT_EQ(note, "reply dropped");

  FaultOptions crc;
  crc.crcErrorRate = 1.0;
  FaultInjector c(crc);
  for (int i = 0; i < 50; ++i) {
    const auto out = c.Apply(Reply(), false);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), Reply().size());
    EXPECT_FALSE(CrcIsRight(*out));
    EXPECT_TRUE(std::equal(out->begin(), out->end() - 1, Reply().begin()));  // only the last byte
  }

  FaultOptions junk;
  junk.garbageBytes = 7;
  FaultInjector g(junk);
  for (bool gateway : {false, true}) {
    for (int i = 0; i < 50; ++i) {
      const auto out = g.Apply(Reply(), gateway);
      ASSERT_TRUE(out);
      ASSERT_EQ(out->size(), Reply().size() + 7);
      // Garbage goes in front of the reply: the clean reply follows the 7 junk bytes unchanged, in
      // both modes.
      EXPECT_TRUE(std::equal(out->begin() + 7, out->end(), Reply().begin()));
      if (gateway) {
        // In gateway mode no junk byte is 0x5A, the byte a gateway frame starts with.
        for (int k = 0; k < 7; ++k) EXPECT_NE((*out)[k], 0x5A);
      }
    }
  }
}

TEST(FaultInjector, TheSameSeedGivesTheSameFaults) {
  FaultOptions o;
  o.dropRate = 0.3;
  o.crcErrorRate = 0.3;
  o.garbageBytes = 2;
  o.seed = 42;
  FaultInjector a(o), b(o);
  o.seed = 43;
  FaultInjector c(o);
  int dropped = 0, differentFromOtherSeed = 0;
  for (int i = 0; i < 1000; ++i) {
    const auto x = a.Apply(Reply(), false);
    EXPECT_EQ(x, b.Apply(Reply(), false));
    // Counts the calls where seed 43 gives a different outcome; one difference is enough to show
    // that the seed matters.
    if (x != c.Apply(Reply(), false)) ++differentFromOtherSeed;
    if (!x) ++dropped;
  }
  EXPECT_GT(differentFromOtherSeed, 0);
  // About the rate asked for (fixed by the seed, so not a matter of luck).
  EXPECT_GT(dropped, 200);
  // A drop rate of 0.3 over 1000 calls expects about 300 drops, and the range 200..400 leaves room
  // either side.
  EXPECT_LT(dropped, 400);
}

}  // namespace
}  // namespace vrx::sim
