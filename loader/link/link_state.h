#pragma once
// The words that the transfers, the status line and the workers share with
// the device link.
#include <array>
#include <atomic>

namespace vrx::link {

inline constexpr int kStationCount = 32;

// TransferState.
enum class TransferState : int {
  Idle = 0,
  Checking = 1,  // the model check before a transfer
  Uploading = 2,
  Downloading = 3,
};

// TransferError: the last recorded error of the running transfer, and the
// error shown after it until it is cleared.
struct TransferError {
  std::atomic<int> runningError{0};
  std::atomic<int> lastError{0};
};

struct TransferWords {
  std::atomic<TransferState> transferState{TransferState::Idle};    // TransferState
  TransferError transferError;                                      // TransferError
  std::atomic<int> currentStation{0};                               // CurrentStation, 0 = none
  std::array<std::atomic<int>, kStationCount> transferSelection{};  // TransferSelection
  std::atomic<int> cancelRequest{0};                                // CancelRequest
  std::atomic<int> transferBusy{0};  // TransferBusy: set while an upload or download runs
  // Set from the start of a comparison with the modules until its image is
  // put back: the store holds the modules' values meanwhile, so nothing may
  // read it as the PC's data or change it.
  std::atomic<int> comparisonBusy{0};
};

}  // namespace vrx::link
