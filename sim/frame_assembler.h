#pragma once
// Cuts the bytes that arrive from the master into request frames. Plain RTU:
// a frame ends at a silence on the line (3.5 characters on a timed line), or,
// on an untimed line, as soon as the bytes form a whole request of a known
// function with a right CRC. Gateway: a frame starts at 'Z' and is as long as
// its length field says. Times are microseconds of any monotonic clock.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "sim/request_handler.h"

namespace vrx::sim {

struct LineTiming {
  std::uint32_t charUs = 0;         // one character on the line; 0: bytes take no time
  std::uint32_t silenceUs = 20000;  // the silence that ends an RTU frame
  bool lengthEndsFrame = true;      // a whole request ends at once, without the silence
};

// Bits of one character of 8 data bits: start, data, parity, stop.
int BitsPerCharacter(bool parity, int stopBits);
// A real line at baud bit/s: character time, and 3.5 characters of silence
// (1750 us above 19200 bit/s, as Modbus fixes it).
LineTiming RealLineTiming(int baud, int bitsPerCharacter);

class FrameAssembler {
 public:
  FrameAssembler(bool gateway, LineTiming timing);

  void Feed(std::span<const std::uint8_t> bytes, std::uint64_t nowUs);
  // The next complete frame, if one is complete at nowUs. note receives what
  // was thrown away on the way (junk, a broken frame), if anything.
  std::optional<Bytes> Next(std::uint64_t nowUs, std::string* note = nullptr);
  // When Next may have something new; nothing while no byte is waiting.
  std::optional<std::uint64_t> WakeAtUs() const;

 private:
  void CloseRtuFrame();
  std::optional<Bytes> NextGateway(std::uint64_t nowUs, std::string* note);

  bool gateway_;
  LineTiming timing_;
  std::uint32_t gatewayGapUs_;
  Bytes buffer_;
  std::deque<Bytes> ready_;
  std::uint64_t lineEndUs_ = 0;  // when the last byte received has left the line
  bool overrun_ = false;
  std::string dropped_;
};

}  // namespace vrx::sim
