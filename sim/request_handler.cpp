/*
 * Answers Modbus RTU requests, and gateway frames that wrap one, out of the simulated line's
 * registers. HandleRtu and HandleGateway both reach HandleModbus, which checks the frame's size
 * and CRC, finds the station by its address, and passes the PDU to Answer or, for address 0, to
 * Broadcast. Both of these parse the PDU with ParsePdu, then check for an injected exception and
 * missing registers before they read or call Write. Write stores the values, has the line
 * recalculate what depends on them, and schedules later resets in resets_; Tick, run first for
 * each request, clears the registers whose time has come. A gateway reply wraps the inner reply
 * with a status byte and a checksum.
 */
#include "sim/request_handler.h"

#include <cstdio>

#include "loader/link/gateway.h"
#include "loader/link/modbus_rtu.h"

namespace vrx::sim {

namespace {

constexpr std::uint8_t kReadHolding = 3;
constexpr std::uint8_t kReadInput = 4;
constexpr std::uint8_t kWriteSingle = 6;
constexpr std::uint8_t kWriteMultiple = 16;
// Register numbers follow the 5-digit convention: input registers from 30001, holding registers
// from 40001.
constexpr int kFirstInput = 30001, kLastInput = 39999;
constexpr int kFirstHolding = 40001, kLastHolding = 49999;
// The shortest Modbus frame: address, function and the CRC.
constexpr std::size_t kMinRtuFrame = 4;

// Big-endian, and at + 1 must lie inside p.
unsigned Word(std::span<const std::uint8_t> p, std::size_t at) {
  return (static_cast<unsigned>(p[at]) << 8) | p[at + 1];
}

void PutWord(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// What a request asks for, once its form is checked.
struct Request {
  std::uint8_t function = 0;
  std::uint8_t exception = 0;  // non-zero: answer with this at once
  int first = 0;               // register number (5-digit convention)
  int count = 0;
  std::span<const std::uint8_t> values;  // writes: count big-endian words
  unsigned protocolAddress = 0;
};

Request ParsePdu(std::span<const std::uint8_t> pdu) {
  Request r;
  // pdu has at least one byte, because HandleModbus refuses frames shorter than kMinRtuFrame.
  r.function = pdu[0];
  switch (r.function) {
    case kReadHolding:
    case kReadInput:
    case kWriteSingle:
      // For functions 3, 4 and 6 the PDU is the function, a 2-byte address and 2 bytes of quantity
      // or value, five bytes in all.
      if (pdu.size() != 5) {
        r.exception = kIllegalDataValue;
        return r;
      }
      r.protocolAddress = Word(pdu, 1);
      if (r.function == kWriteSingle) {
        // Writes always go to holding registers: protocol address 0 is register 40001.
        r.first = kFirstHolding + static_cast<int>(r.protocolAddress);
        r.count = 1;
        r.values = pdu.subspan(3, 2);
        return r;
      }
      r.count = static_cast<int>(Word(pdu, 3));
      if (r.count < 1 || r.count > kMaxReadQuantity) r.exception = kIllegalDataValue;
      // first is set even when the count was refused; Answer answers the exception before it looks
      // at first. A read of input address 9 gives register 30010.
      r.first = (r.function == kReadHolding ? kFirstHolding : kFirstInput) +
                static_cast<int>(r.protocolAddress);
      return r;
    case kWriteMultiple: {
      if (pdu.size() < 6) {
        r.exception = kIllegalDataValue;
        return r;
      }
      r.protocolAddress = Word(pdu, 1);
      r.count = static_cast<int>(Word(pdu, 3));
      const std::size_t byteCount = pdu[5];
      // The byte count must match the quantity and the PDU length: 2 registers need a byte count
      // of 4 and a 10-byte PDU.
      if (r.count < 1 || r.count > kMaxWriteQuantity ||
          byteCount != 2u * static_cast<unsigned>(r.count) || pdu.size() != 6 + byteCount) {
        r.exception = kIllegalDataValue;
        return r;
      }
      r.first = kFirstHolding + static_cast<int>(r.protocolAddress);
      r.values = pdu.subspan(6, byteCount);
      return r;
    }
    default: r.exception = kIllegalFunction; return r;
  }
}

bool InDownloadMode(const SimStation& s) {
  return s.Has(kDownloadModeRegister) && s.Get(kDownloadModeRegister) != 0;
}

bool IsWrite(std::uint8_t function) {
  return function == kWriteSingle || function == kWriteMultiple;
}

// The first register of the request that the module lacks, or 0.
int MissingRegister(const SimStation& s, const Request& r) {
  // A request that runs past the end of its range reports the first number beyond it: holding
  // 49998 with count 3 returns 50000.
  const int last = r.function == kReadInput ? kLastInput : kLastHolding;
  for (int i = 0; i < r.count; ++i) {
    const int reg = r.first + i;
    if (reg > last || !s.Has(reg)) return reg;
  }
  return 0;
}

std::string Hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

}  // namespace

void AppendCrc(Bytes& frame) {
  const std::uint16_t crc = link::Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));  // the CRC's low byte goes first
  frame.push_back(static_cast<std::uint8_t>(crc));
}

