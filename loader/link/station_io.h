#pragma once
// The two store operations that reach the line: the edit path of one value
// and the firmware version of a station.
#include <cstdint>

namespace vrx::catalogue {
class StationStore;
}

namespace vrx::link {

class Link;

inline constexpr int kVersionRegister = 30241;
inline constexpr int kVersionRegisterEthCom = 30232;

// Writes one holding register of station 1..32: online to the module first
// (the store keeps the old value when that fails), offline to the store
// only. An input register shows text 115 and gives -1; a register the
// station's firmware lacks is marked unsupported and gives -1. Otherwise the
// link's result (0 on success).
int WriteValue(Link& link, catalogue::StationStore& store, int station, int reg,
               std::uint16_t value);

// The station's firmware version (four characters): cached once read,
// otherwise read from the version registers. Returns the link's result; on
// failure the cached version is cleared.
int ReadVersion(Link& link, catalogue::StationStore& store, int station, std::uint16_t out[4]);

}  // namespace vrx::link
