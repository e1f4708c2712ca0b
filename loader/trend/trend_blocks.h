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
  // in the four a viewer may show.
  void Clear();
  // ReleaseTrendBlocks: viewerOpen = 0 in the five buffers, which are then
  // unmapped. The status block stays to the end of the process.
  void Release();

  // TrendBufferOf: trend 1..3 (0 counts as 1); null when the block is absent.
  TrendBuffer* TrendBufferOf(int trend) const;
  TrendBuffer* DefaultBuffer() const { return Buffer(0); }
  TrendBuffer* Scratch() const { return Buffer(4); }
  TrendStatusBlock* Status() const;

  // Sets viewerOpen of the trend's buffer (for trend 1 also the default one).
  void SetViewerOpen(int trend, int value);

  const std::string& Digit() const { return digit_; }
  const std::string& Error() const { return error_; }

 private:
  TrendBuffer* Buffer(int index) const;

  std::array<platform::SharedBlock, 6> blocks_;
  std::string digit_;
  std::string error_;
};

}  // namespace vrx::trend