// The last two bytes are compared in the same order that AppendCrc writes them.
bool CrcIsRight(std::span<const std::uint8_t> frame) {
  if (frame.size() < 3) return false;
  const std::uint16_t crc = link::Crc16(frame.data(), frame.size() - 2);
  return frame[frame.size() - 2] == static_cast<std::uint8_t>(crc >> 8) &&
         frame[frame.size() - 1] == static_cast<std::uint8_t>(crc);
}

Bytes ExceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code) {
  // The reply sets the function's high bit, so function 3 comes back as 0x83.
  Bytes out{address, static_cast<std::uint8_t>(function | 0x80), code};
  AppendCrc(out);
  return out;
}

RequestHandler::RequestHandler(SimLine& line, HandlerOptions options, platform::Clock& clock)
    : line_(line), options_(std::move(options)), clock_(clock) {
  // A silent module is missing from the scan as well.
  std::uint32_t mask = 0;
  for (const SimStation& s : line_.Stations())
    if (!options_.silentStations.count(s.station)) mask |= 1u << (s.station - 1);
  line_.SetScanMask(mask);
}

int RequestHandler::BusAddressOf(int station) const {
  return link::BusAddress(catalogue::ClassificationOf(options_.classification), station);
}

void RequestHandler::Tick() {
  const std::uint64_t now = clock_.TickCount();
  // Entries due at or before now set their register to 0 and are removed; station 0 stands for the
  // scan responder. An entry whose module or register is gone is only removed.
  for (auto it = resets_.begin(); it != resets_.end();) {
    if (it->second > now) {
      ++it;
      continue;
    }
    const auto [station, reg] = it->first;
    SimStation* s = station == 0 ? &line_.ScanResponder() : line_.Find(station);
    if (s && s->Has(reg)) s->Set(reg, 0);
    it = resets_.erase(it);
  }
}

bool RequestHandler::InjectedException(int reg, int count, std::uint8_t& code) const {
  // The first injected register at or after reg decides: with one at 40005, a request for 40001
  // with count 5 hits it, with count 4 it does not.
  auto it = options_.injectedExceptions.lower_bound(reg);
  if (it == options_.injectedExceptions.end() || it->first >= reg + count) return false;
  code = it->second;
  return true;
}

