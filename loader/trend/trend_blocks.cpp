#include "loader/trend/trend_blocks.h"

#include <cstring>

namespace vrx::trend {

std::string InstanceDigit(const std::string& instanceName) {
  if (instanceName.empty()) return {};
  const char last = instanceName.back();
  return last >= '1' && last <= '3' ? std::string(1, last) : std::string();
}

int CopyNumber(const std::string& digit) {
  return digit.empty() ? 1 : (digit[0] - '0') + 1;
}

int TrendBlocks::Create(const std::string& runtimeDir, const std::string& digit) {
  digit_ = digit;
  error_.clear();
  const std::string names[6] = {
      kDefaultBufferName,          TrendBufferName(digit, "1"),   TrendBufferName(digit, "2"),
      TrendBufferName(digit, "3"), TrendBufferName(digit, "tmp"), kStatusBlockName};
  for (int i = 0; i < 6; ++i) {
    auto& block = blocks_[static_cast<std::size_t>(i)];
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
  if (trend < 1 || trend > 3) trend = 1;
  return Buffer(trend);
}

void TrendBlocks::Clear() {
  for (int i = 0; i < 5; ++i)
    if (TrendBuffer* b = Buffer(i)) std::memset(static_cast<void*>(b), 0, sizeof *b);
  for (int i = 0; i < 4; ++i)
    if (TrendBuffer* b = Buffer(i)) b->lastIndex = -1;
}

void TrendBlocks::Release() {
  for (int i = 0; i < 5; ++i) {
    if (TrendBuffer* b = Buffer(i)) b->viewerOpen = 0;
    blocks_[static_cast<std::size_t>(i)].Close();
  }
}

void TrendBlocks::SetViewerOpen(int trend, int value) {
  if (TrendBuffer* b = TrendBufferOf(trend)) b->viewerOpen = value;
  if ((trend < 2 || trend > 3) && DefaultBuffer()) DefaultBuffer()->viewerOpen = value;
}

}  // namespace vrx::trend
