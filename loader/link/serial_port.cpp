/*
 * Turns the stored line-setting indices into port settings, finds the device of a COM number,
 * opens and closes the link's port, and reads reply bytes from it. OpenPort goes from
 * PortDevicePath through ComPortDeviceOf to the setting tables and then to the device's Open. Each
 * failure leaves a reason in link.portError and returns null. ReadBytes repeats ReadPiece until a
 * position gets nothing, and DiscardWaiting empties the input without waiting.
 */
#include "loader/link/serial_port.h"

#include <cerrno>

#include "loader/link/link.h"

namespace vrx::link {

int BaudRateOf(int baudIndex) {
  static constexpr int kRates[] = {2400,  4800,   9600,   19200,  38400,
                                   57600, 115200, 230400, 460800, 921600};
  // Both -1 (nothing selected in the dialog) and 10 give 9600 here rather than an error.
  if (baudIndex < 0 || baudIndex > 9) return 9600;
  return kRates[baudIndex];
}

// Only this table can refuse a setting: index 5 gives nullopt, and OpenPort then reports the
// parity as unsupported.
std::optional<platform::Parity> ParityOf(int parityIndex) {
  switch (parityIndex) {
    case 0: return platform::Parity::None;
    case 1: return platform::Parity::Odd;
    case 2: return platform::Parity::Even;
    // Stored values beyond the dialog's three are platform parity codes.
    case 3: return platform::Parity::Mark;
    case 4: return platform::Parity::Space;
    default: return std::nullopt;
  }
}

int DataBitsOf(int dataBitsIndex) {
  // Any index but 0 gives 8, including -1 from an empty selection.
  return dataBitsIndex == 0 ? 7 : 8;
}

platform::StopBits StopBitsOf(int stopBitsIndex) {
  switch (stopBitsIndex) {
    case 1: return platform::StopBits::OnePointFive;
    case 2: return platform::StopBits::Two;
    default: return platform::StopBits::One;
  }
}

// The branches are tried in order, so --port beats the setting, and the setting beats the listed
// ports. For example, COM3 with no override, no setting and two listed ports gives /dev/ttyS2 with
// source Fallback.
ComPortDevice ComPortDeviceOf(const Link& link, int comNo,
                              const std::vector<platform::SerialPortInfo>& ports) {
  ComPortDevice d;
  if (!link.portOverride.empty()) {
    d.path = link.portOverride;
    d.source = PortSource::PortOption;
  } else if (comNo < 1 || comNo > 9) {
    // The path stays empty and the source None, which OpenPort turns into "no such port".
    return d;  // the port name is "COM" and one digit
  } else if (std::string configured = link.Settings().comDevice[comNo]; !configured.empty()) {
    d.path = configured;
    d.source = PortSource::Setting;
  } else if (static_cast<std::size_t>(comNo) <= ports.size()) {
    // This branch returns at once because it already knows its listed port, so it skips the search
    // below.
    d.path = ports[comNo - 1].path;
    d.source = PortSource::Listed;
    d.listed = true;
    d.port = ports[comNo - 1];
    return d;
  } else {
    d.path = "/dev/ttyS" + std::to_string(comNo - 1);
    d.source = PortSource::Fallback;
  }
  // A path named by --port, a setting or the fallback is matched against the listed ports with
  // SamePort, so a different name for a listed device still finds its entry.
  for (const auto& port : ports) {
    if (platform::SamePort(d.path, port)) {
      d.listed = true;
      d.port = port;
      break;
    }
  }
  return d;
}

std::string PortDevicePath(const Link& link, int comNo, const platform::SerialPortScan& scan) {
  return ComPortDeviceOf(link, comNo, platform::DescribeSerialPorts(scan)).path;
}

std::unique_ptr<platform::SerialDevice> OpenPort(Link& link, int portIndex, int baudIndex,
                                                 int parityIndex, int dataBitsIndex,
                                                 int stopBitsIndex) {
  // Cleared first, so an error from an earlier open is never left standing after a successful one.
  link.portError.clear();
  // portIndex counts from 0 while COM numbers count from 1, so index 0 opens COM1.
  const std::string path = PortDevicePath(link, portIndex + 1, link.portScan);
  if (path.empty()) {
    link.portError = "COM" + std::to_string(portIndex + 1) + ": no such port";
    return nullptr;
  }
  const auto parity = ParityOf(parityIndex);
  if (!parity) {
    link.portError = path + ": parity setting " + std::to_string(parityIndex) + " is not supported";
    return nullptr;
  }
  platform::SerialSettings settings;
  settings.baudRate = BaudRateOf(baudIndex);
  settings.parity = *parity;
  settings.dataBits = DataBitsOf(dataBitsIndex);
  settings.stopBits = StopBitsOf(stopBitsIndex);

  // A factory on the link, when set, supplies the device; otherwise a termios device is made.
  std::unique_ptr<platform::SerialDevice> device =
      link.makeDevice ? link.makeDevice() : std::make_unique<platform::TermiosSerialDevice>();
  if (!device) {
    link.portError = path + ": no device";
    return nullptr;
  }
  if (device->Open(path, settings) != 0) {
    link.portError = device->LastError();
    return nullptr;
  }
  // A pty or an adapter without the line cannot raise DTR; it still works.
  device->SetDtr(true);
  return device;
}

void ClosePort(Link& link) {
  auto& handle = link.portHandle;
  if (!handle) return;
  // DTR is dropped before the close; the reset leaves portHandle null, so a second ClosePort
  // returns at once.
  handle->SetDtr(false);
  handle->Close();
  handle.reset();
}

std::size_t ReadPiece(platform::SerialDevice* handle, std::uint8_t* buffer, std::size_t count,
                      int tries, platform::Clock& clock) {
  // The caller gets 0 here, the same answer as silence, so ReadBytes just stops.
  if (count == 0 || handle == nullptr) return 0;
  for (int t = 0; t < tries; ++t) {
    // The 1 ms pause comes only between tries. With 3 tries, a silent position costs at most 3 ×
    // 210 + 2 ms.
    if (t > 0) clock.SleepMs(1);
    // The wait is that of a one-byte read: what ends a reply is a gap
    // before its next byte, however many bytes are still wanted.
    const long n = handle->ReadAvailable(buffer, count, ReadTimeoutMs(1));
    if (n > 0) return static_cast<std::size_t>(n);
  }
  return 0;
}

std::size_t ReadBytes(platform::SerialDevice* handle, std::uint8_t* buffer, std::size_t count,
                      int tries, platform::Clock& clock) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t n = ReadPiece(handle, buffer + done, count - done, tries, clock);
    // A silent position ends the collection, even when fewer than count bytes have arrived.
    if (n == 0) break;
    done += n;
  }
  return done;
}

void DiscardWaiting(platform::SerialDevice* handle) {
  if (handle == nullptr) return;
  std::uint8_t scratch[64];
  // Each read has a zero wait, so it never blocks. The 64-read cap bounds the loop at 4096 bytes,
  // even if bytes keep arriving.
  for (int i = 0; i < 64 && handle->Read(scratch, sizeof scratch, 0) > 0; ++i) {
  }
}

}  // namespace vrx::link
