// Fuzz target: what the simulator does with the bytes a master sends. The
// bytes go through the frame assembler and every frame it hands out to the
// request handler, on a line built from the delivered tables.
//   The assembler hands out only bytes it was given, in order, each once;
//   RTU frames of at most 256 bytes, gateway frames whole as their length
//   field says; nothing stays waiting once the line has been quiet long
//   enough; on a timed line, frames sent with pauses come out as sent.
//   A reply is a right frame to its request: RTU with a right CRC, the
//   request's address and function (or an exception 1..3), the length its
//   function gives; read values are the module's registers; writes are
//   echoed and read back. Broadcasts get no reply. Gateway replies carry
//   their length and checksum, a known status and the embedded reply.
//
// Input: byte 0 bit 0 gateway framing, bit 1 the Com line (classification
// 1) instead of the controller line, bit 2 the chunks are requests that get
// their CRC (and gateway frame) made right, bit 3 a timed line (19200 bit/s),
// bits 4-7 a silent station. Then chunks: a length byte, a pause byte
// (milliseconds) and that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "loader/link/gateway.h"
#include "platform/clock.h"
#include "sim/frame_assembler.h"
#include "sim/line_description.h"
#include "sim/request_handler.h"
#include "sim/sim_line.h"

namespace {

using vrx::sim::Bytes;

struct Line {
  vrx::sim::SimLine line;
  std::vector<vrx::sim::SimStation> stations;  // as built, restored for every input
  vrx::sim::SimStation scan;
  int classification = 0;
};

std::unique_ptr<Line> BuildLine(const char* description, int classification) {
  auto l = std::make_unique<Line>();
  vrx::sim::LineDescription d;
  std::string error;
  const std::string dir = std::string(VRX_FUZZ_SHARE_DIR) + "/file/language2";
  if (!vrx::sim::ParseLineDescription(description, d, error) || !l->line.Build(d, dir, error))
    vrx::fuzz::Fail(error.c_str(), __FILE__, __LINE__);
  l->stations = l->line.Stations();
  l->scan = l->line.ScanResponder();
  l->classification = classification;
  return l;
}

Line& LineFor(bool com) {
  static auto control = BuildLine(
      "1,VRXASKK00GC,0200\n2,VRXBHKN00GC,0100\n3,VRXVM4000G,0110\n4,VRXNU4100G,0100\n"
      "5,VRXTI4000G,0100\n17,VRXEMPT00G,0100\n18,VRXEIPT00G,0100\n",
      0);
  static auto comLine = BuildLine("1,VRXCSKD37G,0100\n", 1);
  return com ? *comLine : *control;
}

unsigned Word(const Bytes& b, std::size_t at) {
  return static_cast<unsigned>(b[at]) << 8 | b[at + 1];
}

Bytes WithCrc(Bytes frame) {
  vrx::sim::AppendCrc(frame);
  return frame;
}

// A gateway frame around a Modbus frame, with its header right.
Bytes GatewayFrame(const Bytes& modbus) {
  const std::size_t n = modbus.size();
  Bytes f = {vrx::link::kGatewayStart,
             static_cast<std::uint8_t>(n + 17),
             static_cast<std::uint8_t>((n + 17) >> 8),
             0xFF,
             0x7B,
             static_cast<std::uint8_t>((n > 0 ? modbus[0] : 0) + 15),
             0x00,
             0x11};
  f.resize(16, 0);
  f.push_back(0x01);
  f.push_back(static_cast<std::uint8_t>(n));
  f.push_back(static_cast<std::uint8_t>(n >> 8));
  f.insert(f.end(), modbus.begin(), modbus.end());
  f.push_back(0);
  f.back() = static_cast<std::uint8_t>(-vrx::link::Sum8(&f[1], f.size() - 1));
  return f;
}

class Run {
 public:
  Run(Line& line, bool gateway, vrx::sim::HandlerOptions options)
      : line_(line), gateway_(gateway), handler_(line.line, std::move(options), clock_) {}

