#pragma once
// The serial line as the link sees it: open a tty with line settings, write,
// read with a time limit, raise or drop DTR, close. TermiosSerialDevice is the
// real one (any tty: ttyS*, ttyUSB*, ttyACM*, /dev/serial/by-id/*, a pty);
// FakeSerialDevice (fake_serial_device.h) is the in-memory one for tests.
//
// Opening is exclusive: TIOCEXCL keeps other opens out (except root's) and an
// flock() on the device keeps out every program that asks for the lock as we
// do, root included.
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_port_list.h"

namespace vrx::platform {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OnePointFive, Two };

struct SerialSettings {
  int baudRate = 19200;  // bit/s
  Parity parity = Parity::None;
  int dataBits = 8;  // 7 or 8
  StopBits stopBits = StopBits::One;
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the device exclusively and applies the settings. Returns 0 or an
  // errno value; LastError() then says why, naming the device.
  virtual int Open(const std::string& path, const SerialSettings& settings) = 0;
  virtual bool IsOpen() const = 0;
  // Writes the bytes, giving up after timeoutMs. Returns the number of bytes
  // written (a short count on time-out), or -1 when the device failed before
  // any byte went out.
  virtual long Write(const std::uint8_t* data, std::size_t size, int timeoutMs) = 0;
  // Collects up to size bytes, returning when size bytes arrived or timeoutMs
  // passed (timeoutMs 0: only what is already waiting). Returns the count,
  // 0 when nothing came, or -1 when the device failed (an unplugged adapter
  // or a hung-up pty: EIO) before any byte arrived.
  virtual long Read(std::uint8_t* data, std::size_t size, int timeoutMs) = 0;
  // Waits up to timeoutMs for a first byte, then takes what has arrived by
  // then, up to size, without waiting for more. Same results as Read. A
  // reply that is there whole costs one wait and one read, however long.
  // (The default does it with two Reads; the devices do it in one.)
  virtual long ReadAvailable(std::uint8_t* data, std::size_t size, int timeoutMs);
  // Raises or drops DTR. Returns 0 or an errno value; a device without
  // control lines (a pty) answers ENOTTY or EINVAL and stays usable.
  virtual int SetDtr(bool on) = 0;
  virtual void Close() = 0;
  // Why the last operation failed, readable, naming the device.
  virtual std::string LastError() const = 0;
  // true once a read or write found the device gone (an unplugged adapter,
  // a hung-up pty): nothing more will pass until it is opened again. A
  // time-out never sets it. Open clears it.
  virtual bool LineGone() const { return false; }
};

class TermiosSerialDevice final : public SerialDevice {
 public:
  TermiosSerialDevice() = default;
  ~TermiosSerialDevice() override;
  TermiosSerialDevice(const TermiosSerialDevice&) = delete;
  TermiosSerialDevice& operator=(const TermiosSerialDevice&) = delete;

  int Open(const std::string& path, const SerialSettings& settings) override;
  bool IsOpen() const override { return fd_ >= 0; }
  long Write(const std::uint8_t* data, std::size_t size, int timeoutMs) override;
  long Read(std::uint8_t* data, std::size_t size, int timeoutMs) override;
  long ReadAvailable(std::uint8_t* data, std::size_t size, int timeoutMs) override;
  int SetDtr(bool on) override;
  void Close() override;
  std::string LastError() const override { return lastError_; }
  bool LineGone() const override { return gone_; }

  int Fd() const { return fd_; }

 private:
  void Fail(int err, const std::string& what);
  // One wait for the line to become readable (until the deadline), then one
  // read of what is there, up to size. Returns the count, 0 at the deadline,
  // -1 on failure.
  long ReadBefore(std::uint8_t* data, std::size_t size,
                  std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string path_;
  std::string lastError_;
  bool gone_ = false;
};

// Whether a read or write error means the device is gone (an unplugged
// adapter, a hung-up pty) rather than a passing fault.
inline bool IsLineGoneError(int err) {
  return err == EIO || err == ENXIO || err == ENODEV;
}

// The termios speed constant of a rate, or B0 when the rate has none; and
// back, 0 for a constant of no rate we use.
speed_t SpeedConstant(int baudRate);
int BaudRateOfSpeed(speed_t code);

// Puts the line settings into a termios record taken from the device: raw
// bytes, receiver on, modem status lines ignored, no flow control, reads
// that never block (the time limits are ours). Returns false when the rate
// or the data bits cannot be set.
bool ApplySerialSettings(termios& tio, const SerialSettings& settings);

// The readable reason of an open failure (permission errors name the
// dialout group).
std::string OpenErrorText(const std::string& path, int err);

}  // namespace vrx::platform
