#include "loader/link/modbus_rtu.h"

#include <algorithm>
#include <array>

#include "loader/link/link_result.h"
#include "loader/link/serial_port.h"

namespace vrx::link {

namespace {

void PutWord(std::uint8_t* p, unsigned value) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}

void PutCrc(std::uint8_t* frame, std::size_t length) {
  PutWord(frame + length, Crc16(frame, length));
}

// Checks the size of a call before anything is built or sent.
bool CallIsSound(int station, int byteCount, std::size_t valueCount) {
  return station >= kMinStation && station <= kMaxStation && byteCount > 0 && byteCount % 2 == 0 &&
         static_cast<std::size_t>(byteCount / 2) <= valueCount;
}

}  // namespace

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t length) {
  unsigned crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return static_cast<std::uint16_t>(((crc & 0xFF) << 8) | (crc >> 8));
}

int BusAddress(catalogue::Classification classification, int station) {
  if (station == 1 && catalogue::IsCommunication(classification)) return 128;
  return station;
}

std::size_t BuildReadRequest(int address, int reg, int count, std::span<std::uint8_t> out) {
  int function;
  int protocolAddress;
  if (IsInputRegister(reg)) {
    function = 4;
    protocolAddress = reg - 30001;
  } else if (IsHoldingRegister(reg)) {
    function = 3;
    protocolAddress = reg - 40001;
  } else {
    return 0;
  }
  if (address < 0 || address > 255 || count < 1 || count > kMaxReadRegisters || out.size() < 8)
    return 0;
  out[0] = static_cast<std::uint8_t>(address);
  out[1] = static_cast<std::uint8_t>(function);
  PutWord(&out[2], static_cast<unsigned>(protocolAddress));
  PutWord(&out[4], static_cast<unsigned>(count));
  PutCrc(out.data(), 6);
  return 8;
}

std::size_t BuildWriteRequest(int address, int reg, int count,
                              std::span<const std::uint16_t> values, std::span<std::uint8_t> out) {
  if (!IsHoldingRegister(reg) || address < 0 || address > 255 || count < 1 ||
      count > kMaxWriteRegisters || values.size() < static_cast<std::size_t>(count))
    return 0;
  const unsigned protocolAddress = static_cast<unsigned>(reg - 40001);
  if (count == 1) {
    if (out.size() < 8) return 0;
    out[0] = static_cast<std::uint8_t>(address);
    out[1] = 6;
    PutWord(&out[2], protocolAddress);
    PutWord(&out[4], values[0]);
    PutCrc(out.data(), 6);
    return 8;
  }
  const std::size_t length = 9 + 2 * static_cast<std::size_t>(count);
  if (out.size() < length) return 0;
  out[0] = static_cast<std::uint8_t>(address);
  out[1] = 16;
  PutWord(&out[2], protocolAddress);
  PutWord(&out[4], static_cast<unsigned>(count));
  out[6] = static_cast<std::uint8_t>(2 * count);
  for (int i = 0; i < count; ++i) PutWord(&out[7 + 2 * i], values[i]);
  PutCrc(out.data(), length - 2);
  return length;
}

int ReceiveReply(platform::SerialDevice* handle, platform::Clock& clock,
                 std::span<std::uint8_t> buffer, std::size_t maxLength, std::size_t& received) {
  received = 0;
  maxLength = std::min(maxLength, buffer.size());
  std::fill_n(buffer.begin(), maxLength, std::uint8_t{0});
  if (handle == nullptr) return kPortNotOpen;
  // Each read takes what has arrived, up to what the reply can still need,
  // until the line falls silent or the reply is whole. The function byte
  // decides how long that is: an exception reply is five bytes whatever was
  // asked, and waiting for the bytes of a full reply that will never come
  // would cost a read time-out for every refused register.
  std::size_t expected = maxLength;
  std::size_t n = 0;
  while (n < expected) {
    const std::size_t got = ReadPiece(handle, buffer.data() + n, expected - n, 1, clock);
    if (got == 0) break;
    n += got;
    if (n >= 2 && (buffer[1] & 0x80) != 0 && maxLength >= 5) expected = 5;
  }
  if (n == 0) return kNoReply;
  // Bytes that came with a whole exception reply, in the same piece, or a
  // byte already waiting behind a reply of full length: longer than any
  // reply to this request.
  std::uint8_t extra;
  if (n > expected || (n == expected && handle->Read(&extra, 1, 0) == 1)) {
    DiscardWaiting(handle);
    return kNoReply;
  }
  // The shortest reply (an exception) has 5 bytes; anything shorter cannot
  // carry a checked frame.
  if (n < 5) return kReplyCrcWrong;
  const std::uint16_t crc = Crc16(buffer.data(), n - 2);
  if (buffer[n - 2] != (crc >> 8) || buffer[n - 1] != (crc & 0xFF)) return kReplyCrcWrong;
  received = n;
  return kLinkOk;
}

