#pragma once
// Faults of the line itself, applied to a reply on its way out: replies that
// get lost, replies whose check bytes are damaged, junk before a reply. One
// seeded generator decides, so a run with the same seed and the same
// requests shows the same faults.
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "sim/request_handler.h"

namespace vrx::sim {

struct FaultOptions {
  double dropRate = 0.0;      // 0..1: a reply is not sent at all
  double crcErrorRate = 0.0;  // 0..1: the reply's last check byte is wrong
  int garbageBytes = 0;       // junk bytes before every reply
  std::uint64_t seed = 1;
};

class FaultInjector {
 public:
  explicit FaultInjector(FaultOptions options);

  // The bytes that go on the line for this reply, or nothing when it is
  // dropped. gateway: the reply is a 'Z' frame (its checksum is damaged, and
  // the junk never holds a 'Z' that a master would take for a frame start).
  std::optional<Bytes> Apply(Bytes reply, bool gateway, std::string* note = nullptr);

 private:
  bool Chance(double p);
  FaultOptions options_;
  std::mt19937_64 rng_;
};

}  // namespace vrx::sim
