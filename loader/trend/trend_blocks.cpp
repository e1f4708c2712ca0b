/*
 * Manages the trend feature's six shared blocks for one loader copy, kept in slots 0 (default),
 * 1..3 (trends), 4 (scratch) and 5 (status). Create stores runtimeDir_ and digit_, which Clear,
 * SampledElsewhere checks and DefaultBufferToWrite rely on later, so it must run first. Accessors
 * return null for any slot not open. Clear and Release touch only slots 0..4, and viewerOpenSet_
 * records which viewer flags this process set so Release resets only those.
 */
#include "loader/trend/trend_blocks.h"

#include <cstring>

#include "platform/named_lock.h"

namespace vrx::trend {

std::string InstanceDigit(const std::string& instanceName) {
  if (instanceName.empty()) return {};
  const char last = instanceName.back();
  // For example "loader2" gives "2", while "loader" or "loader7" give an empty digit.
  return last >= '1' && last <= '3' ? std::string(1, last) : std::string();
}

int CopyNumber(const std::string& digit) {
  // "2" gives 3 and an empty digit gives 1, so digits 1..3 map to copies 2..4.
  return digit.empty() ? 1 : (digit[0] - '0') + 1;
}

std::string SamplingLockName(const std::string& digit, int trend) {
  return "VRXLD" + digit + "_LDTrSampling" + std::to_string(trend);
}

bool SampledElsewhere(const std::string& runtimeDir, const std::string& digit, int trend) {
  platform::NamedLock sampling;
  // An empty runtime directory, or a lock that fails to open, counts as not sampled elsewhere.
  return !runtimeDir.empty() && sampling.Open(runtimeDir, SamplingLockName(digit, trend)) == 0 &&
         sampling.HeldElsewhere();
}

int TrendBlocks::Create(const std::string& runtimeDir, const std::string& digit) {
  runtimeDir_ = runtimeDir;
  digit_ = digit;
  error_.clear();
  const std::string names[6] = {
      kDefaultBufferName,          TrendBufferName(digit, "1"),   TrendBufferName(digit, "2"),
      TrendBufferName(digit, "3"), TrendBufferName(digit, "tmp"), kStatusBlockName};
  for (int i = 0; i < 6; ++i) {
    auto& block = blocks_[static_cast<std::size_t>(i)];
    // Blocks already open are kept, so a repeat call after a failure creates only the remaining
    // ones.
    if (block.IsOpen()) continue;
    const std::size_t size = i == 5 ? kTrendStatusBlockSize : kTrendBufferSize;
    if (const int e = block.Create(runtimeDir, names[i], size)) {
      error_ = names[i] + ": " + std::strerror(e);
      return -1;
    }
  }
  return 0;
}

TrendBuffer* TrendBlocks::Buffer(int index) const {
  const auto& block = blocks_[static_cast<std::size_t>(index)];
  return block.IsOpen() ? static_cast<TrendBuffer*>(block.Data()) : nullptr;
}

TrendStatusBlock* TrendBlocks::Status() const {
  return blocks_[5].IsOpen() ? static_cast<TrendStatusBlock*>(blocks_[5].Data()) : nullptr;
}

TrendBuffer* TrendBlocks::TrendBufferOf(int trend) const {
  // Any trend outside 1..3 falls back to trend 1, so the scratch and status slots are never
  // reached.
  if (trend < 1 || trend > 3) trend = 1;
  return Buffer(trend);
}

void TrendBlocks::Clear() {
  for (int i = 0; i < 5; ++i) {
    TrendBuffer* b = i == 0 ? DefaultBufferToWrite() : Buffer(i);
    if (!b) continue;
    // A trend another program samples keeps its buffer; the default buffer
    // goes with trend 1 (only the first copy gets here with it).
    if (i <= 3 && SampledElsewhere(runtimeDir_, digit_, i == 0 ? 1 : i)) continue;
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    // Only the four viewer buffers get lastIndex = -1; the scratch stays all zero.
    if (i < 4) b->lastIndex = -1;
  }
}

void TrendBlocks::Release() {
  for (int i = 0; i < 5; ++i) {
    TrendBuffer* b = Buffer(i);
    // The flag is reset before Close, while the mapping is still valid.
    if (b && i < 4 && viewerOpenSet_[static_cast<std::size_t>(i)]) b->viewerOpen = 0;
    blocks_[static_cast<std::size_t>(i)].Close();
  }
  viewerOpenSet_ = {};
}

void TrendBlocks::SetViewerOpenOf(int index, int value) {
  if (TrendBuffer* b = Buffer(index)) {
    b->viewerOpen = value;
    viewerOpenSet_[static_cast<std::size_t>(index)] = value != 0;
  }
}

void TrendBlocks::SetViewerOpen(int trend, int value) {
  if (trend < 1 || trend > 3) trend = 1;
  SetViewerOpenOf(trend, value);
  if (trend == 1 && DefaultBufferToWrite()) SetViewerOpenOf(0, value);
}

void TrendBlocks::FollowTrend1ViewerOpen() {
  const TrendBuffer* b = Buffer(1);
  const TrendBuffer* d = DefaultBufferToWrite();
  // Does nothing in a further copy, where DefaultBufferToWrite returns null.
  if (b && d && d->viewerOpen != b->viewerOpen) SetViewerOpenOf(0, b->viewerOpen);
}

}  // namespace vrx::trend