void RequestHandler::Write(SimStation& s, int reg, std::span<const std::uint8_t> values) {
  const std::uint64_t now = clock_.TickCount();
  // An odd last byte is ignored, since only whole words are written.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    const int r = reg + static_cast<int>(i / 2);
    const auto v = static_cast<std::uint16_t>(Word(values, i));
    const std::uint16_t before = s.Get(r);
    s.Set(r, v);
    // A changed range, unit, alarm type... makes the module recalculate what
    // depends on it, except during a download: that sends every value as it
    // should end up, and recalculating between its writes would spoil them.
    if (v != before && !InDownloadMode(s))
      line_.RecalculateDependents(s, r, before, reg, static_cast<int>(values.size() / 2));
    // A command runs for a while, then the module clears its trigger.
    if (line_.IsActionTrigger(s, r)) {
      // Writing non-zero to a trigger schedules its reset triggerMs later, and writing 0 cancels
      // any pending one.
      if (v != 0)
        resets_[{s.station, r}] = now + options_.triggerMs;
      else
        resets_.erase({s.station, r});
    }
  }
  // Download mode holds until the writes have stopped for a while.
  if (s.Has(kDownloadModeRegister)) {
    // Each write to a module that is in download mode restarts the hold; a mode of 0, or a
    // downloadHoldMs of 0, cancels it.
    if (s.Get(kDownloadModeRegister) != 0 && options_.downloadHoldMs > 0)
      resets_[{s.station, kDownloadModeRegister}] = now + options_.downloadHoldMs;
    else
      resets_.erase({s.station, kDownloadModeRegister});
  }
}

Outcome RequestHandler::HandleRtu(std::span<const std::uint8_t> frame) {
  return HandleModbus(frame, false);
}

Outcome RequestHandler::HandleModbus(std::span<const std::uint8_t> frame, bool gatewayAddressing) {
  // Expired triggers are cleared before the request reads them.
  Tick();
  if (frame.size() < kMinRtuFrame) return {{}, "too short for a request; ignored"};
  if (frame.size() > kMaxRtuFrame) return {{}, "longer than a Modbus frame; ignored"};
  if (!CrcIsRight(frame)) return {{}, "CRC wrong; ignored"};
  const std::uint8_t address = frame[0];
  // The PDU leaves out the address and the two CRC bytes, so an 8-byte frame gives a 5-byte PDU.
  const auto pdu = frame.subspan(1, frame.size() - 3);
  if (address == 0) return Broadcast(pdu);

  SimStation* s = nullptr;
  // Gateway addressing uses station numbers directly, while plain RTU goes through BusAddress; if
  // several stations share an address, the last one wins.
  if (address == kScanAddress) {
    s = &line_.ScanResponder();
  } else if (gatewayAddressing) {
    s = line_.Find(address);
  } else {
    for (SimStation& st : line_.Stations())
      if (BusAddressOf(st.station) == address) s = &st;
  }
  if (!s) return {{}, "no module at address " + std::to_string(address)};
  // The scan responder, station 0, is answered even when silent stations are set.
  if (s->station != 0 && options_.silentStations.count(s->station))
    return {{}, "station " + std::to_string(s->station) + " is silent"};
  return Answer(*s, address, pdu);
}

Outcome RequestHandler::Answer(SimStation& s, std::uint8_t address,
                               std::span<const std::uint8_t> pdu) {
  // The checks run in this order: the form, then an injected exception, then missing registers, so
  // an injected code takes precedence over a missing register.
  const Request r = ParsePdu(pdu);
  if (r.exception != 0)
    return {ExceptionReply(address, r.function, r.exception),
            r.exception == kIllegalFunction
                ? "function " + std::to_string(r.function) + " not supported"
                : "malformed request (length, quantity or byte count)"};
  std::uint8_t code = 0;
  if (InjectedException(r.first, r.count, code))
    return {ExceptionReply(address, r.function, code),
            "injected exception " + std::to_string(code)};
  if (const int missing = MissingRegister(s, r); missing != 0)
    return {ExceptionReply(address, r.function, kIllegalDataAddress),
            "no register " + std::to_string(missing) + " on this module"};

  Bytes out{address, r.function};
  if (IsWrite(r.function)) {
    Write(s, r.first, r.values);
    PutWord(out, r.protocolAddress);
    // The echo repeats the request, whatever the recalculation did to the
    // other registers.
    if (r.function == kWriteSingle)
      PutWord(out, Word(r.values, 0));
    else
      PutWord(out, static_cast<unsigned>(r.count));
  } else {
    out.push_back(static_cast<std::uint8_t>(2 * r.count));
    for (int i = 0; i < r.count; ++i) PutWord(out, s.Get(r.first + i));
  }
  AppendCrc(out);
  return {std::move(out), {}};
}