int CheckWriteEcho(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply) {
  if (request.size() < 6 || reply.size() < 6) return kReplyOtherAddress;
  if (reply[2] != request[2] || reply[3] != request[3]) return kReplyOtherAddress;
  if (reply[4] == request[4] && reply[5] == request[5]) return kLinkOk;
  return request[1] == 6 ? kEchoValueWrong : kReplyOtherAddress;
}

namespace {
// Sends a request that was built into tx (length 0: it could not be built).
int SendRequest(platform::SerialDevice* handle, std::span<const std::uint8_t> tx,
                std::size_t length) {
  if (length == 0) return kRequestInvalid;
  if (handle == nullptr) return kPortNotOpen;
  DiscardWaiting(handle);
  if (handle->Write(tx.data(), length, WriteTimeoutMs(length)) != static_cast<long>(length))
    return kRequestNotWritten;
  return kLinkOk;
}
}  // namespace

int ReadRegisters(platform::SerialDevice* handle, platform::Clock& clock,
                  catalogue::Classification classification, int station, int byteCount,
                  std::span<std::uint16_t> values, int firstRegister) {
  if (byteCount == 0) return kLinkOk;
  if (!CallIsSound(station, byteCount, values.size())) return kRequestInvalid;
  const int address = BusAddress(classification, station);
  std::array<std::uint8_t, kRtuTxBufferSize> tx{};
  std::array<std::uint8_t, kRtuRxBufferSize> rx{};
  int remaining = byteCount;
  int reg = firstRegister;
  std::size_t index = 0;
  while (remaining > 0) {
    const int chunk = std::min(remaining, kMaxChunkBytes);
    const int count = chunk / 2;
    if (const int sent = SendRequest(handle, tx, BuildReadRequest(address, reg, count, tx)))
      return sent;
    std::size_t received = 0;
    const int rc = ReceiveReply(handle, clock, rx, static_cast<std::size_t>(chunk) + 5, received);
    if (rc != kLinkOk) return rc;
    if (rx[0] != address || (rx[1] & 0x7F) != tx[1]) return kReplyOtherAddress;
    if (rx[1] & 0x80) return ExceptionResult(rx[2]);
    // The byte count must be what was asked for, and the frame must hold it.
    if (rx[2] != chunk || received != static_cast<std::size_t>(chunk) + 5) return kByteCountWrong;
    for (int i = 0; i < count; ++i)
      values[index + i] = static_cast<std::uint16_t>((rx[3 + 2 * i] << 8) | rx[4 + 2 * i]);
    index += count;
    reg += count;
    remaining -= chunk;
  }
  return kLinkOk;
}

int WriteRegisters(platform::SerialDevice* handle, platform::Clock& clock,
                   catalogue::Classification classification, int station, int byteCount,
                   std::span<const std::uint16_t> values, int firstRegister) {
  if (byteCount == 0) return kLinkOk;
  if (!CallIsSound(station, byteCount, values.size())) return kRequestInvalid;
  const int address = BusAddress(classification, station);
  std::array<std::uint8_t, kRtuTxBufferSize> tx{};
  std::array<std::uint8_t, kRtuRxBufferSize> rx{};
  int remaining = byteCount;
  int reg = firstRegister;
  std::size_t index = 0;
  while (remaining > 0) {
    const int chunk = std::min(remaining, kMaxChunkBytes);
    const int count = chunk / 2;
    if (const int sent = SendRequest(
            handle, tx, BuildWriteRequest(address, reg, count, values.subspan(index), tx)))
      return sent;
    // The module needs a moment before it answers a write.
    clock.SleepMs(50);
    std::size_t received = 0;
    const int rc = ReceiveReply(handle, clock, rx, 8, received);
    if (rc != kLinkOk) return rc;
    if (rx[0] != address || (rx[1] & 0x7F) != tx[1]) return kReplyOtherAddress;
    if (rx[1] & 0x80) return ExceptionResult(rx[2]);
    // An echo has 8 bytes; a shorter frame with a good CRC is no echo.
    if (received != 8) return kReplyCrcWrong;
    // A module echoes what it took; anything else was not written as sent.
    if (const int echo = CheckWriteEcho(tx, rx)) return echo;
    index += count;
    reg += count;
    remaining -= chunk;
  }
  return kLinkOk;
}

}  // namespace vrx::link
