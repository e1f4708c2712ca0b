/*
 * Turns a running count into a percentage for the progress control; the fields are atomics, so the
 * transfer thread can advance the meter while other threads read it.
 */
#include "loader/base/meter.h"

namespace vrx::core {

void Meter::Reset(int total) {
  total_ = total;
  done_ = 0;
  position_ = 0;
  if (auto* port = port_.load()) port->MeterPosition(0);
}

void Meter::Advance(int n) {
  int total = total_.load();
  // A zero total (never reset, or reset to 0) ignores advances, which keeps the division below
  // away from zero.
  if (total == 0) return;
  int done = done_ += n;
  // Computed in long long so done * 100 cannot overflow int: total 250 with done 125 gives 50.
  int pos = static_cast<int>(static_cast<long long>(done) * 100 / total);
  position_ = pos;
  if (auto* port = port_.load()) port->MeterPosition(pos);
}

}  // namespace vrx::core
