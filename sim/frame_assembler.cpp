#include "sim/frame_assembler.h"

#include <algorithm>

#include "loader/link/gateway.h"

namespace vrx::sim {

namespace {

// A gateway request is a header, a Modbus frame of 4 bytes at least and a
// checksum, and fits the gateway's 512-byte frame buffer.
constexpr std::size_t kMinGatewayLength = link::kGatewayHeaderSize + 4 + 1 - 3;
constexpr std::size_t kMaxGatewayLength = link::kGatewayFrameSize - 3;
// A gateway frame that stops coming in is given up after this.
constexpr std::uint32_t kGatewayGapUs = 100000;

// The length of the request at the start of buf when its function tells it
// and it is all there; 0 otherwise.
std::size_t WholeRequestLength(const Bytes& buf) {
  if (buf.size() < 2) return 0;
  std::size_t n = 0;
  switch (buf[1]) {
    case 3:
    case 4:
    case 6: n = 8; break;
    case 16:
      if (buf.size() < 7) return 0;
      n = 9 + static_cast<std::size_t>(buf[6]);
      break;
    default: return 0;
  }
  return buf.size() >= n ? n : 0;
}

void Say(std::string* note, const std::string& what) {
  if (note) *note += (note->empty() ? "" : "; ") + what;
}

}  // namespace

int BitsPerCharacter(bool parity, int stopBits) {
  return 1 + 8 + (parity ? 1 : 0) + (stopBits == 2 ? 2 : 1);
}

LineTiming RealLineTiming(int baud, int bitsPerCharacter) {
  LineTiming t;
  if (baud <= 0) return t;
  const std::uint64_t bits = static_cast<std::uint64_t>(bitsPerCharacter) * 1000000u;
  t.charUs = static_cast<std::uint32_t>((bits + static_cast<std::uint64_t>(baud) - 1) /
                                        static_cast<std::uint64_t>(baud));
  t.silenceUs = baud > 19200 ? 1750u : (7u * t.charUs + 1u) / 2u;
  t.lengthEndsFrame = false;
  return t;
}

FrameAssembler::FrameAssembler(bool gateway, LineTiming timing)
    : gateway_(gateway),
      timing_(timing),
      gatewayGapUs_(std::max(kGatewayGapUs, timing.silenceUs)) {}

void FrameAssembler::CloseRtuFrame() {
  if (overrun_)
    dropped_ += (dropped_.empty() ? "" : "; ") + std::string("overlong frame dropped");
  else if (!buffer_.empty())
    ready_.push_back(buffer_);
  buffer_.clear();
  overrun_ = false;
}

void FrameAssembler::Feed(std::span<const std::uint8_t> bytes, std::uint64_t nowUs) {
  if (bytes.empty()) return;
  if (!gateway_) {
    // The silence before these bytes ended the frame before them.
    if ((!buffer_.empty() || overrun_) && nowUs >= lineEndUs_ + timing_.silenceUs) CloseRtuFrame();
    // A frame longer than Modbus allows is lost as a whole, up to the silence.
    if (overrun_ || buffer_.size() + bytes.size() > kMaxRtuFrame) {
      overrun_ = true;
      buffer_.clear();
    } else {
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
  } else {
    if (!buffer_.empty() && nowUs >= lineEndUs_ + gatewayGapUs_) {
      dropped_ += (dropped_.empty() ? "" : "; ") + std::string("unfinished gateway frame dropped");
      buffer_.clear();
    }
    // A master never sends more than a frame or two at once; more is junk.
    if (buffer_.size() + bytes.size() > 2 * link::kGatewayFrameSize) buffer_.clear();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  }
  lineEndUs_ =
      std::max(lineEndUs_, nowUs) + static_cast<std::uint64_t>(timing_.charUs) * bytes.size();
}

std::optional<Bytes> FrameAssembler::Next(std::uint64_t nowUs, std::string* note) {
  if (!dropped_.empty()) {
    Say(note, dropped_);
    dropped_.clear();
  }
  if (gateway_) return NextGateway(nowUs, note);
  if (ready_.empty() && (!buffer_.empty() || overrun_)) {
    if (timing_.lengthEndsFrame && !overrun_) {
      const std::size_t n = WholeRequestLength(buffer_);
      if (n > 0 && CrcIsRight(std::span<const std::uint8_t>(buffer_.data(), n))) {
        Bytes frame(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
        return frame;
      }
    }
    if (nowUs >= lineEndUs_ + timing_.silenceUs) CloseRtuFrame();
    if (!dropped_.empty()) {
      Say(note, dropped_);
      dropped_.clear();
    }
  }
  if (ready_.empty()) return std::nullopt;
  Bytes frame = std::move(ready_.front());
  ready_.pop_front();
  return frame;
}

std::optional<Bytes> FrameAssembler::NextGateway(std::uint64_t nowUs, std::string* note) {
  for (;;) {
    const auto start = std::find(buffer_.begin(), buffer_.end(), link::kGatewayStart);
    if (start != buffer_.begin()) {
      Say(note, std::to_string(start - buffer_.begin()) + " byte(s) before 'Z' skipped");
      buffer_.erase(buffer_.begin(), start);
    }
    if (buffer_.size() < 3) break;
    const std::size_t announced = link::GatewayAnnouncedLength(buffer_.data());
    if (announced < kMinGatewayLength || announced > kMaxGatewayLength) {
      // Not a frame start after all; hunt on from the next byte.
      Say(note, "'Z' with an impossible length skipped");
      buffer_.erase(buffer_.begin());
      continue;
    }
    if (buffer_.size() < 3 + announced) break;
    if (nowUs < lineEndUs_) return std::nullopt;  // still on its way down the line
    Bytes frame(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(3 + announced));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(3 + announced));
    return frame;
  }
  if (!buffer_.empty() && nowUs >= lineEndUs_ + gatewayGapUs_) {
    Say(note, "unfinished gateway frame dropped");
    buffer_.clear();
  }
  return std::nullopt;
}

std::optional<std::uint64_t> FrameAssembler::WakeAtUs() const {
  if (!ready_.empty() || !dropped_.empty()) return 0;
  if (overrun_) return lineEndUs_ + timing_.silenceUs;
  if (buffer_.empty()) return std::nullopt;
  if (gateway_) {
    if (buffer_[0] != link::kGatewayStart) return 0;
    if (buffer_.size() >= 3) {
      if (buffer_.size() >= 3 + link::GatewayAnnouncedLength(buffer_.data())) return lineEndUs_;
    }
    return lineEndUs_ + gatewayGapUs_;
  }
  if (timing_.lengthEndsFrame && !overrun_) {
    const std::size_t n = WholeRequestLength(buffer_);
    if (n > 0 && CrcIsRight(std::span<const std::uint8_t>(buffer_.data(), n))) return 0;
  }
  return lineEndUs_ + timing_.silenceUs;
}

}  // namespace vrx::sim