Outcome RequestHandler::Broadcast(std::span<const std::uint8_t> pdu) {
  const Request r = ParsePdu(pdu);
  // A broadcast gets no reply in any case; only a well-formed write is applied.
  if (r.exception != 0 || !IsWrite(r.function)) return {{}, "broadcast; never answered"};
  int written = 0;
  for (SimStation& s : line_.Stations()) {
    std::uint8_t code = 0;
    // Each station is checked on its own; a station that is silent or lacks a register is skipped,
    // while the others still take the write.
    if (options_.silentStations.count(s.station) || InjectedException(r.first, r.count, code) ||
        MissingRegister(s, r) != 0)
      continue;
    Write(s, r.first, r.values);
    ++written;
  }
  return {{}, "broadcast written by " + std::to_string(written) + " module(s); never answered"};
}

Outcome RequestHandler::HandleGateway(std::span<const std::uint8_t> frame) {
  using link::kGatewayHeaderSize;
  // 'Z', the length, the header, at least a minimal Modbus frame, the checksum.
  constexpr std::size_t kMinFrame = kGatewayHeaderSize + kMinRtuFrame + 1;
  if (frame.size() < kMinFrame || frame[0] != link::kGatewayStart)
    return {{}, "not a gateway frame; ignored"};
  // The announced length leaves out three bytes, the 'Z' and the length field itself.
  if (frame.size() != 3 + link::GatewayAnnouncedLength(frame.data()))
    return {{}, "gateway frame length does not match; ignored"};
  if (link::Sum8(&frame[1], frame.size() - 1) != 0) return {{}, "gateway checksum wrong; ignored"};

  // n is the length of the embedded Modbus frame: the frame without its header and without the one
  // checksum byte at the end.
  const std::size_t n = frame.size() - kGatewayHeaderSize - 1;
  const std::span<const std::uint8_t> embedded = frame.subspan(kGatewayHeaderSize, n);
  bool headerRight = frame[3] == 0xFF && frame[4] == 0x7B && frame[6] == 0x00 && frame[7] == 0x11 &&
                     frame[16] == 0x01 && (frame[17] | (frame[18] << 8)) == static_cast<int>(n) &&
                     frame[5] == static_cast<std::uint8_t>(embedded[0] + 15);
  for (std::size_t i = 8; i < 16; ++i) headerRight = headerRight && frame[i] == 0;

  Outcome inner;
  std::uint8_t status = kGatewayStatusOk;
  if (!headerRight) {
    // Tick runs here because HandleModbus, which would run it, is not called.
    Tick();
    status = kGatewayStatusBadFrame;
    inner.note = "gateway header does not describe its request";
  } else {
    inner = HandleModbus(embedded, true);
    // An inner request that gets no reply, such as a broadcast or a silent station, turns into the
    // no-answer status.
    if (inner.reply.empty()) status = kGatewayStatusNoAnswer;
  }

  Bytes out;
  // The length counts everything after the length field: the rest of the header, the inner reply
  // and the checksum.
  const std::size_t length = kGatewayHeaderSize - 3 + inner.reply.size() + 1;
  out.push_back(link::kGatewayStart);
  out.push_back(static_cast<std::uint8_t>(length));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(status);
  // The rest of the header comes back as the request had it.
  out.insert(out.end(), frame.begin() + 4, frame.begin() + 17);
  out.push_back(static_cast<std::uint8_t>(inner.reply.size()));
  out.push_back(static_cast<std::uint8_t>(inner.reply.size() >> 8));
  out.insert(out.end(), inner.reply.begin(), inner.reply.end());
  // The checksum is the negation of Sum8 over everything after 'Z', the same sum that a request
  // must bring to zero.
  out.push_back(static_cast<std::uint8_t>(-link::Sum8(&out[1], out.size() - 1)));
  std::string note = inner.note;
  if (status != kGatewayStatusOk)
    note = "gateway status " + Hex2(status) + (note.empty() ? "" : ": " + note);
  return {std::move(out), std::move(note)};
}

}  // namespace vrx::sim
