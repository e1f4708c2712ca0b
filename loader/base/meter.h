#pragma once
#include <atomic>

#include "platform/user_port.h"

namespace vrx::core {

// The meter of the main window: a total and a running count, read and
// advanced from the transfer thread.
class Meter {
 public:
  // MeterReset / MeterAdvance.
  void Reset(int total);
  void Advance(int n);
  int Position() const { return position_.load(); }
  int Total() const { return total_.load(); }
  int Done() const { return done_.load(); }

  // Where positions go (the progress control); may be null.
  void SetPort(platform::UserPort* port) { port_ = port; }

 private:
  std::atomic<int> total_{0};
  std::atomic<int> done_{0};
  std::atomic<int> position_{0};
  std::atomic<platform::UserPort*> port_{nullptr};
};

}  // namespace vrx::core
