#pragma once
// Modbus RTU: request frames, reply checks and the two register
// transactions of the normal command mode, split into requests of at most
// 16 registers. Every field of a reply is checked before it is used.
#include <cstddef>
#include <cstdint>
#include <span>

#include "loader/catalogue/classification.h"
#include "platform/clock.h"
#include "platform/serial_device.h"

namespace vrx::link {

inline constexpr int kMaxChunkBytes = 32;                            // 16 registers per request
inline constexpr std::size_t kRtuRxBufferSize = kMaxChunkBytes + 5;  // 37
inline constexpr std::size_t kRtuTxBufferSize = 9 + kMaxChunkBytes;  // 41
inline constexpr int kMaxReadRegisters = 125;   // what one Modbus read can carry
inline constexpr int kMaxWriteRegisters = 123;  // what one Modbus write can carry
inline constexpr int kMinStation = 1;
inline constexpr int kMaxStation = 247;  // the highest unicast Modbus address

constexpr bool IsInputRegister(int reg) {
  return reg >= 30001 && reg <= 39999;
}
constexpr bool IsHoldingRegister(int reg) {
  return reg >= 40001 && reg <= 49999;
}

// Crc16: CRC-16/MODBUS (reflected 0xA001, start 0xFFFF, no final XOR) with
// its two bytes exchanged: the high byte of the result is the CRC's low
// byte, the one that goes first on the wire.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t length);

// BusAddress: the Modbus address of a station. In the communication
// classifications (1, 2, 3) station 1 answers as 128.
int BusAddress(catalogue::Classification classification, int station);

// BuildReadRequest: function 4 for 30001..39999, 3 for 40001..49999.
// Returns 8, or 0 (nothing built) for another register, a count outside
// 1..125 or an address beyond a byte.
std::size_t BuildReadRequest(int address, int reg, int count, std::span<std::uint8_t> out);
// BuildWriteRequest: function 6 for one register, 16 for more (9 + 2n
// bytes). Returns the length, or 0 for a register outside 40001..49999, a
// count outside 1..123, too few values or too small an output.
std::size_t BuildWriteRequest(int address, int reg, int count,
                              std::span<const std::uint16_t> values, std::span<std::uint8_t> out);

// ReceiveReply: collects a reply of at most maxLength bytes into buffer (one
// try per position, so it ends at the first silence; an exception reply
// ends at its 5 bytes) and checks its CRC. Returns 0 (received = its
// length), 1 (no port), 20 (nothing, or more bytes than the reply can have)
// or 21 (CRC wrong, or too short to be a reply).
int ReceiveReply(platform::SerialDevice* handle, platform::Clock& clock,
                 std::span<std::uint8_t> buffer, std::size_t maxLength, std::size_t& received);

// CheckWriteEcho: whether the reply to a write (at least its first 6 bytes)
// repeats the request: function 6 echoes the register and the value, 16 the
// register and the count. Returns 0, -11 (another register or count: the
// reply to another request) or kEchoValueWrong (function 6 with another
// value: the module did not take the one sent).
int CheckWriteEcho(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply);

// ReadRegisters: reads byteCount / 2 registers from firstRegister into
// values, 16 at a time. WriteRegisters writes them. Both return a link
// result code (link_result.h); a failing request ends the transaction and
// what was already done stays done. byteCount 0 is success without traffic.
int ReadRegisters(platform::SerialDevice* handle, platform::Clock& clock,
                  catalogue::Classification classification, int station, int byteCount,
                  std::span<std::uint16_t> values, int firstRegister);
int WriteRegisters(platform::SerialDevice* handle, platform::Clock& clock,
                   catalogue::Classification classification, int station, int byteCount,
                   std::span<const std::uint16_t> values, int firstRegister);

}  // namespace vrx::link
