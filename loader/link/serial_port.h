#pragma once
// The one serial port of the program: opening it from the line settings
// (COM number, baud, parity, data and stop bits), closing it, and the byte
// reader the Modbus layer collects replies with. Knows nothing of frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_device.h"

namespace vrx::link {

class Link;

// Fixed port time-outs, milliseconds. A read of n bytes waits at most
// n * 10 + 200 ms in all, so a one-byte read returns after 210 ms at most,
// with or without a byte: the unit of waiting of the whole link. The
// interval time-out is longer than any total the link uses (reads of at most
// a few hundred bytes), so it never ends a read first.
inline constexpr int kReadIntervalTimeoutMs = 2000;
inline constexpr int kReadTotalPerByteMs = 10;
inline constexpr int kReadTotalConstantMs = 200;
inline constexpr int kWriteTotalPerByteMs = 10;
inline constexpr int kWriteTotalConstantMs = 200;

constexpr int ReadTimeoutMs(std::size_t bytes) {
  return static_cast<int>(bytes) * kReadTotalPerByteMs + kReadTotalConstantMs;
}
constexpr int WriteTimeoutMs(std::size_t bytes) {
  return static_cast<int>(bytes) * kWriteTotalPerByteMs + kWriteTotalConstantMs;
}

// The line-setting tables. A baud index outside 0..9 gives 9600 bit/s;
// parity 0 none, 1 odd, 2 even, 3 mark, 4 space, anything else none at all
// (the port refuses it); data bits index 0 gives 7, any other 8; stop bits
// index 1 gives 1.5, 2 gives 2, any other 1.
int BaudRateOf(int baudIndex);
std::optional<platform::Parity> ParityOf(int parityIndex);
int DataBitsOf(int dataBitsIndex);
platform::StopBits StopBitsOf(int stopBitsIndex);

// Where the device of a COM number comes from.
enum class PortSource {
  None,        // a COM number outside 1..9 without --port
  PortOption,  // --port PATH, for this run
  Setting,     // the setting "Com_device_<n>" of section "VRX_Support"
  Listed,      // the n-th port that the system lists
  Fallback,    // /dev/ttyS<n-1>, when the system lists fewer ports
};

struct ComPortDevice {
  std::string path;  // what OpenPort opens; empty for PortSource::None
  PortSource source = PortSource::None;
  // The listed port the path leads to (its description and by-id name);
  // listed is false when it leads to none, e.g. a pty, or a port the
  // system does not have.
  bool listed = false;
  platform::SerialPortInfo port;
};

// The device of COM number comNo: --port (link.portOverride) for this run;
// else the setting "Com_device_<n>"; else the n-th of ports (as
// DescribeSerialPorts lists them); else /dev/ttyS<n-1>. A COM number outside
// 1..9 has no device unless --port names one. The one mapping of COM
// numbers to devices: the port opening and the settings dialog both use it,
// so the dialog shows the device that opens.
ComPortDevice ComPortDeviceOf(const Link& link, int comNo,
                              const std::vector<platform::SerialPortInfo>& ports);

// The path of ComPortDeviceOf over the ports of this machine.
std::string PortDevicePath(const Link& link, int comNo, const platform::SerialPortScan& scan = {});

// OpenPort: opens the device of port index (comNo - 1) exclusively with the
// line settings and raises DTR (a device without DTR is kept all the same).
// Returns null when the port cannot be opened; link.portError says why.
std::unique_ptr<platform::SerialDevice> OpenPort(Link& link, int portIndex, int baudIndex,
                                                 int parityIndex, int dataBitsIndex,
                                                 int stopBitsIndex);

// ClosePort: drops DTR, closes PortHandle and leaves it null.
void ClosePort(Link& link);

// ReadBytes: collects up to count bytes; a position that gets no byte in
// `tries` reads of ReadTimeoutMs(1) each (1 ms apart) ends the reply.
// Each read takes every byte that has arrived, up to what is still wanted,
// so a reply that is there whole costs one read, not one per byte. Returns
// the number of bytes stored. Never fails: a short count is the time-out.
std::size_t ReadBytes(platform::SerialDevice* handle, std::uint8_t* buffer, std::size_t count,
                      int tries, platform::Clock& clock);
// ReadPiece: one position of ReadBytes: waits (as above) for the next byte
// and takes it with the bytes behind it, up to count. Returns how many; 0
// when the position got no byte.
std::size_t ReadPiece(platform::SerialDevice* handle, std::uint8_t* buffer, std::size_t count,
                      int tries, platform::Clock& clock);

// DiscardWaiting: drops whatever bytes are waiting, without waiting for
// more. Called before every request, so that a reply that came after its
// time-out, or the tail of an over-long one, is never read as the answer
// to the next request.
void DiscardWaiting(platform::SerialDevice* handle);

}  // namespace vrx::link
