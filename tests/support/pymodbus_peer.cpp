/*
 * Starts a Modbus slave that is not ours for tests. socat links two ptys: folder/link for the code
 * under test and folder/slave for a pymodbus script. A missing tool leaves its reason in missing_,
 * and any later failure leaves ready_ false.
 */
#include "tests/support/pymodbus_peer.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vrx::test {

namespace {

// python3-pymodbus is a Debian package: it belongs to the system's python.
constexpr const char* kPython = "/usr/bin/python3";

std::string FindSocat() {
  for (const char* p : {"/usr/bin/socat", "/bin/socat", "/usr/local/bin/socat"})
    if (access(p, X_OK) == 0) return p;
  return {};
}

bool PymodbusServerImports() {
  if (access(kPython, X_OK) != 0) return false;
  const std::string cmd = std::string(kPython) + " -c 'import pymodbus.server' >/dev/null 2>&1";
  // The import is tried in a shell with all output discarded, and exit status 0 means it
  // succeeded.
  return std::system(cmd.c_str()) == 0;
}

// Waits (bounded) for socat to make a pty's link.
bool WaitForPath(const std::string& path) {
  // At most 500 tries of 20 ms each, about ten seconds.
  for (int i = 0; i < 500; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

PymodbusPeer::PymodbusPeer(const std::string& folder) {
  const std::string socat = FindSocat();
  if (socat.empty()) {
    missing_ = "socat is not installed (apt-get install socat)";
    return;
  }
  if (!PymodbusServerImports()) {
    missing_ =
        "pymodbus.server cannot be imported (apt-get install python3-pymodbus "
        "python3-serial-asyncio)";
    return;
  }
  ours_ = folder + "/link";
  const std::string theirs = folder + "/slave";
  socat_ = std::make_unique<ChildProcess>(
      socat,
      std::vector<std::string>{"pty,raw,echo=0,link=" + ours_, "pty,raw,echo=0,link=" + theirs});
  // Returning early leaves ready_ false, and socat_ runs until the peer is destroyed.
  if (!WaitForPath(ours_) || !WaitForPath(theirs)) return;
  // slave_ is declared after socat_, so it is destroyed first.
  slave_ = std::make_unique<ChildProcess>(
      kPython,
      std::vector<std::string>{std::string(VRX_TEST_SUPPORT_DIR) + "/pymodbus_slave.py", theirs});
  // The slave is ready only if its first line, within 30 s, is exactly "ready".
  ready_ = slave_->ReadLine(30000) == "ready";
}

}  // namespace vrx::test
