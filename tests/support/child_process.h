#pragma once
// A second real process for the tests of what crosses process borders: it
// is started with pipes on its stdin and stdout and killed when the object goes.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vrx::test {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads one line (without its LF) from the child's stdout. Gives up after
  // timeoutMs and returns "<timeout>", or "<eof>" when the child closed it.
  // The bound only keeps a broken test from hanging.
  std::string ReadLine(int timeoutMs = 10000);
  void WriteLine(const std::string& line);
  void CloseStdin();
  // Sends a signal and waits for the child to end; returns its wait status.
  int Kill(int signal);
  // Waits for the child to end (bounded); returns the exit code or -1.
  int Wait(int timeoutMs = 10000);
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace vrx::test
