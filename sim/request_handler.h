#pragma once
// The modules' side of the protocol: takes one complete request frame
// (Modbus RTU, or a gateway 'Z' frame carrying one) and returns the reply
// frame, or nothing when no module would answer. Every length, count and
// address of the request is checked before it is used.
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "loader/link/modbus_rtu.h"
#include "platform/clock.h"
#include "sim/sim_line.h"

namespace vrx::sim {

using Bytes = std::vector<std::uint8_t>;

// Modbus exception codes a module sends.
inline constexpr std::uint8_t kIllegalFunction = 1;
inline constexpr std::uint8_t kIllegalDataAddress = 2;
inline constexpr std::uint8_t kIllegalDataValue = 3;

// Limits of one request: what a Modbus frame of 256 bytes can carry.
inline constexpr int kMaxReadQuantity = link::kMaxReadRegisters;
inline constexpr int kMaxWriteQuantity = link::kMaxWriteRegisters;
inline constexpr std::size_t kMaxRtuFrame = 256;

// Status byte of a gateway reply: 0 the embedded exchange took place.
inline constexpr std::uint8_t kGatewayStatusOk = 0x00;
// The addressed module did not answer (unknown, silent, broadcast, or its
// request was corrupt).
inline constexpr std::uint8_t kGatewayStatusNoAnswer = 0x30;
// The frame's header does not describe the request it carries.
inline constexpr std::uint8_t kGatewayStatusBadFrame = 0x31;

struct HandlerOptions {
  int classification = 0;          // 1..3: station 1 answers as 128 in plain RTU
  std::uint32_t triggerMs = 1500;  // an action trigger returns to 0 after this
  std::uint32_t downloadHoldMs =
      30000;                     // download mode ends this long after the last write; 0 never
  std::set<int> silentStations;  // never answer
  std::map<int, std::uint8_t> injectedExceptions;  // register -> exception code
};

struct Outcome {
  Bytes reply;       // empty: nothing goes on the line
  std::string note;  // why, for the log
};

class RequestHandler {
 public:
  RequestHandler(SimLine& line, HandlerOptions options, platform::Clock& clock);

  // A plain Modbus RTU request (address, function, data, CRC).
  Outcome HandleRtu(std::span<const std::uint8_t> frame);
  // A gateway 'Z' frame; the Modbus address inside is the station number.
  Outcome HandleGateway(std::span<const std::uint8_t> frame);

  // The Modbus address a station answers to in plain RTU.
  int BusAddressOf(int station) const;

 private:
  // gatewayAddressing: the embedded address is the station number as it is.
  Outcome HandleModbus(std::span<const std::uint8_t> frame, bool gatewayAddressing);
  Outcome Answer(SimStation& s, std::uint8_t address, std::span<const std::uint8_t> pdu);
  Outcome Broadcast(std::span<const std::uint8_t> pdu);
  // Applies a write of count registers from reg; values big-endian.
  void Write(SimStation& s, int reg, std::span<const std::uint8_t> values);
  bool InjectedException(int reg, int count, std::uint8_t& code) const;
  void Tick();

  SimLine& line_;
  HandlerOptions options_;
  platform::Clock& clock_;
  // Registers that return to 0 by themselves: (station, register) -> tick.
  std::map<std::pair<int, int>, std::uint64_t> resets_;
};

// Frame helpers shared with the tests: the CRC appended low byte first, and
// an exception reply.
void AppendCrc(Bytes& frame);
bool CrcIsRight(std::span<const std::uint8_t> frame);
Bytes ExceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code);

}  // namespace vrx::sim
