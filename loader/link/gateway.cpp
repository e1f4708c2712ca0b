#include "loader/link/gateway.h"

#include <algorithm>
#include <array>

#include "loader/link/link_result.h"
#include "loader/link/modbus_rtu.h"
#include "loader/link/serial_port.h"

namespace vrx::link {

namespace {

// The shortest reply frame holds the status byte and the checksum.
constexpr std::size_t kMinReplyLength = 2;
// The header of a request keeps the station (plus 15) in one byte.
constexpr int kMaxGatewayStation = 255 - 15;

}  // namespace

std::uint8_t Sum8(const std::uint8_t* bytes, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum);
}

std::size_t ReceiveGatewayFrame(platform::SerialDevice* handle, std::span<std::uint8_t> buffer,
                                int tries) {
  if (handle == nullptr || buffer.size() < 3) return 0;
  // The hunt for 'Z': an empty read and every other byte are misses. One
  // read takes at most 'Z' and the two length bytes, and no more bytes than
  // misses are left, so it never takes a byte beyond the length field.
  std::size_t have = 0;  // 'Z' and the length bytes that came with it
  int misses = 0;
  while (have == 0) {
    std::uint8_t piece[3];
    const auto want = static_cast<std::size_t>(std::clamp(tries - misses, 1, 3));
    const long n = handle->ReadAvailable(piece, want, ReadTimeoutMs(1));
    if (n <= 0) {
      if (++misses >= tries) return 0;
      continue;
    }
    for (long i = 0; i < n && have == 0; ++i) {
      if (piece[i] == kGatewayStart) {
        have = static_cast<std::size_t>(n - i);
        std::copy_n(piece + i, have, buffer.begin());
      } else if (++misses >= tries) {
        return 0;
      }
    }
  }
  // The length bytes that did not come with the 'Z', in one read with the
  // time limit of both; a length that is not there whole is no length.
  if (have < 3) {
    const std::size_t missing = 3 - have;
    if (handle->Read(&buffer[have], missing, ReadTimeoutMs(2)) != static_cast<long>(missing))
      return 0;
  }
  const std::size_t announced = GatewayAnnouncedLength(buffer.data());
  // Never past the buffer; and a frame without status and checksum is none.
  if (announced < kMinReplyLength || 3 + announced > buffer.size()) return 0;
  std::size_t count = 3;
  misses = 0;
  while (count < 3 + announced) {
    const long n = handle->ReadAvailable(&buffer[count], 3 + announced - count, ReadTimeoutMs(1));
    if (n > 0) {
      count += static_cast<std::size_t>(n);
      misses = 0;
    } else if (++misses >= tries) {
      break;
    }
  }
  return count;
}

int ReceiveGatewayReply(platform::SerialDevice* handle, std::span<std::uint8_t> buffer,
                        std::size_t& length) {
  length = 0;
  const std::size_t n = ReceiveGatewayFrame(handle, buffer, kGatewayTries);
  if (n == 0) return -2;
  const std::size_t announced = GatewayAnnouncedLength(buffer.data());
  if (n != 3 + announced) return -3;
  if (static_cast<std::uint8_t>(Sum8(&buffer[1], n - 2) + buffer[n - 1]) != 0) return -3;
  length = n;
  return 0;
}

int SendGatewayFrame(platform::SerialDevice* handle, std::span<std::uint8_t> frame,
                     std::size_t length, std::span<std::uint8_t> reply, std::size_t& replyLength) {
  replyLength = 0;
  if (length < 3 || length > frame.size()) return kPortNotOpen;
  frame[length - 1] = static_cast<std::uint8_t>(-Sum8(&frame[1], length - 2));
  if (handle == nullptr) return kPortNotOpen;
  DiscardWaiting(handle);
  // Only a frame that went out whole can be answered.
  if (handle->Write(frame.data(), length, WriteTimeoutMs(length)) != static_cast<long>(length))
    return kPortNotOpen;
  // Stale request bytes must never be read as reply fields.
  std::fill(reply.begin(), reply.end(), std::uint8_t{0});
  return ReceiveGatewayReply(handle, reply, replyLength) < 0 ? kGatewayNoReply : kLinkOk;
}

