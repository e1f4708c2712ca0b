/*
 * Implements an in-memory serial line and the device handle that tests drive. The line keeps a
 * queue of ints where 0..255 are bytes from the far end and the negative kSilence and kSplit mark
 * pauses. Every line member is guarded by the line's single mutex, so a test thread and the code
 * under test may share one line. A device opens the line, with one holder at a time. Writes are
 * recorded on the line and passed to the responder, reads drain the queue, and a read that has to
 * wait advances the ManualClock. Faults set on the line make Open, Write and the reads fail with
 * the given errno.
 */
#include "platform/fake_serial_device.h"

#include <cerrno>
#include <cstring>

namespace vrx::platform {

// Bytes are appended after anything already queued, markers included, so sends and pauses keep the
// order they were called in.
void FakeLine::Send(const Bytes& bytes) {
  std::lock_guard lk(mutex_);
  incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
}

void FakeLine::Silence() {
  std::lock_guard lk(mutex_);
  incoming_.push_back(kSilence);
}

void FakeLine::Split() {
  std::lock_guard lk(mutex_);
  incoming_.push_back(kSplit);
}

void FakeLine::SetResponder(Responder responder) {
  std::lock_guard lk(mutex_);
  responder_ = std::move(responder);
}

void FakeLine::FailOpen(int err, std::string text) {
  std::lock_guard lk(mutex_);
  openError_ = err;
  openErrorText_ = std::move(text);
}

void FakeLine::FailWrites(int err) {
  std::lock_guard lk(mutex_);
  writeError_ = err;
}

void FakeLine::LimitWrites(std::size_t n) {
  std::lock_guard lk(mutex_);
  writeLimit_ = n;
}

void FakeLine::FailReads(int err) {
  std::lock_guard lk(mutex_);
  readError_ = err;
}

void FakeLine::SetControlLines(bool supported) {
  std::lock_guard lk(mutex_);
  controlLines_ = supported;
}

std::vector<Bytes> FakeLine::Written() const {
  std::lock_guard lk(mutex_);
  return written_;
}

std::vector<bool> FakeLine::DtrChanges() const {
  std::lock_guard lk(mutex_);
  return dtrChanges_;
}

bool FakeLine::Dtr() const {
  std::lock_guard lk(mutex_);
  return dtr_;
}

bool FakeLine::Held() const {
  std::lock_guard lk(mutex_);
  return held_;
}

int FakeLine::Opens() const {
  std::lock_guard lk(mutex_);
  return opens_;
}

int FakeLine::Closes() const {
  std::lock_guard lk(mutex_);
  return closes_;
}

std::string FakeLine::LastPath() const {
  std::lock_guard lk(mutex_);
  return lastPath_;
}

SerialSettings FakeLine::LastSettings() const {
  std::lock_guard lk(mutex_);
  return lastSettings_;
}

std::size_t FakeLine::PendingBytes() const {
  std::lock_guard lk(mutex_);
  std::size_t n = 0;
  // Only byte entries count, since both markers are negative: a queue of {1, kSplit, 2, kSilence}
  // gives 2.
  for (int b : incoming_) n += b >= 0;
  return n;
}

int FakeLine::Reads() const {
  std::lock_guard lk(mutex_);
  return reads_;
}

int FakeSerialDevice::Open(const std::string& path, const SerialSettings& settings) {
  // Reopening first releases a line this device already holds, so the device never finds its own
  // hold and fails with EBUSY.
  Close();
  gone_ = false;
  std::lock_guard lk(line_->mutex_);
  // An open fault is checked before the held state and leaves opens_ unchanged.
  if (line_->openError_) {
    lastError_ = line_->openErrorText_;
    return line_->openError_;
  }
  if (line_->held_) {
    lastError_ = OpenErrorText(path, EBUSY);
    return EBUSY;
  }
  line_->held_ = true;
  line_->opens_++;
  line_->lastPath_ = path;
  line_->lastSettings_ = settings;
  open_ = true;
  return 0;
}

long FakeSerialDevice::Write(const std::uint8_t* data, std::size_t size, int /*timeoutMs*/) {
  if (!open_) return -1;
  FakeLine::Responder responder;
  Bytes written;
  {
    std::lock_guard lk(line_->mutex_);
    if (line_->writeError_) {
      lastError_ = std::string("write failed: ") + std::strerror(line_->writeError_);
      gone_ = gone_ || IsLineGoneError(line_->writeError_);
      return -1;
    }
    // A pause at the end of what was sent is over by the time we speak again.
    auto& in = line_->incoming_;
    while (!in.empty() && in.back() < 0) in.pop_back();
    // With a limit of 3, a 5-byte write records 3 bytes and returns 3, which the caller sees as a
    // short write.
    const std::size_t n = size < line_->writeLimit_ ? size : line_->writeLimit_;
    written.assign(data, data + n);
    line_->written_.push_back(written);
    responder = line_->responder_;
  }
  // Outside the lock: the responder sends through the line.
  if (responder) responder(*line_, written);
  return static_cast<long>(written.size());
}

bool FakeSerialDevice::ReadFails() {
  // The caller already holds the line's mutex; the read is counted even when the fault then fails
  // it.
  line_->reads_++;
  if (!line_->readError_) return false;
  lastError_ = std::string("read failed: ") + std::strerror(line_->readError_);
  gone_ = gone_ || IsLineGoneError(line_->readError_);
  return true;
}

long FakeSerialDevice::Read(std::uint8_t* data, std::size_t size, int timeoutMs) {
  if (!open_) return -1;
  std::lock_guard lk(line_->mutex_);
  if (ReadFails()) return -1;
  auto& in = line_->incoming_;
  std::size_t done = 0;
  // Split markers are dropped, but a silence stops the read and stays queued.
  while (done < size && !in.empty() && in.front() != FakeLine::kSilence) {
    if (in.front() != FakeLine::kSplit) data[done++] = static_cast<std::uint8_t>(in.front());
    in.pop_front();
  }
  // For example, with 4 bytes asked and 2 queued before a silence, the read returns 2 and the
  // clock advances by timeoutMs. The silence is left for the next read because done is not 0.
  if (done < size && timeoutMs > 0) {
    // The read waited its whole time for bytes that did not come.
    if (line_->clock_) line_->clock_->Advance(static_cast<std::uint64_t>(timeoutMs));
    if (done == 0 && !in.empty()) in.pop_front();  // this read used the pause up
  }
  return static_cast<long>(done);
}

long FakeSerialDevice::ReadAvailable(std::uint8_t* data, std::size_t size, int timeoutMs) {
  if (!open_) return -1;
  std::lock_guard lk(line_->mutex_);
  if (ReadFails()) return -1;
  if (size == 0) return 0;
  auto& in = line_->incoming_;
  // A split before the first byte is the short wait for the next piece.
  while (!in.empty() && in.front() == FakeLine::kSplit) in.pop_front();
  std::size_t done = 0;
  // The leading splits are gone, so a split reached after some bytes ends this read and stays
  // queued for the next one.
  while (done < size && !in.empty() && in.front() >= 0) {
    data[done++] = static_cast<std::uint8_t>(in.front());
    in.pop_front();
  }
  if (done == 0 && timeoutMs > 0) {
    // Nothing came in the whole time.
    if (line_->clock_) line_->clock_->Advance(static_cast<std::uint64_t>(timeoutMs));
    if (!in.empty()) in.pop_front();  // this read used the pause up
  }
  return static_cast<long>(done);
}

int FakeSerialDevice::SetDtr(bool on) {
  if (!open_) return EBADF;
  std::lock_guard lk(line_->mutex_);
  // A closed device reports EBADF before the line's control-line support is checked.
  if (!line_->controlLines_) return ENOTTY;
  line_->dtr_ = on;
  line_->dtrChanges_.push_back(on);
  return 0;
}

void FakeSerialDevice::Close() {
  if (!open_) return;
  std::lock_guard lk(line_->mutex_);
  // Clearing held_ lets another device open the line, and the destructor calls Close, so dropping
  // a device frees the line.
  open_ = false;
  line_->held_ = false;
  line_->closes_++;
}

}  // namespace vrx::platform
