// libFuzzer target: arbitrary bytes as the far end's answer to a register
// read or write, in plain Modbus RTU and in the gateway framing, through the
// in-memory line. Nothing may read or write past a buffer, store past the
// caller's values, or return a code outside the link's ranges.
//   fuzz/run.sh [seconds]
//
// Input: byte 0 selects mode (bit 0: gateway), direction (bit 1: write) and
// classification (bits 2-3); byte 1 the number of registers (1..40); byte 2
// the station (0..33); byte 3 picks the first register. The rest is what the
// line delivers; 0xFD 0x01 is a pause, 0xFD followed by anything else is
// that byte itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "loader/link/gateway.h"
#include "loader/link/link_result.h"
#include "loader/link/modbus_rtu.h"
#include "platform/fake_serial_device.h"

namespace {

constexpr std::uint16_t kCanary = 0xC0DE;
constexpr std::size_t kSlack = 8;  // values past the count that must stay untouched

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const bool gateway = data[0] & 1;
  const bool write = data[0] & 2;
  const auto classification = vrx::catalogue::ClassificationOf((data[0] >> 2) & 3);
  const int count = data[1] % 40 + 1;
  const int station = data[2] % 34;
  static const int kFirst[] = {40001, 30001, 40101, 49990, 39999, 40000, 49999, 30005};
  const int first = kFirst[data[3] % 8];

  vrx::platform::ManualClock clock;
  auto line = std::make_shared<vrx::platform::FakeLine>(&clock);
  std::vector<std::uint8_t> chunk;
  for (std::size_t i = 4; i < size; ++i) {
    if (data[i] == 0xFD && i + 1 < size) {
      ++i;
      if (data[i] == 0x01) {
        line->Send(chunk);
        line->Silence();
        chunk.clear();
        continue;
      }
    }
    chunk.push_back(data[i]);
  }
  line->Send(chunk);
  vrx::platform::FakeSerialDevice device(line);
  device.Open("/dev/fuzz", {});

  std::vector<std::uint16_t> values(count + kSlack, kCanary);
  for (int i = 0; i < count; ++i) values[i] = static_cast<std::uint16_t>(0x1000 + i);
  const std::vector<std::uint16_t> before = values;
  const std::span<std::uint16_t> callerValues(values.data(), count);

  int rc;
  if (gateway) {
    rc = vrx::link::GatewayTransact(write ? vrx::link::Exchange::Write : vrx::link::Exchange::Read,
                                    &device, station, 2 * count, callerValues, first);
    // Gateway codes: status bytes 1..255, -11 - e for e 0..255, and ours.
    Check(rc >= -11 - 255 && rc <= 255);
    if (rc != 0 || write) {
      // A failed exchange, and every write, leaves the values alone.
      for (int i = 0; i < count; ++i) Check(values[i] == before[i]);
    }
  } else if (write) {
    rc = vrx::link::WriteRegisters(&device, clock, classification, station, 2 * count, callerValues,
                                   first);
    for (int i = 0; i < count; ++i) Check(values[i] == before[i]);
  } else {
    rc = vrx::link::ReadRegisters(&device, clock, classification, station, 2 * count, callerValues,
                                  first);
  }
  if (!gateway) {
    const bool known = rc == vrx::link::kLinkOk || rc == vrx::link::kPortNotOpen ||
                       rc == vrx::link::kRequestNotWritten || rc == vrx::link::kRequestInvalid ||
                       rc == vrx::link::kNoReply || rc == vrx::link::kReplyCrcWrong ||
                       (rc <= vrx::link::kReplyOtherAddress && rc >= -11 - 255);
    Check(known);
  }
  for (std::size_t i = count; i < values.size(); ++i) Check(values[i] == kCanary);
  return 0;
}
