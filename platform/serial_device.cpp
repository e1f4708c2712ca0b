/*
 * Opens a tty as an exclusive raw serial line and moves bytes through it under millisecond
 * deadlines. Open takes an flock and TIOCEXCL, applies the settings through ApplySerialSettings
 * and flushes the queues, and only then stores the descriptor in fd_; every other operation first
 * checks fd_. Write and ReadBefore loop on a non-blocking descriptor and wait with poll, using
 * MsLeft of one steady-clock deadline. Read calls ReadBefore repeatedly against that deadline,
 * while ReadAvailable calls it once. Failures go through Fail, which records the message and sets
 * gone_ for errors that mean the device vanished; Open clears both.
 */
#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vrx::platform {

namespace {

using Steady = std::chrono::steady_clock;

// Time left until the deadline in whole milliseconds, truncated and clamped at 0 so poll never
// gets a negative (endless) wait; a deadline 2.7 ms away gives 2.
int MsLeft(Steady::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

namespace {
struct Speed {
  int baud;
  speed_t code;
};
// Both lookups share this table; a rate not in it, such as 14400, maps to B0 and
// ApplySerialSettings refuses it.
constexpr Speed kSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};
}  // namespace

speed_t SpeedConstant(int baudRate) {
  for (const Speed& s : kSpeeds)
    if (s.baud == baudRate) return s.code;
  // B0 means hang up, never a line speed, so it serves as the answer for an unknown rate.
  return B0;
}

int BaudRateOfSpeed(speed_t code) {
  for (const Speed& s : kSpeeds)
    if (s.code == code) return s.baud;
  return 0;
}

bool ApplySerialSettings(termios& tio, const SerialSettings& settings) {
  const speed_t speed = SpeedConstant(settings.baudRate);
  if (speed == B0) return false;
  if (settings.dataBits != 7 && settings.dataBits != 8) return false;
  // Modbus RTU needs every byte as it is: no line editing, echo, signals or
  // character translation.
  cfmakeraw(&tio);
  // Clears software flow control and input parity checking, whatever the record read from the
  // device held.
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  // RS-485 adapters have no modem status lines; CRTSCTS would stop output.
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  // CLOCAL stops the driver from waiting on or reacting to carrier detect; CREAD turns the
  // receiver on.
  tio.c_cflag |= CLOCAL | CREAD | (settings.dataBits == 7 ? CS7 : CS8);
  switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: tio.c_cflag |= PARENB; break;
    case Parity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
  }
  // Linux has no 1.5 stop bits; 2 is the nearest it can send (and a receiver
  // set to 1.5 accepts it).
  if (settings.stopBits != StopBits::One) tio.c_cflag |= CSTOPB;
  // With both 0, read returns at once with whatever is queued; all waiting is done by poll against
  // our deadlines.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  return true;
}

std::string OpenErrorText(const std::string& path, int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "cannot open " + path +
             ": permission denied; the user must be a member of the 'dialout' group "
             "(sudo usermod -aG dialout $USER, then log in again)";
    case ENOENT: return "cannot open " + path + ": no such device";
    case EBUSY:
    case EWOULDBLOCK: return "cannot open " + path + ": the port is in use by another program";
    case ENOTTY: return "cannot open " + path + ": not a serial device";
    default: return "cannot open " + path + ": " + std::strerror(err);
  }
}

TermiosSerialDevice::~TermiosSerialDevice() {
  Close();
}

// Builds messages shaped as path, step and errno text; only EIO, ENXIO or ENODEV mark the line
// gone.
void TermiosSerialDevice::Fail(int err, const std::string& what) {
  lastError_ = path_ + ": " + what + ": " + std::strerror(err);
  if (IsLineGoneError(err)) gone_ = true;
}

int TermiosSerialDevice::Open(const std::string& path, const SerialSettings& settings) {
  Close();
  path_ = path;
  lastError_.clear();
  gone_ = false;
  // O_NONBLOCK keeps open from waiting for carrier and makes write and read return EAGAIN instead
  // of blocking.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    lastError_ = OpenErrorText(path, e);
    return e;
  }
  bool exclusive = false;
  // Undoes exclusive mode and closes the descriptor, so a failed Open leaves fd_ at -1 and the
  // port free for others.
  auto fail = [&](int e, const std::string& text) {
    if (exclusive) ioctl(fd, TIOCNXCL);
    ::close(fd);
    lastError_ = text;
    return e;
  };
  if (!isatty(fd)) return fail(ENOTTY, OpenErrorText(path, ENOTTY));
  // LOCK_NB makes a lock held elsewhere fail at once, and that is reported as EBUSY.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(EBUSY, OpenErrorText(path, EBUSY));
  // Refused by some drivers; the flock above already keeps our kind out.
  exclusive = ioctl(fd, TIOCEXCL) == 0;
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    const int e = errno;
    return fail(e, path + ": cannot read the line settings: " + std::strerror(e));
  }
  if (!ApplySerialSettings(tio, settings))
    return fail(EINVAL, path + ": unsupported line settings (" + std::to_string(settings.baudRate) +
                            " bit/s, " + std::to_string(settings.dataBits) + " data bits)");
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    const int e = errno;
    return fail(e, path + ": cannot apply the line settings: " + std::strerror(e));
  }
  // A port starts with empty queues, whatever the line said before we came.
  tcflush(fd, TCIOFLUSH);
  // fd_ is set only after every step succeeded, so IsOpen never reports a half-configured port.
  fd_ = fd;
  return 0;
}