  // A frame the assembler handed out.
  void Handle(const Bytes& frame) {
    if (!gateway_) {
      const auto outcome = handler_.HandleRtu(frame);
      CheckRtuReply(frame, outcome.reply, false);
      return;
    }
    const auto outcome = handler_.HandleGateway(frame);
    const Bytes& reply = outcome.reply;
    if (reply.empty()) return;
    VRX_FUZZ_CHECK(reply.size() >= 20 && reply[0] == vrx::link::kGatewayStart);
    VRX_FUZZ_CHECK(vrx::link::GatewayAnnouncedLength(reply.data()) == reply.size() - 3);
    VRX_FUZZ_CHECK(vrx::link::Sum8(&reply[1], reply.size() - 1) == 0);
    const std::size_t embedded = reply[17] | static_cast<std::size_t>(reply[18]) << 8;
    VRX_FUZZ_CHECK(embedded == reply.size() - 20);
    const std::uint8_t status = reply[3];
    VRX_FUZZ_CHECK(status == vrx::sim::kGatewayStatusOk ||
                   status == vrx::sim::kGatewayStatusNoAnswer ||
                   status == vrx::sim::kGatewayStatusBadFrame);
    VRX_FUZZ_CHECK((status == vrx::sim::kGatewayStatusOk) == (embedded > 0));
    const Bytes request(frame.begin() + vrx::link::kGatewayHeaderSize, frame.end() - 1);
    const Bytes inner(reply.begin() + 19, reply.end() - 1);
    if (status == vrx::sim::kGatewayStatusOk) CheckRtuReply(request, inner, true);
  }

  void Advance(std::uint32_t ms) { clock_.Advance(ms); }

 private:
  vrx::sim::SimStation* StationAt(std::uint8_t address, bool gatewayAddressing) {
    if (address == vrx::sim::kScanAddress) return &line_.line.ScanResponder();
    if (gatewayAddressing) return line_.line.Find(address);
    for (auto& s : line_.line.Stations())
      if (handler_.BusAddressOf(s.station) == address) return &s;
    return nullptr;
  }

  void CheckRtuReply(const Bytes& request, const Bytes& reply, bool gatewayAddressing) {
    if (reply.empty()) return;
    VRX_FUZZ_CHECK(request.size() >= 4 && request.size() <= vrx::sim::kMaxRtuFrame);
    VRX_FUZZ_CHECK(vrx::sim::CrcIsRight(request));
    VRX_FUZZ_CHECK(vrx::sim::CrcIsRight(reply) && reply.size() <= vrx::sim::kMaxRtuFrame);
    VRX_FUZZ_CHECK(request[0] != 0);  // broadcasts are never answered
    VRX_FUZZ_CHECK(reply[0] == request[0]);
    const std::uint8_t function = request[1];
    if (reply[1] == (function | 0x80)) {
      VRX_FUZZ_CHECK(reply.size() == 5 && reply[2] >= 1 && reply[2] <= 3);
      return;
    }
    VRX_FUZZ_CHECK(reply[1] == function);
    vrx::sim::SimStation* s = StationAt(request[0], gatewayAddressing);
    VRX_FUZZ_CHECK(s != nullptr);
    const unsigned address = Word(request, 2);
    switch (function) {
      case 3:
      case 4: {
        VRX_FUZZ_CHECK(request.size() == 8);
        const unsigned count = Word(request, 4);
        VRX_FUZZ_CHECK(count >= 1 && count <= static_cast<unsigned>(vrx::sim::kMaxReadQuantity));
        VRX_FUZZ_CHECK(reply.size() == 5 + 2 * count && reply[2] == 2 * count);
        const int first = (function == 3 ? 40001 : 30001) + static_cast<int>(address);
        for (unsigned i = 0; i < count; ++i) {
          VRX_FUZZ_CHECK(s->Has(first + static_cast<int>(i)));
          VRX_FUZZ_CHECK(Word(reply, 3 + 2 * i) == s->Get(first + static_cast<int>(i)));
        }
        break;
      }
      case 6:
        VRX_FUZZ_CHECK(reply == request);
        VRX_FUZZ_CHECK(s->Get(40001 + static_cast<int>(address)) == Word(request, 4));
        break;
      case 16: {
        VRX_FUZZ_CHECK(reply.size() == 8 &&
                       std::equal(reply.begin(), reply.begin() + 6, request.begin()));
        const unsigned count = Word(request, 4);
        VRX_FUZZ_CHECK(count >= 1 && count <= static_cast<unsigned>(vrx::sim::kMaxWriteQuantity));
        VRX_FUZZ_CHECK(request.size() == 9 + 2 * count && request[6] == 2 * count);
        for (unsigned i = 0; i < count; ++i)
          VRX_FUZZ_CHECK(s->Get(40001 + static_cast<int>(address + i)) == Word(request, 7 + 2 * i));
        break;
      }
      default: VRX_FUZZ_CHECK(false);  // only functions 3, 4, 6 and 16 are answered
    }
  }

