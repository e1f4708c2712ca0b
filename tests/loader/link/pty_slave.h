#pragma once
// Serves a TestSlave on the master side of a real pseudo-terminal, so the
// termios device under test talks to it through the kernel's tty layer. A
// request ends at 20 ms of silence; the reply is written at once.
#include <string>
#include <thread>

#include "tests/loader/link/test_slave.h"

namespace vrx::link::test {

class PtySlave {
 public:
  explicit PtySlave(TestSlave& model);
  ~PtySlave();
  PtySlave(const PtySlave&) = delete;
  PtySlave& operator=(const PtySlave&) = delete;

  // The slave side's device path (/dev/pts/N), what the link opens.
  const std::string& Path() const { return path_; }
  // Our own descriptor of the slave side, kept open so the pty lives while
  // the link closes and reopens it (and to look at its termios).
  int SlaveFd() const { return slave_; }
  // Writes bytes to the link side without a request (unsolicited data).
  void Inject(const Bytes& bytes);
  // Stops serving and closes the master side: the link side hangs up.
  void Hangup();

 private:
  void Serve();
  void Stop();

  TestSlave& model_;
  int master_ = -1;
  int slave_ = -1;
  int stop_[2] = {-1, -1};
  std::string path_;
  std::thread thread_;
};

}  // namespace vrx::link::test
