/*
 * Builds Modbus RTU request frames byte by byte, as a master sends them, so the simulator's tests
 * can hand exact bytes to the handler, the frame assembler and the fault injector. Every builder
 * ends in AppendCrc, and GatewayFrame wraps a finished request in the gateway envelope.
 * ReplyValues and Chars go the other way, turning a read reply into register words and those words
 * into characters.
 */
#pragma once
// Request frames as a master builds them, for the simulator's tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sim/request_handler.h"

namespace vrx::sim::test {

inline Bytes Rtu(std::initializer_list<std::uint8_t> body) {
  Bytes f(body);
  AppendCrc(f);
  return f;
}

// Station and function come first, then the start address and the count, each big-endian; every
// field is cut to bytes, so only values that fit come out as given.
inline Bytes ReadRequest(int address, int function, int protocolAddress, int count) {
  return Rtu({static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(function),
              static_cast<std::uint8_t>(protocolAddress >> 8),
              static_cast<std::uint8_t>(protocolAddress), static_cast<std::uint8_t>(count >> 8),
              static_cast<std::uint8_t>(count)});
}

// Function 3 or 4 by the register's range, as the loader does.
inline Bytes ReadRegs(int address, int reg, int count) {
  // Example: 41001 gives function 3 at protocol address 1000 (0x03E8), and 30201 gives function 4
  // at address 200.
  return reg >= 40001 ? ReadRequest(address, 3, reg - 40001, count)
                      : ReadRequest(address, 4, reg - 30001, count);
}

inline Bytes WriteOne(int address, int reg, std::uint16_t value) {
  // The protocol address is the register minus 40001, so this builder and WriteMany take holding
  // registers.
  const int a = reg - 40001;
  return Rtu({static_cast<std::uint8_t>(address), 6, static_cast<std::uint8_t>(a >> 8),
              static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value)});
}

inline Bytes WriteMany(int address, int reg, const std::vector<std::uint16_t>& values) {
  const int a = reg - 40001;
  // Quantity and byte count are single bytes here: a list of 128 values or more states a byte
  // count modulo 256.
  const auto n = static_cast<std::uint8_t>(values.size());
  Bytes f{static_cast<std::uint8_t>(address), 16, static_cast<std::uint8_t>(a >> 8),
          static_cast<std::uint8_t>(a),       0,  n,
          static_cast<std::uint8_t>(2 * n)};
  for (std::uint16_t v : values) {
    f.push_back(static_cast<std::uint8_t>(v >> 8));
    f.push_back(static_cast<std::uint8_t>(v));
  }
  AppendCrc(f);
  return f;
}

// The gateway frame around a Modbus request for a station.
inline Bytes GatewayFrame(int station, const Bytes& modbus) {
  const std::size_t n = modbus.size();
  // The length field is little-endian n + 17. With the 19-byte header and the checksum byte, that
  // is the frame size minus 3: a request of N = 8 gives length 25 in a 28-byte frame. Bytes 17 and
  // 18 repeat n, and byte 5 is station + 15.
  const std::uint8_t header[19] = {0x5A,
                                   static_cast<std::uint8_t>(n + 17),
                                   static_cast<std::uint8_t>((n + 17) >> 8),
                                   0xFF,
                                   0x7B,
                                   static_cast<std::uint8_t>(station + 15),
                                   0x00,
                                   0x11,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0x01,
                                   static_cast<std::uint8_t>(n),
                                   static_cast<std::uint8_t>(n >> 8)};
  // The frame is the header, then the embedded request, then one checksum byte; the whole frame is
  // zero-filled first.
  Bytes f(sizeof header + n + 1, 0);
  for (std::size_t i = 0; i < sizeof header; ++i) f[i] = header[i];
  for (std::size_t i = 0; i < n; ++i) f[sizeof header + i] = modbus[i];
  unsigned sum = 0;
  // Sums from byte 1, skipping the 0x5A start byte, up to the byte before the checksum.
  for (std::size_t i = 1; i + 1 < f.size(); ++i) sum += f[i];
  // The checksum makes the sum of bytes 1..end zero modulo 256. A sum ending in 0x34 gives 0xCC; a
  // sum ending in 0x00 gives 0x100, which the cast turns into 0.
  f.back() = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
  return f;
}

// The register values of a read reply (address, function, count, data, CRC).
inline std::vector<std::uint16_t> ReplyValues(const Bytes& reply) {
  std::vector<std::uint16_t> v;
  // Only a normal read reply is accepted: its byte count plus address, function, count and the two
  // CRC bytes must equal its size. An exception reply or a short frame gives an empty vector.
  if (reply.size() < 5 || reply[2] + 5u != reply.size()) return v;
  // Stops before the two CRC bytes: a 9-byte reply yields the words at offsets 3 and 5.
  for (std::size_t i = 3; i + 3 < reply.size(); i += 2)
    v.push_back(static_cast<std::uint16_t>((reply[i] << 8) | reply[i + 1]));
  return v;
}

inline std::string Chars(const std::vector<std::uint16_t>& cells) {
  std::string s;
  // The cast keeps each register's low byte as the character and drops its high byte.
  for (std::uint16_t c : cells) s += static_cast<char>(c);
  return s;
}

}  // namespace vrx::sim::test
