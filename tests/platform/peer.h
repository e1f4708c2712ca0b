#pragma once
// The test's side of platform_peer: a second real process that takes one
// command a line and answers one line.
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::test {

class Peer {
 public:
  Peer() : child_(TestBinary("platform_peer"), {}) {}

  // Sends a command and returns its answer.
  std::string Ask(const std::string& command) {
    child_.WriteLine(command);
    return child_.ReadLine();
  }
  // The next line the peer prints by itself (a window request).
  std::string Next() { return child_.ReadLine(); }
  // SIGKILL: the peer gets no chance to tidy up.
  void KillHard() { child_.Kill(9); }
  int Exit() {
    child_.WriteLine("exit");
    return child_.Wait();
  }
  int Pid() const { return child_.Pid(); }

 private:
  ChildProcess child_;
};

}  // namespace vrx::test
