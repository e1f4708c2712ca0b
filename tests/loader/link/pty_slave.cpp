#include "tests/loader/link/pty_slave.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace vrx::link::test {

PtySlave::PtySlave(TestSlave& model) : model_(model) {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  path_ = name;
  // Bytes must pass the slave side untouched before the link sets it up.
  termios tio{};
  tcgetattr(slave_, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave_, TCSANOW, &tio);
  if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  thread_ = std::thread([this] { Serve(); });
}

PtySlave::~PtySlave() {
  Stop();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  close(stop_[0]);
  close(stop_[1]);
}

void PtySlave::Stop() {
  if (!thread_.joinable()) return;
  const char c = 'x';
  [[maybe_unused]] auto n = write(stop_[1], &c, 1);
  thread_.join();
}

void PtySlave::Hangup() {
  Stop();
  close(master_);
  close(slave_);
  master_ = slave_ = -1;
}

void PtySlave::Inject(const Bytes& bytes) {
  [[maybe_unused]] auto n = write(master_, bytes.data(), bytes.size());
}

void PtySlave::Serve() {
  Bytes frame;
  for (;;) {
    pollfd p[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // While a request is coming in, 20 ms of silence ends it.
    const int r = poll(p, 2, frame.empty() ? -1 : 20);
    if (r < 0) continue;
    if (p[1].revents) return;
    if (r == 0) {
      if (auto reply = model_.Answer(frame)) {
        [[maybe_unused]] auto n = write(master_, reply->data(), reply->size());
      }
      frame.clear();
      continue;
    }
    if (p[0].revents & POLLIN) {
      std::uint8_t buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) frame.insert(frame.end(), buf, buf + n);
    } else if (p[0].revents & (POLLHUP | POLLERR)) {
      // No slave side open at the moment (cannot happen while we hold one).
      poll(p + 1, 1, 5);
    }
  }
}

}  // namespace vrx::link::test
