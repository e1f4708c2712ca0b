#pragma once
// The real vrx-sim as a child process, and a raw termios master on the
// terminal it prints.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/request_handler.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::sim::test {

// Bounds that only keep a broken simulator from hanging a test.
inline constexpr int kBoundMs = 5000;

struct SimProcess {
  SimProcess(const std::string& lineText, const std::vector<std::string>& options) {
    vrx::test::WriteFileBytes(dir / "line.txt", lineText);
    std::vector<std::string> args = options;
    args.push_back(dir / "line.txt");
    child = std::make_unique<vrx::test::ChildProcess>(vrx::test::ProductBinary("vrx-sim"), args);
    path = child->ReadLine(kBoundMs);
  }
  vrx::test::TempDir dir;
  std::unique_ptr<vrx::test::ChildProcess> child;
  std::string path;  // the terminal, from the first line of stdout
};

class RawPort {
 public:
  explicit RawPort(const std::string& path, speed_t speed = B19200) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd_, TCSANOW, &tio);
  }
  ~RawPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  int Fd() const { return fd_; }
  bool Send(const Bytes& frame) {
    return ::write(fd_, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
  }
  // Reads until n bytes arrived (or the bound passed, or the line closed).
  Bytes Receive(std::size_t n) {
    Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (out.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      std::uint8_t buf[512];
      const ssize_t got = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
      if (got <= 0) break;
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }
  Bytes Transact(const Bytes& request, std::size_t replySize) {
    if (!Send(request)) return {};
    return Receive(replySize);
  }

 private:
  int fd_ = -1;
};

}  // namespace vrx::sim::test