long TermiosSerialDevice::Write(const std::uint8_t* data, std::size_t size, int timeoutMs) {
  if (fd_ < 0) {
    lastError_ = "port not open";
    return -1;
  }
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // An interrupted write is retried at once without touching the deadline.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      Fail(errno, "write failed");
      return done > 0 ? static_cast<long>(done) : -1;
    }
    // EAGAIN or a zero-byte write: the output queue is full, so wait until it drains or the
    // deadline passes.
    pollfd p{fd_, POLLOUT, 0};
    const int left = MsLeft(deadline);
    // With timeoutMs 0 and a full queue this returns at once with the bytes written so far,
    // possibly 0.
    if (left == 0) break;
    const int r = poll(&p, 1, left);
    if (r < 0 && errno != EINTR) {
      Fail(errno, "poll failed");
      return done > 0 ? static_cast<long>(done) : -1;
    }
    // An error or hang-up with no room to write means the device is gone; EIO makes Fail set
    // gone_.
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
      Fail(EIO, "the line went away");
      return done > 0 ? static_cast<long>(done) : -1;
    }
  }
  return static_cast<long>(done);
}

// The first Read waits up to timeoutMs for one byte, and the second takes only what is already
// queued. With size 10 and 4 bytes waiting, this gives 1 + 3 = 4. A failure in the second Read
// still returns 1.
long SerialDevice::ReadAvailable(std::uint8_t* data, std::size_t size, int timeoutMs) {
  if (size == 0) return 0;
  const long first = Read(data, 1, timeoutMs);
  if (first <= 0) return first;
  const long rest = Read(data + 1, size - 1, 0);
  return rest > 0 ? 1 + rest : 1;
}

long TermiosSerialDevice::Read(std::uint8_t* data, std::size_t size, int timeoutMs) {
  if (fd_ < 0) {
    lastError_ = "port not open";
    return -1;
  }
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < size) {
    const long n = ReadBefore(data + done, size - done, deadline);
    // Bytes already read are returned as a count; LastError and LineGone still describe the
    // failure.
    if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
    if (n == 0) break;  // the time is up
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long TermiosSerialDevice::ReadAvailable(std::uint8_t* data, std::size_t size, int timeoutMs) {
  if (fd_ < 0) {
    lastError_ = "port not open";
    return -1;
  }
  if (size == 0) return 0;
  // A single ReadBefore call makes one poll and one read, so a reply that has arrived whole comes
  // back in one step.
  return ReadBefore(data, size, Steady::now() + std::chrono::milliseconds(timeoutMs));
}

long TermiosSerialDevice::ReadBefore(std::uint8_t* data, std::size_t size,
                                     std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    // The wait is recomputed on each pass, so retries after EINTR or EAGAIN never extend past the
    // deadline.
    const int r = poll(&p, 1, MsLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      Fail(errno, "poll failed");
      return -1;
    }
    if (r == 0) return 0;
    // The descriptor never blocks: this takes what the driver holds.
    const ssize_t n = ::read(fd_, data, size);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Ready, yet nothing to read (a tty reads 0 after a hang-up) or an
    // error such as EIO: the line is gone.
    Fail(n == 0 ? EIO : errno, "the line went away");
    return -1;
  }
}

int TermiosSerialDevice::SetDtr(bool on) {
  if (fd_ < 0) return EBADF;
  int bits = TIOCM_DTR;
  // TIOCMBIS sets and TIOCMBIC clears the modem bits given in the mask, here DTR only.
  if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
    const int e = errno;
    Fail(e, on ? "cannot raise DTR" : "cannot drop DTR");
    return e;
  }
  return 0;
}

void TermiosSerialDevice::Close() {
  // Returns at once when nothing is open, so the destructor and Open can call it unconditionally;
  // lastError_ and gone_ are kept.
  if (fd_ < 0) return;
  // TIOCEXCL stays on the tty while any other descriptor (a simulator's)
  // keeps it open; give it back with the port.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also releases the flock
  fd_ = -1;
}

}  // namespace vrx::platform
