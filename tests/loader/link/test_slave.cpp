/*
 * Acts as a software Modbus slave for the link tests, with helpers to build and print the frames
 * they expect. Answer takes the bytes the code under test wrote; a 'Z' frame has its length,
 * checksum and embedded length checked and is unwrapped, and AnswerRtu then checks the CRC and
 * station, records the request and builds a read reply, a write echo or an exception from
 * per-station register maps. The switches in faults_ bend replies: silence, wrong CRC, another
 * address, forced exceptions, byte-count changes, trailing or leading bytes, gateway status and
 * checksum. Each public member takes mutex_, and AnswerRtu runs under the lock Answer already
 * holds.
 */
#include "tests/loader/link/test_slave.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace vrx::link::test {

namespace {

// Builds the table for the reflected polynomial 0xA001 once, on first call, through a
// function-local static; later calls return the same array.
const std::array<std::uint16_t, 256>& CrcTable() {
  static const auto table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
      t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
  }();
  return table;
}

// Reads a big-endian word; the caller must make sure at + 1 is inside b, which AnswerRtu's size
// checks do.
int Word(const Bytes& b, std::size_t at) {
  return (b[at] << 8) | b[at + 1];
}

void PushWord(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

// Starts at 0xFFFF and folds in one byte per step through the table; WithCrc then appends the
// result low byte first.
std::uint16_t ReferenceCrc(const std::uint8_t* data, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ CrcTable()[(crc ^ data[i]) & 0xFF];
  return crc;
}

Bytes WithCrc(Bytes frame) {
  const std::uint16_t crc = ReferenceCrc(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

// Splits on whitespace and parses each token as hex; a token that is not hex makes stoul throw,
// and a value over 0xFF keeps only its low byte.
Bytes Hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

std::string ToHex(const Bytes& bytes) {
  std::string s;
  // Two hex digits plus the terminating NUL.
  char buf[4];
  for (auto b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

// The length field counts every byte after itself, checksum included. With an empty embedded reply
// f has 19 bytes, length = 19 - 3 + 1 = 17, and the finished frame has 20 bytes, which is length +
// 3, the form Answer accepts.
Bytes GatewayReply(std::uint8_t status, const Bytes& embedded) {
  Bytes f = {'Z', 0, 0, status};
  f.resize(19, 0);
  f.insert(f.end(), embedded.begin(), embedded.end());
  const std::size_t length = f.size() - 3 + 1;  // everything after the length, checksum included
  // Length is stored little-endian in bytes 1 and 2.
  f[1] = static_cast<std::uint8_t>(length);
  f[2] = static_cast<std::uint8_t>(length >> 8);
  unsigned sum = 0;
  for (std::size_t i = 1; i < f.size(); ++i) sum += f[i];
  // The negated sum, cut to a byte, makes the sum of every byte from index 1 on come to 0 modulo
  // 256, the test Answer applies to requests.
  f.push_back(static_cast<std::uint8_t>(-sum));
  return f;
}

void TestSlave::AddStation(int address) {
  std::lock_guard lk(mutex_);
  addresses_.insert(address);
}

void TestSlave::Set(int address, int reg, std::uint16_t value) {
  std::lock_guard lk(mutex_);
  regs_[address][reg] = value;
}

std::uint16_t TestSlave::Get(int address, int reg) const {
  std::lock_guard lk(mutex_);
  auto s = regs_.find(address);
  if (s != regs_.end()) {
    auto r = s->second.find(reg);
    if (r != s->second.end()) return r->second;
  }
  // For example Get(1, 41050) on an unset register returns 41050; the firmware test compares
  // against this value.
  return static_cast<std::uint16_t>(reg);  // an unwritten register reads its own number
}

void TestSlave::Refuse(int address, int reg) {
  std::lock_guard lk(mutex_);
  refused_[address].insert(reg);
}

void TestSlave::SetFaults(const SlaveFaults& faults) {
  std::lock_guard lk(mutex_);
  faults_ = faults;
}

std::vector<TestSlave::Request> TestSlave::Requests() const {
  std::lock_guard lk(mutex_);
  return requests_;
}

std::optional<Bytes> TestSlave::Answer(const Bytes& request) {
  std::unique_lock lk(mutex_);
  // Faults and the frame's first byte are read under the lock held for the whole call, including
  // AnswerRtu.
  if (faults_.silent || request.empty()) return std::nullopt;
  if (request[0] != 'Z') return AnswerRtu(request, false);

  // Gateway: check the frame, answer its embedded request.
  if (request.size() < 21) return std::nullopt;
  const std::size_t length = request[1] | (request[2] << 8);
  if (length + 3 != request.size()) return std::nullopt;
  unsigned sum = 0;
  for (std::size_t i = 1; i < request.size(); ++i) sum += request[i];
  if ((sum & 0xFF) != 0) return std::nullopt;
  const std::size_t n = request[17] | (request[18] << 8);
  // The embedded length at bytes 17..18 must account for everything between the header and the
  // checksum, and byte 5 must equal the embedded frame's first byte plus 15.
  if (19 + n + 1 != request.size() || request[5] != request[19] + 15) return std::nullopt;
  Bytes inner(request.begin() + 19, request.begin() + 19 + static_cast<long>(n));
  const int status = faults_.gatewayStatus;
  auto embedded = AnswerRtu(inner, true);
  // With a nonzero gatewayStatus a gateway reply is sent even when the embedded request got no
  // answer, carrying an empty embedded part.
  if (!embedded && status == 0) return std::nullopt;
  Bytes reply = GatewayReply(static_cast<std::uint8_t>(status), embedded ? *embedded : Bytes{});
  if (faults_.gatewayBadSum) reply.back() ^= 0x01;
  // Leading garbage is added after the checksum, so it is not counted in it.
  reply.insert(reply.begin(), faults_.garbageBefore.begin(), faults_.garbageBefore.end());
  return reply;
}

std::optional<Bytes> TestSlave::AnswerRtu(const Bytes& frame, bool gateway) {
  // Eight bytes is the shortest frame handled: address, function, four data bytes and two CRC
  // bytes.
  if (frame.size() < 8) return std::nullopt;
  const std::uint16_t crc = ReferenceCrc(frame.data(), frame.size() - 2);
  if (frame[frame.size() - 2] != (crc & 0xFF) || frame.back() != (crc >> 8)) return std::nullopt;
  const int address = frame[0];
  // A station that was not added stays silent, as on a real line.
  if (!addresses_.count(address)) return std::nullopt;
  const int function = frame[1];
  const int at = Word(frame, 2);
  int reg = 0, count = 0;
  switch (function) {
    // Wire offsets are 0-based: function 4 at offset 240 is register 30241, function 3 at offset 9
    // is 40010.
    case 3:
      reg = 40001 + at;
      count = Word(frame, 4);
      break;
    case 4:
      reg = 30001 + at;
      count = Word(frame, 4);
      break;
    case 6:
      reg = 40001 + at;
      count = 1;
      break;
    case 16:
      reg = 40001 + at;
      count = Word(frame, 4);
      // Function 16 carries address, function, register, count, a byte count and two bytes per
      // register plus the CRC, 9 + 2 * count bytes in all.
      if (frame.size() != 9 + 2u * count || frame[6] != 2 * count) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  // The request is recorded once understood and before any fault applies, so faulted and refused
  // requests still show in Requests.
  requests_.push_back({address, function, reg, count, gateway});

  const int replyAddress = faults_.answerAs >= 0 ? faults_.answerAs : address;
  Bytes reply = {static_cast<std::uint8_t>(replyAddress), static_cast<std::uint8_t>(function)};
  int exception = faults_.exception;
  // A forced exception from faults_ wins; otherwise the first refused register in the range gives
  // exception 2.
  for (int r = reg; r < reg + count && exception == 0; ++r)
    if (refused_[address].count(r)) exception = 2;
  if (exception) {
    reply[1] |= 0x80;
    reply.push_back(static_cast<std::uint8_t>(exception));
  } else if (function == 3 || function == 4) {
    // The announced count and the words sent both follow the delta: count 2 with delta 1 announces
    // 5 bytes but sends 5 / 2 = 2 words.
    const int bytes = 2 * count + faults_.byteCountDelta;
    reply.push_back(static_cast<std::uint8_t>(bytes));
    for (int i = 0; i < bytes / 2; ++i) {
      const int r = reg + i;
      auto s = regs_[address].find(r);
      PushWord(reply, s != regs_[address].end() ? s->second : static_cast<std::uint16_t>(r));
    }
  } else {
    if (function == 6) {
      // Function 6 carries its value in bytes 4..5; function 16 data starts at byte 7, after the
      // byte count.
      regs_[address][reg] = static_cast<std::uint16_t>(Word(frame, 4));
    } else {
      for (int i = 0; i < count; ++i)
        regs_[address][reg + i] = static_cast<std::uint16_t>(Word(frame, 7 + 2 * i));
    }
    reply.insert(reply.end(), frame.begin() + 2, frame.begin() + 6);  // echo
  }
  // The CRC covers the reply before the bit flip and before the extra 0x55 bytes, so those bytes
  // trail a frame whose CRC would otherwise be right.
  reply = WithCrc(reply);
  if (faults_.badCrc) reply.back() ^= 0x01;
  for (int i = 0; i < faults_.extraBytes; ++i) reply.push_back(0x55);
  // Leading garbage goes only on direct RTU replies; for a gateway request Answer puts it in front
  // of the whole 'Z' frame.
  if (!gateway)
    reply.insert(reply.begin(), faults_.garbageBefore.begin(), faults_.garbageBefore.end());
  return reply;
}

}  // namespace vrx::link::test
