#pragma once
// The process-wide state of the device link: the open port and the words
// that the transfers, the status line and the workers share.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/serial_device.h"

namespace vrx::link {

inline constexpr int kStationCount = 32;

// TransferState values.
inline constexpr int kTransferIdle = 0;
inline constexpr int kTransferChecking = 1;
inline constexpr int kTransferUploading = 2;
inline constexpr int kTransferDownloading = 3;

// TransferError: the last recorded error of the running transfer, and the
// error shown after it until it is cleared.
struct TransferError {
  std::atomic<int> runningError{0};
  std::atomic<int> lastError{0};
};

struct LinkState {
  // PortHandle: the open port, or null (no port). Opened, used and closed
  // only by a thread that holds "COM_HANDLE".
  std::unique_ptr<platform::SerialDevice> portHandle;
  // Why the last OpenPort failed (names the device), for the message and tools.
  std::string portError;

  std::atomic<int> transferState{kTransferIdle};                    // TransferState
  TransferError transferError;                                      // TransferError
  std::atomic<int> currentStation{0};                               // CurrentStation, 0 = none
  std::array<std::atomic<int>, kStationCount> transferSelection{};  // TransferSelection
  std::atomic<int> cancelRequest{0};                                // CancelRequest
  // TransferBusy is LoaderContext::transferBusy, which BusyCheck reads.

  // Makes the device OpenPort opens; empty means the termios device. Tests
  // hand out handles on a fake line here.
  std::function<std::unique_ptr<platform::SerialDevice>()> makeDevice;

  // Guards the first opening of "COM_HANDLE" by a link call.
  std::mutex comHandleOpenMutex;
  // Stands in for "COM_HANDLE" when no runtime folder can hold it, so the
  // threads of this process are still serialised.
  std::recursive_mutex fallbackLock;
};

}  // namespace vrx::link
