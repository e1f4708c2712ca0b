#pragma once
// The gateway ("special") command mode: every Modbus request travels inside
// a 'Z' frame with a 19-byte header and an additive checksum, and the reply
// comes back framed the same way with a status byte and the Modbus reply.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/serial_device.h"

namespace vrx::link {

inline constexpr std::size_t kGatewayFrameSize = 512;  // request, then the reply over it
inline constexpr std::size_t kGatewayHeaderSize = 19;  // the Modbus frame starts here
inline constexpr std::uint8_t kGatewayStart = 0x5A;    // 'Z'
inline constexpr int kGatewayTries = 3;                // empty reads that end a reply

// The length a frame announces in its bytes 1 and 2 (low byte first): the
// bytes that follow them. frame holds at least 3 bytes.
inline std::size_t GatewayAnnouncedLength(const std::uint8_t* frame) {
  return frame[1] | (static_cast<std::size_t>(frame[2]) << 8);
}
// The additive checksum: the low byte of the sum. A whole frame's bytes
// after the 'Z' add up to 0.
std::uint8_t Sum8(const std::uint8_t* bytes, std::size_t count);

// Whether an exchange reads registers or writes them.
enum class Exchange { Read, Write };

// GatewayTransact: one framed exchange carrying the whole block (no split
// at 16 registers; a block is at most 125 registers read or 123 written).
// Exchange::Read reads byteCount / 2 registers into values, Exchange::Write
// writes them from values. The station number is the Modbus address as it is. Returns 0, 1
// (no port or frame not written), 2 (no valid reply frame), the gateway's
// non-zero status byte, -11, an exception result, -15 (a read reply with
// another byte count) or 11 (the request cannot be built). A failed
// exchange leaves values untouched.
int GatewayTransact(Exchange exchange, platform::SerialDevice* handle, int station, int byteCount,
                    std::span<std::uint16_t> values, int firstRegister);

// SendGatewayFrame: sets the checksum (last byte), writes the frame in one
// piece and receives the reply into reply. Returns 0, 1 (the frame did not go
// out whole) or 2 (no valid reply).
int SendGatewayFrame(platform::SerialDevice* handle, std::span<std::uint8_t> frame,
                     std::size_t length, std::span<std::uint8_t> reply, std::size_t& replyLength);

// ReceiveGatewayFrame: hunts for 'Z' (up to `tries` misses in a row), reads
// the length L and then L bytes. Returns the bytes received: 3 + L for a
// whole frame, fewer when the line fell silent, 0 when no frame started or
// L cannot be a reply that fits the buffer.
std::size_t ReceiveGatewayFrame(platform::SerialDevice* handle, std::span<std::uint8_t> buffer,
                                int tries);

// ReceiveGatewayReply: a whole frame with a right checksum. Returns 0
// (length = its size), -2 (nothing) or -3 (frame cut short or checksum wrong).
int ReceiveGatewayReply(platform::SerialDevice* handle, std::span<std::uint8_t> buffer,
                        std::size_t& length);

// CheckEmbeddedReply: the Modbus reply inside a gateway reply (from its
// address up to the frame checksum). request is the Modbus request sent (at
// least its first 6 bytes), byteCount the bytes asked for. A write's reply
// must echo the request (CheckWriteEcho). Returns 0, -11, an exception
// result, -15, kEchoValueWrong or 2 (too short to be a reply).
int CheckEmbeddedReply(Exchange exchange, int station, std::span<const std::uint8_t> request,
                       std::span<const std::uint8_t> reply, int byteCount,
                       std::span<std::uint16_t> values);

}  // namespace vrx::link
