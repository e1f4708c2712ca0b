#pragma once
// Time for the core: every sleep and every tick count goes through a Clock, so
// that waits, retries and poll loops run instantly under a ManualClock in tests.
#include <atomic>
#include <cstdint>

namespace vrx::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, monotonic (the "tick count").
  virtual std::uint64_t TickCount() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
};

// The real clock (steady_clock and this_thread::sleep_for).
class SystemClock final : public Clock {
 public:
  std::uint64_t TickCount() override;
  void SleepMs(std::uint32_t ms) override;
};

// A clock for tests: sleeping advances the time at once.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint64_t start = 0) : now_(start) {}
  std::uint64_t TickCount() override { return now_.load(); }
  void SleepMs(std::uint32_t ms) override { now_ += ms; }
  void Advance(std::uint64_t ms) { now_ += ms; }

 private:
  std::atomic<std::uint64_t> now_;
};

// The process's real clock.
Clock& DefaultClock();

}  // namespace vrx::platform
