#pragma once
// The six shared blocks of the trend feature: the default buffer, the
// buffers of trends 1..3, the scratch buffer and the status block, created
// with the main window and released at exit.
#include <array>
#include <string>

#include "common/trend_buffer.h"
#include "platform/shared_block.h"

namespace vrx::trend {

// The instance digit of a loader copy: the last character of its instance
// name when that is 1, 2 or 3, else empty.
std::string InstanceDigit(const std::string& instanceName);
// The copy number in trend log names and viewer titles: digit + 1, or 1.
int CopyNumber(const std::string& digit);

// The lock a sampling thread holds while it runs, so that a second program
// (another loader with the same instance digit, or vrxctl) does not sample
// the same trend into the same buffer and log.
std::string SamplingLockName(const std::string& digit, int trend);
// True while another process holds the sampling lock of the trend: its
// buffer is that program's output, not ours to clear.
bool SampledElsewhere(const std::string& runtimeDir, const std::string& digit, int trend);

class TrendBlocks {
 public:
  TrendBlocks() = default;
  TrendBlocks(const TrendBlocks&) = delete;
  TrendBlocks& operator=(const TrendBlocks&) = delete;

  // CreateTrendBlocks: creates or opens the blocks in their order (default,
  // trend 1..3, scratch, status). Stops at the first that fails; those
  // opened stay open. Returns 0, or -1 with the failure in Error().
  int Create(const std::string& runtimeDir, const std::string& digit);
  // ClearTrendBuffers: zero bytes in the five buffers, then lastIndex = -1
  // in the four a viewer may show. A trend that another process samples
  // keeps its buffer (and, for the first copy's trend 1, the default
  // buffer); a further copy leaves the default buffer alone.
  void Clear();
  // ReleaseTrendBlocks: viewerOpen = 0 in the buffers where this process
  // set it, then the five buffers are unmapped. The status block stays to
  // the end of the process.
  void Release();

  // TrendBufferOf: trend 1..3 (0 counts as 1); null when the block is absent.
  TrendBuffer* TrendBufferOf(int trend) const;
  TrendBuffer* DefaultBuffer() const { return Buffer(0); }
  // The default buffer where this copy writes it: the first copy (no
  // instance digit) mirrors its trend 1 there, samples and viewer flag; a
  // further copy never writes it (null), so that a viewer started without
  // arguments follows one trend, not whichever copy wrote last.
  TrendBuffer* DefaultBufferToWrite() const { return digit_.empty() ? Buffer(0) : nullptr; }
  TrendBuffer* Scratch() const { return Buffer(4); }
  TrendStatusBlock* Status() const;

  // Sets viewerOpen of the trend's buffer (for trend 1 of the first copy
  // also the default one).
  void SetViewerOpen(int trend, int value);
  // Copies viewerOpen of trend 1's buffer into the default buffer when they
  // differ (the viewer clears only the buffer it shows); the first copy only.
  void FollowTrend1ViewerOpen();

  const std::string& Digit() const { return digit_; }
  const std::string& Error() const { return error_; }

 private:
  TrendBuffer* Buffer(int index) const;

  void SetViewerOpenOf(int index, int value);

  std::array<platform::SharedBlock, 6> blocks_;
  // Where this process last wrote viewerOpen = 1 (default, trend 1..3): a
  // flag another program set is that program's to clear.
  std::array<bool, 4> viewerOpenSet_{};
  std::string runtimeDir_;
  std::string digit_;
  std::string error_;
};

}  // namespace vrx::trend