  Line& line_;
  bool gateway_;
  vrx::platform::ManualClock clock_;
  vrx::sim::RequestHandler handler_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool gateway = data[0] & 1;
  const bool com = data[0] & 2;
  const bool madeRight = data[0] & 4;
  const bool timed = data[0] & 8;
  Line& line = LineFor(com);
  line.line.Stations() = line.stations;
  line.line.ScanResponder() = line.scan;

  vrx::sim::HandlerOptions options;
  options.classification = line.classification;
  if (const int silent = data[0] >> 4; silent != 0) options.silentStations.insert(silent);
  Run run(line, gateway, options);

  const vrx::sim::LineTiming timing =
      timed ? vrx::sim::RealLineTiming(19200, vrx::sim::BitsPerCharacter(false, 1))
            : vrx::sim::LineTiming{};
  vrx::sim::FrameAssembler assembler(gateway, timing);
  Bytes stream;                 // every byte fed, in order
  std::size_t used = 0;         // how far the frames handed out have come
  std::vector<Bytes> sent;      // the frames as sent (made-right input)
  std::vector<Bytes> received;  // the frames handed out
  std::uint64_t nowUs = 0;

  auto drain = [&](std::uint64_t at) {
    std::string note;
    while (auto frame = assembler.Next(at, &note)) {
      VRX_FUZZ_CHECK(!frame->empty());
      if (gateway) {
        VRX_FUZZ_CHECK((*frame)[0] == vrx::link::kGatewayStart && frame->size() >= 3);
        VRX_FUZZ_CHECK(frame->size() == 3 + vrx::link::GatewayAnnouncedLength(frame->data()));
        VRX_FUZZ_CHECK(frame->size() <= vrx::link::kGatewayFrameSize);
      } else {
        VRX_FUZZ_CHECK(frame->size() <= vrx::sim::kMaxRtuFrame);
      }
      // Only bytes that were sent, in order, each once.
      const auto found = std::search(stream.begin() + static_cast<std::ptrdiff_t>(used),
                                     stream.end(), frame->begin(), frame->end());
      VRX_FUZZ_CHECK(found != stream.end());
      used = static_cast<std::size_t>(found - stream.begin()) + frame->size();
      received.push_back(*frame);
      run.Handle(*frame);
    }
  };

  std::size_t i = 1;
  while (i + 2 <= size) {
    const std::size_t length = data[i];
    const std::uint32_t pauseMs = data[i + 1];
    i += 2;
    Bytes chunk(data + i, data + std::min(size, i + length));
    i += chunk.size();
    if (madeRight) {
      chunk = WithCrc(std::move(chunk));
      if (gateway) chunk = GatewayFrame(chunk);
      // A pause after every frame ends it on a timed line.
      sent.push_back(chunk);
    }
    assembler.Feed(chunk, nowUs);
    stream.insert(stream.end(), chunk.begin(), chunk.end());
    drain(nowUs);
    nowUs += static_cast<std::uint64_t>(pauseMs) * 1000u;
    if (madeRight) nowUs += 200000;  // longer than any frame's gap
    run.Advance(pauseMs);
    if (const auto wake = assembler.WakeAtUs(); wake && *wake <= nowUs) drain(nowUs);
  }
  // Once the line has been quiet long enough nothing stays waiting.
  drain(nowUs + 10000000);
  VRX_FUZZ_CHECK(!assembler.WakeAtUs().has_value());

  if (madeRight && timed) {
    // Every RTU frame that fits the protocol comes out as it was sent; so
    // do gateway frames when all fit (in one that does not, the hunt for
    // the next 'Z' may find a frame inside it).
    std::vector<Bytes> expected;
    bool allFit = true;
    for (const Bytes& f : sent) {
      const bool fits = gateway ? f.size() >= vrx::link::kGatewayHeaderSize + 4 + 1 &&
                                      f.size() <= vrx::link::kGatewayFrameSize
                                : f.size() <= vrx::sim::kMaxRtuFrame;
      allFit = allFit && fits;
      if (fits) expected.push_back(f);
    }
    if (!gateway || allFit) VRX_FUZZ_CHECK(received == expected);
  }
  return 0;
}
