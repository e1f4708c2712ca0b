#pragma once
// One repaint's view of a shared trend buffer: the whole block copied at
// once, then read only through accessors that bound every index and every
// text. The loader writes the block without telling the viewer, and any
// program of the user can write it, so nothing read from it is trusted:
// an index outside the ring, a text without its NUL or a scale of NaN must
// never make the viewer read outside the copy or misbehave.
#include <cstddef>
#include <memory>
#include <string>

#include "common/trend_buffer.h"

namespace vrx::viewer {

class TrendSnapshot {
 public:
  TrendSnapshot();  // an all-zero buffer (what a fresh block holds)

  // Copies size bytes of a block (a short block is taken as zero-filled
  // beyond its end, a longer one is cut).
  void Take(const void* data, std::size_t size);

  bool HeaderReady() const { return buf_->headerReady != 0; }
  // The newest ring index, or -1 when there is none or the field holds
  // something outside 0..1099.
  int LastIndex() const;
  std::string GroupName() const;

  // Pens 0..7. In use: headers ready, defined and sampled.
  bool PenInUse(int pen) const;
  const trend::TrendPen& Pen(int pen) const { return buf_->pens[pen]; }
  std::string ItemName(int pen) const;
  std::string UnitText(int pen) const;
  // Decimals held to 0..15: printf's own range, and no one shows more.
  int Decimals(int pen) const;
  // Ring index taken modulo the ring size.
  double Sample(int pen, int ringIndex) const;
  std::string Stamp(int ringIndex) const;

  const trend::TrendBuffer& Raw() const { return *buf_; }
  // The copy itself, for a reader that copies the block in its own way.
  trend::TrendBuffer& Storage() { return *buf_; }

 private:
  std::unique_ptr<trend::TrendBuffer> buf_;
};

// The text of a fixed-size field: up to its first NUL, and never its last
// byte, which belongs to the NUL.
std::string FieldText(const char* field, std::size_t size);

// Ring index i taken modulo the ring, for any int.
inline int RingIndex(long long i) {
  long long r = i % trend::kRingSlots;
  return static_cast<int>(r < 0 ? r + trend::kRingSlots : r);
}

}  // namespace vrx::viewer
