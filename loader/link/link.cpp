#include "loader/link/link.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "loader/link/gateway.h"
#include "loader/link/modbus_rtu.h"
#include "loader/link/serial_port.h"
#include "loader/shell/frame_lifecycle.h"
#include "loader/shell/loader_context.h"
#include "platform/runtime_dir.h"

namespace vrx::link {

int OpenComHandle(shell::LoaderContext& ctx) {
  std::lock_guard lk(ctx.link.comHandleOpenMutex);
  if (ctx.sync.comHandle.IsOpen()) return 0;
  std::string dir = ctx.paths.runtimeDir;
  if (dir.empty()) {
    auto found = platform::EnsureRuntimeDir();
    if (found.error) return found.error;
    dir = found.path;
  }
  return ctx.sync.comHandle.Open(dir, shell::kComHandleName);
}

ComHandleGuard::ComHandleGuard(shell::LoaderContext& ctx) : ctx_(ctx) {
  named_ = OpenComHandle(ctx_) == 0;
  if (named_)
    ctx_.sync.comHandle.Lock();
  else
    ctx_.link.fallbackLock.lock();
}

ComHandleGuard::~ComHandleGuard() {
  if (named_)
    ctx_.sync.comHandle.Unlock();
  else
    ctx_.link.fallbackLock.unlock();
}

int OpenLinkPort(shell::LoaderContext& ctx) {
  if (ctx.link.portHandle) return 0;
  const auto& s = ctx.comSettings;
  ctx.link.portHandle =
      OpenPort(ctx, s.comNo - 1, s.baudIndex, s.parityIndex, s.dataBitsIndex, s.stopBitsIndex);
  if (ctx.link.portHandle) return 0;
  if (ctx.port) {
    std::string text = ctx.GetText(100);
    if (!ctx.link.portError.empty()) text += "\n" + ctx.link.portError;
    ctx.port->Message(text, platform::Buttons::Ok, platform::Icon::None);
  }
  return kPortOpenFailed;
}

void RecordLinkResult(shell::LoaderContext& ctx, int code) {
  const int state = ctx.link.transferState.load();
  if (code == kLinkOk || (state != kTransferUploading && state != kTransferDownloading)) return;
  if (code == kIllegalDataAddress || code == kIllegalDataValue) return;
  ctx.link.transferError.runningError = code;
  ctx.link.transferError.lastError = code;
}

void LogFailedAttempt(shell::LoaderContext& ctx, int status, int reg) {
  if (ctx.comSettings.debugMode == 0) return;
  const std::string path = ctx.DataDir() + "/TIMELOG.txt";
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
  return result == ExceptionResult(1) || result == ExceptionResult(2) ||
         result == ExceptionResult(3);
}

// The body shared by LinkRead and LinkWrite; transact runs one attempt on
// the port given.
template <typename Transact>
int RunLinkCall(shell::LoaderContext& ctx, int firstRegister, Transact transact) {
  ComHandleGuard guard(ctx);
  bool openedHere = false;
  if (ctx.onlineFlag == 1 && !ctx.link.portHandle) {
    const int rc = OpenLinkPort(ctx);
    if (rc != kLinkOk) {
      RecordLinkResult(ctx, rc);
      return rc;
    }
    openedHere = true;
  }
  int result = kLinkOk;
  for (int attempt = 0; attempt < kLinkAttempts; ++attempt) {
    result = transact(ctx.link.portHandle.get());
    if (result == kLinkOk) break;
    LogFailedAttempt(ctx, result, firstRegister);
    // The module understood the request and refused it: asking again gets
    // the same answer, and a retry lost on the line would turn the refusal
    // into a line error.
    if (IsDefiniteRefusal(result)) break;
  }
  if (openedHere) ClosePort(ctx);
  RecordLinkResult(ctx, result);
  return result;
}

}  // namespace

int LinkRead(shell::LoaderContext& ctx, int station, int byteCount, std::span<std::uint16_t> values,
             int firstRegister) {
  return RunLinkCall(ctx, firstRegister, [&](platform::SerialDevice* handle) {
    if (ctx.comSettings.commandMode != 0)
      return GatewayTransact(0, handle, station, byteCount, values, firstRegister);
    return ReadRegisters(handle, *ctx.clock, ctx.classification, station, byteCount, values,
                         firstRegister);
  });
}

int LinkWrite(shell::LoaderContext& ctx, int station, int byteCount,
              std::span<const std::uint16_t> values, int firstRegister) {
  return RunLinkCall(ctx, firstRegister, [&](platform::SerialDevice* handle) {
    if (ctx.comSettings.commandMode != 0) {
      // The gateway reads the values it sends from a buffer of its own.
      std::array<std::uint16_t, kMaxWriteRegisters> copy{};
      const std::size_t count =
          byteCount > 0
              ? std::min<std::size_t>(static_cast<std::size_t>(byteCount / 2), values.size())
              : 0;
      if (count > copy.size()) return kRequestInvalid;
      std::copy_n(values.begin(), count, copy.begin());
      return GatewayTransact(1, handle, station, byteCount, std::span(copy.data(), count),
                             firstRegister);
    }
    return WriteRegisters(handle, *ctx.clock, ctx.classification, station, byteCount, values,
                          firstRegister);
  });
}

int ReadOneRegister(shell::LoaderContext& ctx, int station, int reg, std::uint16_t& value) {
  std::uint16_t read = 0;
  const int rc = LinkRead(ctx, station, 2, std::span(&read, 1), reg);
  value = rc == kLinkOk ? read : kFailedValue;
  return rc;
}

}  // namespace vrx::link
