#include "viewer/core/trend_source.h"

#include <atomic>
#include <cerrno>

namespace vrx::viewer {

TrendSource::~TrendSource() {
  Close();
}

int TrendSource::Open(const std::string& runtimeDir, const std::string& name) {
  Close();
  if (runtimeDir.empty()) return ENOENT;
  bool existed = false;
  const int e = block_.Create(runtimeDir, name, trend::kTrendBufferSize, &existed);
  if (e != 0) return e;
  if (block_.Size() != trend::kTrendBufferSize) {
    block_.Close();
    return EINVAL;
  }
  created_ = !existed;
  return 0;
}

void TrendSource::Read(TrendSnapshot& snap) const {
  if (block_.IsOpen()) snap.Take(block_.Data(), block_.Size());
}

void TrendSource::Close() {
  if (!block_.IsOpen()) return;
  auto* buf = static_cast<trend::TrendBuffer*>(block_.Data());
  std::atomic_ref<std::int32_t>(buf->viewerOpen).store(0);
  block_.Close();
}

}  // namespace vrx::viewer
