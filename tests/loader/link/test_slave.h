#pragma once
// A Modbus slave for the link tests, written apart from the code under test
// (its own CRC table, its own frame parsing): register images keyed by the
// address on the wire, functions 3, 4, 6 and 16, exception 2 for refused
// registers, the gateway 'Z' framing, and fault switches.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vrx::link::test {

using Bytes = std::vector<std::uint8_t>;

// CRC-16/MODBUS by table, appended low byte first.
std::uint16_t ReferenceCrc(const std::uint8_t* data, std::size_t n);
Bytes WithCrc(Bytes frame);
// Parses "01 03 00 00" into bytes.
Bytes Hex(const std::string& text);
std::string ToHex(const Bytes& bytes);
inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A gateway reply frame: 'Z', length, status, 15 header bytes, the embedded
// reply, checksum.
Bytes GatewayReply(std::uint8_t status, const Bytes& embedded);

struct SlaveFaults {
  bool silent = false;         // answer nothing
  bool badCrc = false;         // flip a bit of the CRC
  int answerAs = -1;           // reply with this address instead
  int exception = 0;           // answer every request with this exception code
  int byteCountDelta = 0;      // reads: announce (and send) this many bytes more
  int extraBytes = 0;          // append bytes after a correct reply
  int gatewayStatus = 0;       // gateway: status byte of the reply
  bool gatewayBadSum = false;  // gateway: wrong checksum
  Bytes garbageBefore = {};    // sent in front of the reply
};

class TestSlave {
 public:
  // A station answering at wire address `address`.
  void AddStation(int address);
  void Set(int address, int reg, std::uint16_t value);
  std::uint16_t Get(int address, int reg) const;
  // Reading or writing this register gives exception 2.
  void Refuse(int address, int reg);
  void SetFaults(const SlaveFaults& faults);

  // The reply to the bytes written (an RTU request, or a 'Z' frame when
  // they start with 'Z'), or nothing.
  std::optional<Bytes> Answer(const Bytes& request);

  // Every request understood, as (function, first register, count).
  struct Request {
    int address;
    int function;
    int reg;
    int count;
    bool gateway;
  };
  std::vector<Request> Requests() const;

 private:
  std::optional<Bytes> AnswerRtu(const Bytes& frame, bool gateway);

  mutable std::mutex mutex_;
  std::map<int, std::map<int, std::uint16_t>> regs_;
  std::map<int, std::set<int>> refused_;
  std::set<int> addresses_;
  SlaveFaults faults_;
  std::vector<Request> requests_;
};

}  // namespace vrx::link::test
