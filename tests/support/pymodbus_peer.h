#pragma once
// A Modbus slave that is not ours: python3-pymodbus serving one end of a
// socat pty pair (tests/support/pymodbus_slave.py: station 5, holding
// registers 40001.. hold 1000 + n, input registers 30001.. 2000 + n, 19200
// bit/s). The code under test opens the other end.
#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace vrx::test {

class PymodbusPeer {
 public:
  // Starts socat and the slave with their ptys in folder; waits until the
  // slave says it is ready. Check Missing() first, then Ready().
  explicit PymodbusPeer(const std::string& folder);
  // Why the peer cannot run here (socat or pymodbus's server missing), or
  // empty: a reason to skip, not a failure.
  const std::string& Missing() const { return missing_; }
  bool Ready() const { return ready_; }
  // The end to open.
  const std::string& Path() const { return ours_; }

 private:
  std::string missing_;
  std::string ours_;
  bool ready_ = false;
  std::unique_ptr<ChildProcess> socat_;
  std::unique_ptr<ChildProcess> slave_;
};

}  // namespace vrx::test
