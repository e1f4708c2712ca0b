#pragma once
// Every register exchange of the program goes through LinkRead and
// LinkWrite: they take "COM_HANDLE", open the port on demand when online,
// run the transaction of the command mode (Modbus RTU or gateway framing)
// up to twice, log failed attempts in debug mode and record the result as
// the error of a running upload or download.
#include <cstdint>
#include <span>

#include "loader/link/link_result.h"
#include "loader/link/link_state.h"

namespace vrx::shell {
struct LoaderContext;
}

namespace vrx::link {

// Tries of one transaction; a refusal by the module (exceptions 1..3) is
// final at the first.
inline constexpr int kLinkAttempts = 2;
inline constexpr std::uint16_t kFailedValue = 0xD8F1;  // -9999: a read that failed

// Opens ctx.sync.comHandle ("COM_HANDLE") in the runtime folder when it is
// not open yet (the main window opens it with its client area; command-line
// tools and tests may leave it to this). Returns 0 or an errno value.
int OpenComHandle(shell::LoaderContext& ctx);

// Holds "COM_HANDLE" for its lifetime (recursive for the owning thread).
// Long operations (a transfer, the status screen, a trend tick) keep one
// while they open the port, run their link calls and close it.
class ComHandleGuard {
 public:
  explicit ComHandleGuard(shell::LoaderContext& ctx);
  ~ComHandleGuard();
  ComHandleGuard(const ComHandleGuard&) = delete;
  ComHandleGuard& operator=(const ComHandleGuard&) = delete;

 private:
  shell::LoaderContext& ctx_;
  bool named_ = false;
};

// LinkRead: reads byteCount / 2 registers (2 bytes each) from firstRegister
// of station into values. LinkWrite writes them. The port is PortHandle
// (ctx.link.portHandle), looked at only once "COM_HANDLE" is ours: a handle
// taken before the wait could be closed by its owner meanwhile. Online with
// no port open, the call opens the port and closes it again at its end.
// Returns a link result code.
int LinkRead(shell::LoaderContext& ctx, int station, int byteCount, std::span<std::uint16_t> values,
             int firstRegister);
int LinkWrite(shell::LoaderContext& ctx, int station, int byteCount,
              std::span<const std::uint16_t> values, int firstRegister);

// OpenLinkPort: opens PortHandle from the communication settings. Returns
// 0 (also when it is open already), or -1 after showing text #100 with the
// reason on a second line.
int OpenLinkPort(shell::LoaderContext& ctx);

// RecordLinkResult: a non-zero code during an upload or download becomes
// the transfer's error, except -13 and -14 (the module refused an address
// or a value, which is no line fault).
void RecordLinkResult(shell::LoaderContext& ctx, int code);

// LogFailedAttempt: in debug mode appends "add=<register> (sts=<code>)" to
// DATA/TIMELOG.txt; a log that cannot be opened loses the line.
void LogFailedAttempt(shell::LoaderContext& ctx, int status, int reg);

// ReadOneRegister: one register through LinkRead; on failure value is
// 0xD8F1. Returns the result code.
int ReadOneRegister(shell::LoaderContext& ctx, int station, int reg, std::uint16_t& value);

}  // namespace vrx::link
