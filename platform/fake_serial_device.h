#pragma once
// An in-memory serial line for unit tests and the fuzzer. A FakeLine holds
// what the far end sends and records what was written to it; a
// FakeSerialDevice is a handle on a line, so a test keeps watching the line
// after the code under test has closed and dropped its device.
//
// Time: a read that has to wait (the far end is silent) advances the line's
// clock by its whole time limit, as a real port would take that long, so a
// ManualClock shows how long the link waited without any real waiting.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_device.h"

namespace vrx::platform {

using Bytes = std::vector<std::uint8_t>;

class FakeLine {
 public:
  explicit FakeLine(ManualClock* clock = nullptr) : clock_(clock) {}

  // What the far end sends: bytes back to back, then (Silence) a pause
  // longer than any read waits. A read that reaches the pause returns what
  // it has; the read that finds nothing at all uses the pause up.
  void Send(const Bytes& bytes);
  void Silence();
  void SendFrame(const Bytes& bytes) {
    Send(bytes);
    Silence();
  }
  // A short pause in what the far end sends, as between two pieces of one
  // reply: a read that takes what has arrived (ReadAvailable) stops before
  // it, the next read finds the rest at once. A Read waiting for more goes
  // on past it. No time passes.
  void Split();
  // Called after each write with the bytes written; it may Send a reply.
  using Responder = std::function<void(FakeLine&, const Bytes& written)>;
  void SetResponder(Responder responder);

  // Faults.
  void FailOpen(int err, std::string text);
  void FailWrites(int err);         // every write fails (EIO: adapter gone)
  void LimitWrites(std::size_t n);  // a write takes at most n bytes
  void FailReads(int err);          // every read fails
  void SetControlLines(bool supported);

  // What happened.
  std::vector<Bytes> Written() const;
  std::vector<bool> DtrChanges() const;  // every SetDtr that took effect, in order
  bool Dtr() const;
  bool Held() const;  // a device has it open
  int Opens() const;
  int Closes() const;
  std::string LastPath() const;
  SerialSettings LastSettings() const;
  std::size_t PendingBytes() const;  // sent by the far end, not read yet
  int Reads() const;                 // read calls (Read and ReadAvailable)

 private:
  friend class FakeSerialDevice;
  static constexpr int kSilence = -1;
  static constexpr int kSplit = -2;

  mutable std::mutex mutex_;
  ManualClock* clock_;
  std::deque<int> incoming_;  // bytes 0..255, kSilence and kSplit
  Responder responder_;
  std::vector<Bytes> written_;
  std::vector<bool> dtrChanges_;
  bool dtr_ = false;
  bool held_ = false;
  bool controlLines_ = true;
  int openError_ = 0;
  std::string openErrorText_;
  int writeError_ = 0;
  std::size_t writeLimit_ = static_cast<std::size_t>(-1);
  int readError_ = 0;
  int opens_ = 0;
  int closes_ = 0;
  int reads_ = 0;
  std::string lastPath_;
  SerialSettings lastSettings_;
};

class FakeSerialDevice final : public SerialDevice {
 public:
  explicit FakeSerialDevice(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
  ~FakeSerialDevice() override { Close(); }
  FakeSerialDevice(const FakeSerialDevice&) = delete;
  FakeSerialDevice& operator=(const FakeSerialDevice&) = delete;

  int Open(const std::string& path, const SerialSettings& settings) override;
  bool IsOpen() const override { return open_; }
  long Write(const std::uint8_t* data, std::size_t size, int timeoutMs) override;
  long Read(std::uint8_t* data, std::size_t size, int timeoutMs) override;
  long ReadAvailable(std::uint8_t* data, std::size_t size, int timeoutMs) override;
  int SetDtr(bool on) override;
  void Close() override;
  std::string LastError() const override { return lastError_; }
  bool LineGone() const override { return gone_; }

  FakeLine& Line() { return *line_; }

 private:
  // Under the line's lock: counts a read call; true when the line's read
  // fault makes it fail (LastError and LineGone then say so).
  bool ReadFails();
  std::shared_ptr<FakeLine> line_;
  bool open_ = false;
  std::string lastError_;
  bool gone_ = false;
};

}  // namespace vrx::platform
