/*
 * Makes the pseudo-terminal the simulator serves: Open creates the pair, keeps both ends, sets the
 * slave side raw at the given speed and makes the master side non-blocking. Link can then put a
 * symlink to the slave path, and Close removes that link only if it still points at this slave,
 * then closes both ends. Close also runs from the destructor; after it the descriptors are -1 and
 * the link name is cleared, so another call does nothing more. MasterBaud and Unread both look at
 * the kept slave descriptor.
 */
#include "sim/pty_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/serial_device.h"

namespace vrx::sim {

namespace {

// errno is read here, so this must be called directly after the failing call.
std::string Why(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PtyLine::~PtyLine() {
  Close();
}

bool PtyLine::Open(int baud, std::string& error) {
  // O_NOCTTY keeps the pty from becoming the process's controlling terminal.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    error = Why("posix_openpt");
    return false;
  }
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = Why("grantpt/unlockpt");
    // Each failure after the first open closes what is already open, so nothing stays behind.
    Close();
    return false;
  }
  char name[128] = {};
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = Why("ptsname");
    Close();
    return false;
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    error = Why(("open " + slavePath_).c_str());
    Close();
    return false;
  }
  // Raw from the start: a master that has not set its port up yet must not
  // get our replies echoed back as requests.
  termios tio{};
  if (tcgetattr(slave_, &tio) != 0) {
    error = Why("tcgetattr");
    Close();
    return false;
  }
  cfmakeraw(&tio);
  // A baud that SpeedConstant maps to B0, such as 0, falls back to 19200.
  const speed_t speed =
      platform::SpeedConstant(baud) != B0 ? platform::SpeedConstant(baud) : B19200;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(slave_, TCSANOW, &tio) != 0) {
    error = Why("tcsetattr");
    Close();
    return false;
  }
  const int flags = fcntl(master_, F_GETFL);
  // With a non-blocking master, the main loop's reads and writes return EAGAIN instead of waiting.
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

bool PtyLine::Link(const std::string& linkPath, std::string& error) {
  struct stat st {};
  // lstat looks at the link itself, so a dangling symlink is found and replaced, while a regular
  // file at that path is refused.
  if (lstat(linkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = linkPath + " exists and is not a symlink; left alone";
      return false;
    }
    ::unlink(linkPath.c_str());
  }
  if (symlink(slavePath_.c_str(), linkPath.c_str()) != 0) {
    error = Why(("symlink " + linkPath).c_str());
    return false;
  }
  linkPath_ = linkPath;
  return true;
}

void PtyLine::Close() {
  if (!linkPath_.empty()) {
    // Only our own link goes; another simulator may have taken the name.
    char target[256] = {};
    // readlink adds no terminator, so the target is compared using the count it returns; one byte
    // is kept free in the buffer.
    const ssize_t n = readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (n > 0 && slavePath_ == std::string(target, static_cast<std::size_t>(n)))
      ::unlink(linkPath_.c_str());
    linkPath_.clear();
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = master_ = -1;
}

int PtyLine::MasterBaud() const {
  termios tio{};
  // The master sets its speed through the slave device, so the slave's termios shows it.
  if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) return 0;
  return platform::BaudRateOfSpeed(cfgetospeed(&tio));
}

std::size_t PtyLine::Unread() const {
  int n = 0;
  // FIONREAD on the slave counts bytes in its input queue, that is, bytes written on the master
  // that nobody has read yet.
  if (slave_ < 0 || ioctl(slave_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<std::size_t>(n);
}

}  // namespace vrx::sim
