#pragma once
// Every register exchange of the program goes through LinkRead and
// LinkWrite: they take "COM_HANDLE", open the port on demand when online,
// run the transaction of the command mode (Modbus RTU or gateway framing)
// up to twice, log failed attempts in debug mode and record the result as
// the error of a running upload or download.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "loader/base/com_settings.h"
#include "loader/base/paths.h"
#include "loader/catalogue/classification.h"
#include "loader/link/link_result.h"
#include "loader/link/link_state.h"
#include "platform/clock.h"
#include "platform/named_lock.h"
#include "platform/serial_device.h"
#include "platform/user_port.h"

namespace vrx::catalogue {
class TextTable;
}

namespace vrx::link {

inline constexpr const char* kComHandleName = "COM_HANDLE";

// Tries of one transaction; a refusal by the module (exceptions 1..3) is
// final at the first.
inline constexpr int kLinkAttempts = 2;
inline constexpr std::uint16_t kFailedValue = 0xD8F1;  // -9999: a read that failed

// What the link reads from the program around it. Everything named here is
// owned elsewhere and outlives the link; the pointers behind the references
// may change (a test puts in its own clock, the main window its user port).
struct LinkSurroundings {
  const core::ComSettings& settings;                // line settings, command and debug mode
  const catalogue::Classification& classification;  // station 1 answers as 128 in the Com ones
  const core::Paths& paths;           // runtime folder ("COM_HANDLE"), DATA/ (debug log)
  const catalogue::TextTable& texts;  // text #100 when the port cannot be opened
  platform::UserPort* const& port;    // where that message goes; may be null
  platform::Clock* const& clock;
};

// The device link: the one open port (PortHandle), the lock every register
// transaction takes ("COM_HANDLE"), the online flag and the transfer words.
class Link {
 public:
  explicit Link(const LinkSurroundings& surroundings) : env_(surroundings) {}
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  const LinkSurroundings& Surroundings() const { return env_; }
  // The communication settings, or their command mode, read under
  // settingsMutex.
  core::ComSettings Settings() const {
    std::lock_guard lock(settingsMutex);
    return env_.settings;
  }
  int CommandMode() const {
    std::lock_guard lock(settingsMutex);
    return env_.settings.commandMode;
  }
  platform::Clock& Clock() const { return *env_.clock; }

  // OnlineFlag: 1 while the program works with the modules; a link call
  // then opens the port itself when none is open.
  std::atomic<int> onlineFlag{0};
  // --port PATH: the device to use for this run, whatever the COM number says.
  std::string portOverride;
  // Where the machine's serial ports are looked for (sysfs and /dev); tests
  // point it at a tree of their own.
  platform::SerialPortScan portScan;

  // PortHandle: the open port, or null (no port). Opened, used and closed
  // only by a thread that holds "COM_HANDLE".
  std::unique_ptr<platform::SerialDevice> portHandle;
  // Why the last OpenPort failed (names the device), for the message and tools.
  std::string portError;

  TransferWords words;

  // Makes the device OpenPort opens; empty means the termios device. Tests
  // hand out handles on a fake line here.
  std::function<std::unique_ptr<platform::SerialDevice>()> makeDevice;

  // Guards the communication settings the link reads against their owner:
  // the settings dialog changes them on the GUI thread while poll, re-read
  // and trend threads may be using the link. Held only to copy or set them.
  mutable std::mutex settingsMutex;

  // "COM_HANDLE", opened in the runtime folder by the main window (with its
  // client area) or by the first link call.
  platform::NamedLock comHandle;
  // Guards the first opening of "COM_HANDLE" by a link call.
  std::mutex comHandleOpenMutex;
  // Stands in for "COM_HANDLE" when no runtime folder can hold it, so the
  // threads of this process are still serialised.
  std::recursive_mutex fallbackLock;

 private:
  LinkSurroundings env_;
};

// Opens link.comHandle ("COM_HANDLE") in the runtime folder when it is not
// open yet. Returns 0 or an errno value.
int OpenComHandle(Link& link);

// Holds "COM_HANDLE" for its lifetime (recursive for the owning thread).
// Long operations (a transfer, the status screen, a trend tick) keep one
// while they open the port, run their link calls and close it.
class ComHandleGuard {
 public:
  explicit ComHandleGuard(Link& link);
  ~ComHandleGuard();
  ComHandleGuard(const ComHandleGuard&) = delete;
  ComHandleGuard& operator=(const ComHandleGuard&) = delete;

 private:
  Link& link_;
  bool named_ = false;
};

// LinkRead: reads byteCount / 2 registers (2 bytes each) from firstRegister
// of station into values. LinkWrite writes them. The port is PortHandle
// (link.portHandle), looked at only once "COM_HANDLE" is ours: a handle
// taken before the wait could be closed by its owner meanwhile. Online with
// no port open, the call opens the port and closes it again at its end.
// Returns a link result code.
int LinkRead(Link& link, int station, int byteCount, std::span<std::uint16_t> values,
             int firstRegister);
int LinkWrite(Link& link, int station, int byteCount, std::span<const std::uint16_t> values,
              int firstRegister);

// OpenLinkPort: opens PortHandle from the communication settings. Returns
// 0 (also when it is open already), or -1 after showing text #100 with the
// reason on a second line.
int OpenLinkPort(Link& link);

// RecordLinkResult: a non-zero code during an upload or download becomes
// the transfer's error, except -13 and -14 (the module refused an address
// or a value, which is no line fault).
void RecordLinkResult(Link& link, int code);

// LogFailedAttempt: in debug mode appends "add=<register> (sts=<code>)" to
// DATA/TIMELOG.txt; a log that cannot be opened loses the line.
void LogFailedAttempt(Link& link, int status, int reg);

// ReadOneRegister: one register through LinkRead; on failure value is
// 0xD8F1. Returns the result code.
int ReadOneRegister(Link& link, int station, int reg, std::uint16_t& value);

}  // namespace vrx::link
