/*
 * Keeps a private heap copy of one trend buffer and reads it only through accessors that bound
 * indices and texts. Take fills or zero-pads the copy; ring indices are wrapped or checked, and
 * FieldText never reads a field's last byte.
 */
#include "viewer/core/trend_snapshot.h"

#include <algorithm>
#include <cstring>

namespace vrx::viewer {

TrendSnapshot::TrendSnapshot() : buf_(std::make_unique<trend::TrendBuffer>()) {}

void TrendSnapshot::Take(const void* data, std::size_t size) {
  // A short block is copied as far as it goes and the rest zeroed, a longer one is cut;
  // Take(nullptr, 0) zeroes the whole copy.
  const std::size_t n = std::min(size, sizeof(trend::TrendBuffer));
  if (n > 0) std::memcpy(buf_.get(), data, n);
  if (n < sizeof(trend::TrendBuffer))
    std::memset(reinterpret_cast<char*>(buf_.get()) + n, 0, sizeof(trend::TrendBuffer) - n);
}

int TrendSnapshot::LastIndex() const {
  const std::int32_t i = buf_->lastIndex;
  return i >= 0 && i < trend::kRingSlots ? i : -1;
}

std::string FieldText(const char* field, std::size_t size) {
  if (size == 0) return {};
  // An 8-byte field without a NUL gives at most 7 bytes of text.
  return std::string(field, ::strnlen(field, size - 1));
}

std::string TrendSnapshot::GroupName() const {
  return FieldText(buf_->groupName, sizeof(buf_->groupName));
}

bool TrendSnapshot::PenInUse(int pen) const {
  if (pen < 0 || pen >= trend::kPenCount || !HeaderReady()) return false;
  const trend::TrendPen& p = buf_->pens[pen];
  return p.defined != 0 && p.sampled != 0;
}

std::string TrendSnapshot::ItemName(int pen) const {
  const trend::TrendPen& p = buf_->pens[pen];
  return FieldText(p.itemName, sizeof(p.itemName));
}

std::string TrendSnapshot::UnitText(int pen) const {
  const trend::TrendPen& p = buf_->pens[pen];
  return FieldText(p.unitText, sizeof(p.unitText));
}

int TrendSnapshot::Decimals(int pen) const {
  return std::clamp<std::int32_t>(buf_->pens[pen].decimals, 0, 15);
}

double TrendSnapshot::Sample(int pen, int ringIndex) const {
  // RingIndex wraps any index: -1 becomes slot kRingSlots - 1.
  return buf_->pens[pen].samples[RingIndex(ringIndex)];
}

std::string TrendSnapshot::Stamp(int ringIndex) const {
  return FieldText(buf_->timeStamps[RingIndex(ringIndex)], trend::kStampSize);
}

}  // namespace vrx::viewer