int CheckEmbeddedReply(Exchange exchange, int station, std::span<const std::uint8_t> request,
                       std::span<const std::uint8_t> reply, int byteCount,
                       std::span<std::uint16_t> values) {
  if (request.size() < 6) return kRequestInvalid;
  if (reply.size() < 3) return kGatewayNoReply;
  if (reply[0] != station || (reply[1] & 0x7F) != request[1]) return kReplyOtherAddress;
  if (reply[1] & 0x80) return ExceptionResult(reply[2]);
  if (exchange == Exchange::Write) {
    // An echo: address, function, register, value or count.
    if (reply.size() < 6) return kGatewayNoReply;
    return CheckWriteEcho(request, reply);
  }
  // The registers must be the ones asked for and lie inside the frame.
  if (reply[2] != byteCount) return kByteCountWrong;
  if (reply.size() < 3 + static_cast<std::size_t>(byteCount)) return kGatewayNoReply;
  const int count = byteCount / 2;
  if (values.size() < static_cast<std::size_t>(count)) return kRequestInvalid;
  for (int i = 0; i < count; ++i)
    values[i] = static_cast<std::uint16_t>((reply[3 + 2 * i] << 8) | reply[4 + 2 * i]);
  return kLinkOk;
}

int GatewayTransact(Exchange exchange, platform::SerialDevice* handle, int station, int byteCount,
                    std::span<std::uint16_t> values, int firstRegister) {
  if (byteCount == 0) return kLinkOk;
  const int maxRegisters = exchange == Exchange::Write ? kMaxWriteRegisters : kMaxReadRegisters;
  if (station < kMinStation || station > kMaxGatewayStation || byteCount < 0 ||
      byteCount % 2 != 0 || byteCount / 2 > maxRegisters ||
      values.size() < static_cast<std::size_t>(byteCount / 2))
    return kRequestInvalid;
  const int count = byteCount / 2;

  std::array<std::uint8_t, kGatewayFrameSize> frame{};
  const std::span<std::uint8_t> modbus(frame.data() + kGatewayHeaderSize,
                                       frame.size() - kGatewayHeaderSize - 1);
  const std::size_t n = exchange == Exchange::Write
                            ? BuildWriteRequest(station, firstRegister, count, values, modbus)
                            : BuildReadRequest(station, firstRegister, count, modbus);
  if (n == 0) return kRequestInvalid;
  // The reply overwrites the frame; a write's echo is checked against this.
  std::array<std::uint8_t, 6> sent{};
  std::copy_n(modbus.begin(), sent.size(), sent.begin());

  frame[0] = kGatewayStart;
  frame[1] = static_cast<std::uint8_t>(n + 17);
  frame[2] = static_cast<std::uint8_t>((n + 17) >> 8);
  frame[3] = 0xFF;
  frame[4] = 0x7B;
  frame[5] = static_cast<std::uint8_t>(station + 15);
  frame[6] = 0x00;
  frame[7] = 0x11;
  // 8..15 stay 0.
  frame[16] = 0x01;
  frame[17] = static_cast<std::uint8_t>(n);
  frame[18] = static_cast<std::uint8_t>(n >> 8);

  std::size_t replyLength = 0;
  const int rc = SendGatewayFrame(handle, frame, n + 20, frame, replyLength);
  if (rc != kLinkOk) return rc;
  if (frame[3] != 0) return frame[3];
  // The embedded reply runs from offset 19 up to the checksum.
  const std::size_t embedded =
      replyLength > kGatewayHeaderSize + 1 ? replyLength - kGatewayHeaderSize - 1 : 0;
  return CheckEmbeddedReply(
      exchange, station, sent,
      std::span<const std::uint8_t>(frame.data() + kGatewayHeaderSize, embedded), byteCount,
      values);
}

}  // namespace vrx::link
