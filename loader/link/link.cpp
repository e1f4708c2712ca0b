/*
 * Serialises every register exchange of the process behind "COM_HANDLE", or behind an in-process
 * recursive mutex when that named lock cannot be opened. It opens the port on demand and sends
 * each attempt either to gateway framing or to Modbus RTU, as the command mode says. LinkRead and
 * LinkWrite share RunLinkCall, which takes the guard, then uses portHandle, retries, closes a port
 * it opened itself and records the outcome as a transfer error.
 */
#include "loader/link/link.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/link/gateway.h"
#include "loader/link/modbus_rtu.h"
#include "loader/link/serial_port.h"
#include "platform/runtime_dir.h"

namespace vrx::link {

int OpenComHandle(Link& link) {
  std::lock_guard lk(link.comHandleOpenMutex);
  // The mutex makes racing threads open the named lock only once; a handle already opened
  // elsewhere is kept as it is.
  if (link.comHandle.IsOpen()) return 0;
  std::string dir = link.Surroundings().paths.runtimeDir;
  // With no runtime folder in the settings, EnsureRuntimeDir supplies one; its errno value is
  // returned unchanged, and the guard then falls back to fallbackLock.
  if (dir.empty()) {
    auto found = platform::EnsureRuntimeDir();
    if (found.error) return found.error;
    dir = found.path;
  }
  return link.comHandle.Open(dir, kComHandleName);
}

ComHandleGuard::ComHandleGuard(Link& link) : link_(link) {
  // named_ remembers which lock was taken, so the destructor releases that same one even if
  // comHandle was opened by another thread in between.
  named_ = OpenComHandle(link_) == 0;
  if (named_)
    link_.comHandle.Lock();
  else
    link_.fallbackLock.lock();
}

ComHandleGuard::~ComHandleGuard() {
  if (named_)
    link_.comHandle.Unlock();
  else
    link_.fallbackLock.unlock();
}

int OpenLinkPort(Link& link) {
  if (link.portHandle) return 0;
  const core::ComSettings s = link.Settings();
  // The settings count COM numbers from 1 and OpenPort gets comNo - 1, so COM 3 becomes index 2.
  link.portHandle =
      OpenPort(link, s.comNo - 1, s.baudIndex, s.parityIndex, s.dataBitsIndex, s.stopBitsIndex);
  if (link.portHandle) return 0;
  // Without a user port the failure is silent, but -1 is still returned.
  if (platform::UserPort* port = link.Surroundings().port) {
    std::string text = link.Surroundings().texts.GetText(text_id::kPortOpenFailed);
    if (!link.portError.empty()) text += "\n" + link.portError;
    port->Message(text, platform::Buttons::Ok, platform::Icon::None);
  }
  return kPortOpenFailed;
}

void RecordLinkResult(Link& link, int code) {
  const TransferState state = link.words.transferState.load();
  // Success, or any code while idle or checking, leaves the transfer error untouched.
  if (code == kLinkOk || (state != TransferState::Uploading && state != TransferState::Downloading))
    return;
  if (code == kIllegalDataAddress || code == kIllegalDataValue) return;
  link.words.transferError.runningError = code;
  link.words.transferError.lastError = code;
}

void LogFailedAttempt(Link& link, int status, int reg) {
  if (link.Surroundings().settings.debugMode == 0) return;
  const std::string path = link.Surroundings().paths.DataDir() + "/TIMELOG.txt";
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "add=%d (sts=%d)\r\n", reg, status);
  // One write per line, so lines of two programs never interleave.
  if (n > 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<std::size_t>(n));
  }
  ::close(fd);
}

namespace {

// Exception replies 1..3: illegal function, data address, data value.
bool IsDefiniteRefusal(int result) {
  // These are -12, -13 and -14.
  return result == ExceptionResult(1) || result == ExceptionResult(2) ||
         result == ExceptionResult(3);
}

// The body shared by LinkRead and LinkWrite; transact runs one attempt on
// the port given.
template <typename Transact>
int RunLinkCall(Link& link, int firstRegister, Transact transact) {
  // The guard covers the retries and the closing of the port too, so no other thread can use or
  // close the port mid-call.
  ComHandleGuard guard(link);
  bool openedHere = false;
  // Offline, a missing port is not opened: transact then gets a null handle.
  if (link.onlineFlag == 1 && !link.portHandle) {
    const int rc = OpenLinkPort(link);
    if (rc != kLinkOk) {
      RecordLinkResult(link, rc);
      return rc;
    }
    openedHere = true;
  }
  int result = kLinkOk;
  // With two attempts, a damaged reply (21) followed by success returns 0 and writes one log line;
  // two failures return the second code.
  for (int attempt = 0; attempt < kLinkAttempts; ++attempt) {
    result = transact(link.portHandle.get());
    if (result == kLinkOk) break;
    LogFailedAttempt(link, result, firstRegister);
    // The module understood the request and refused it: asking again gets
    // the same answer, and a retry lost on the line would turn the refusal
    // into a line error.
    if (IsDefiniteRefusal(result)) break;
  }
  // Only a port this call opened is closed, so a long operation that opened its own port keeps it.
  if (openedHere) ClosePort(link);
  // The result is recorded once, after the retries, so a failure followed by a successful retry
  // leaves no transfer error.
  RecordLinkResult(link, result);
  return result;
}

}  // namespace

int LinkRead(Link& link, int station, int byteCount, std::span<std::uint16_t> values,
             int firstRegister) {
  const auto& env = link.Surroundings();
  return RunLinkCall(link, firstRegister, [&](platform::SerialDevice* handle) {
    // The command mode is read under settingsMutex at each attempt, so a change made between
    // attempts applies to the next one.
    if (link.CommandMode() != 0)
      return GatewayTransact(Exchange::Read, handle, station, byteCount, values, firstRegister);
    return ReadRegisters(handle, *env.clock, env.classification, station, byteCount, values,
                         firstRegister);
  });
}

int LinkWrite(Link& link, int station, int byteCount, std::span<const std::uint16_t> values,
              int firstRegister) {
  const auto& env = link.Surroundings();
  return RunLinkCall(link, firstRegister, [&](platform::SerialDevice* handle) {
    if (link.CommandMode() != 0) {
      // The gateway reads the values it sends from a buffer of its own.
      std::array<std::uint16_t, kMaxWriteRegisters> copy{};
      // count is the registers asked for, capped by the values given: byteCount 10 with 8 values
      // copies 5, and byteCount 0 or less copies none.
      const std::size_t count =
          byteCount > 0
              ? std::min<std::size_t>(static_cast<std::size_t>(byteCount / 2), values.size())
              : 0;
      // A block larger than the copy buffer is refused before anything is sent.
      if (count > copy.size()) return kRequestInvalid;
      std::copy_n(values.begin(), count, copy.begin());
      return GatewayTransact(Exchange::Write, handle, station, byteCount,
                             std::span(copy.data(), count), firstRegister);
    }
    return WriteRegisters(handle, *env.clock, env.classification, station, byteCount, values,
                          firstRegister);
  });
}

int ReadOneRegister(Link& link, int station, int reg, std::uint16_t& value) {
  std::uint16_t read = 0;
  const int rc = LinkRead(link, station, 2, std::span(&read, 1), reg);
  // byteCount 2 is one register; on any failure the result is kFailedValue, whatever read holds.
  value = rc == kLinkOk ? read : kFailedValue;
  return rc;
}

}  // namespace vrx::link
