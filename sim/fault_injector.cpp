/*
 * Applies line faults to one outgoing reply in a fixed order: drop, then damage to the last byte,
 * then a junk prefix. Every random decision comes from the one seeded generator, and each fault
 * applied adds a "; "-separated phrase to note.
 */
#include "sim/fault_injector.h"

#include "loader/link/gateway.h"

namespace vrx::sim {

FaultInjector::FaultInjector(FaultOptions options) : options_(options), rng_(options.seed) {}

bool FaultInjector::Chance(double p) {
  // Rates of 0 or 1 return without drawing, so they leave the generator's sequence unchanged.
  if (p <= 0.0) return false;
  if (p >= 1.0) return true;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

std::optional<Bytes> FaultInjector::Apply(Bytes reply, bool gateway, std::string* note) {
  auto say = [&](const std::string& what) {
    if (note) *note += (note->empty() ? "" : "; ") + what;
  };
  // An empty reply is never sent and draws nothing; it also keeps back() below from touching an
  // empty vector.
  if (reply.empty()) return std::nullopt;
  if (Chance(options_.dropRate)) {
    say("reply dropped");
    return std::nullopt;
  }
  if (Chance(options_.crcErrorRate)) {
    // Any change of the last byte breaks the CRC (or the frame checksum).
    const auto flip = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(rng_));
    reply.back() ^= flip;
    say(gateway ? "checksum damaged" : "CRC damaged");
  }
  // The junk goes before every reply that was not dropped, including a damaged one: with
  // garbageBytes 3 the line carries 3 random bytes and then the reply.
  if (options_.garbageBytes > 0) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(options_.garbageBytes) + reply.size());
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < options_.garbageBytes; ++i) {
      auto b = static_cast<std::uint8_t>(byte(rng_));
      if (gateway && b == link::kGatewayStart) b = 0x00;
      out.push_back(b);
    }
    out.insert(out.end(), reply.begin(), reply.end());
    say(std::to_string(options_.garbageBytes) + " junk byte(s) before the reply");
    return out;
  }
  return reply;
}

}  // namespace vrx::sim
