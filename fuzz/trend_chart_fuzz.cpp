// Fuzz target: the trend chart's geometry over any buffer contents. The
// viewer reads a block that another process writes without a lock (and
// that any program of the user could write), so whatever it holds:
//   no read outside the buffer copy (the sanitizers watch), no undefined
//   arithmetic (NaN, infinities and huge values into integer rows);
//   every curve point lies inside the chart, a curve starts with a move and
//   has at most two steps a column; label columns are multiples of 60 in
//   the chart and name ring indices; texts keep within their fields;
//   the same buffer gives the same picture twice.
//
// Input: byte 0 picks the form (even: the bytes are the block from offset 0,
// zeros beyond; odd: a prepared buffer whose header, pen headers and then
// samples the bytes overwrite), bytes 1..4 the chart's width and height,
// byte 5 the width of "a", byte 6 the scale pen (any value).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "viewer/core/chart_frame.h"

namespace {

using vrx::trend::TrendBuffer;
namespace v = vrx::viewer;

void Prepare(TrendBuffer& b) {
  std::memset(&b, 0, sizeof b);
  b.headerReady = 1;
  b.lastIndex = 700;
  std::strcpy(b.groupName, "Group");
  for (int i = 0; i < vrx::trend::kRingSlots; ++i) {
    // Unsigned and wrapped, so the compiler sees two digits each.
    const unsigned u = static_cast<unsigned>(i);
    std::snprintf(b.timeStamps[i], vrx::trend::kStampSize, "2026/12/16 %02u:%02u:%02u",
                  u / 3600 % 24, u / 60 % 60, u % 60);
  }
  for (int k = 0; k < vrx::trend::kPenCount; ++k) {
    auto& p = b.pens[k];
    p.defined = p.sampled = 1;
    p.scaleMax = 100;
    for (int i = 0; i < vrx::trend::kRingSlots; ++i) p.samples[i] = (i * (k + 3)) % 150 - 20;
  }
}

void Overlay(TrendBuffer& b, const std::uint8_t* data, std::size_t size) {
  auto* raw = reinterpret_cast<std::uint8_t*>(&b);
  auto put = [&](std::size_t offset, std::size_t len) {
    const std::size_t n = std::min(len, size);
    std::memcpy(raw + offset, data, n);
    data += n;
    size -= n;
  };
  put(0, offsetof(TrendBuffer, timeStamps));
  for (int k = 0; k < vrx::trend::kPenCount; ++k)
    put(offsetof(TrendBuffer, pens) + k * sizeof(vrx::trend::TrendPen),
        offsetof(vrx::trend::TrendPen, samples));
  for (int k = 0; k < vrx::trend::kPenCount; ++k)
    put(offsetof(TrendBuffer, pens) + k * sizeof(vrx::trend::TrendPen) +
            offsetof(vrx::trend::TrendPen, samples),
        sizeof(b.pens[k].samples));
}

bool SameOps(const v::ChartFrame& a, const v::ChartFrame& b) {
  if (a.curves.size() != b.curves.size()) return false;
  for (std::size_t i = 0; i < a.curves.size(); ++i)
    if (a.curves[i].pen != b.curves[i].pen || a.curves[i].ops != b.curves[i].ops) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const bool prepared = data[0] & 1;
  v::ChartSize chart;
  chart.width = (data[1] | data[2] << 8) % 1400;
  chart.height = (data[3] | data[4] << 8) % 1200;
  chart.charWidth = data[5] % 40;
  const int scalePen = static_cast<std::int8_t>(data[6]);
  data += 7;
  size -= 7;

  static auto buffer = std::make_unique<TrendBuffer>();
  v::TrendSnapshot snap;
  if (prepared) {
    // The prepared buffer is made once; each input starts from a copy.
    static const auto base = [] {
      auto b = std::make_unique<TrendBuffer>();
      Prepare(*b);
      return b;
    }();
    std::memcpy(buffer.get(), base.get(), sizeof(TrendBuffer));
    Overlay(*buffer, data, size);
    snap.Take(buffer.get(), sizeof(TrendBuffer));
  } else {
    snap.Take(data, size);
  }

  static v::ChartFrame frame;
  v::ComputeChart(snap, chart, scalePen, frame);

  const int w = chart.width;
  const int h = chart.height;
  const std::size_t columns = w > 1 ? std::min(w - 1, vrx::trend::kRingSlots) : 0;
  VRX_FUZZ_CHECK(frame.curves.size() <= vrx::trend::kPenCount);
  for (const v::PenCurve& c : frame.curves) {
    VRX_FUZZ_CHECK(snap.PenInUse(c.pen));
    VRX_FUZZ_CHECK(c.ops.size() <= 2 * columns + 1);
    VRX_FUZZ_CHECK(c.ops.empty() || c.ops.front().kind == v::PathOp::Kind::Move);
    for (const v::PathOp& op : c.ops) {
      VRX_FUZZ_CHECK(op.x >= 0 && op.x <= w - 2);
      VRX_FUZZ_CHECK(op.y >= 0 && op.y <= h);
    }
  }
  VRX_FUZZ_CHECK(frame.labelColumns.size() <= v::kMaxLabelColumns);
  for (const v::LabelColumn& c : frame.labelColumns) {
    VRX_FUZZ_CHECK(c.x > 0 && c.x % v::kLabelSpacing == 0 && c.x <= w - 2);
    VRX_FUZZ_CHECK(c.ringIndex >= 0 && c.ringIndex < vrx::trend::kRingSlots);
  }
  VRX_FUZZ_CHECK(frame.timeLabels.size() <= v::kMaxLabelColumns + 1);
  for (const v::PlacedText& t : frame.timeLabels)
    VRX_FUZZ_CHECK(t.text.size() < vrx::trend::kStampSize);
  VRX_FUZZ_CHECK(frame.valueLabels.size() == 5);
  for (const v::PlacedText& t : frame.valueLabels)
    VRX_FUZZ_CHECK(!t.text.empty() && t.text.size() < 400);
  VRX_FUZZ_CHECK(frame.scalePen >= 0 && frame.scalePen < vrx::trend::kPenCount);
  VRX_FUZZ_CHECK(frame.gridRows.size() <= 3);
  for (int y : frame.gridRows) VRX_FUZZ_CHECK(y > 0 && y < h);
  VRX_FUZZ_CHECK(frame.groupName.size() < vrx::trend::kNameSize);
  for (const v::PenRow& r : frame.rows) {
    VRX_FUZZ_CHECK(r.item.size() < vrx::trend::kNameSize);
    VRX_FUZZ_CHECK(r.unit.size() < vrx::trend::kUnitSize);
    VRX_FUZZ_CHECK(r.loop.size() <= 25);
    VRX_FUZZ_CHECK(!r.hasValue || r.inUse);
  }

  static v::ChartFrame again;
  v::ComputeChart(snap, chart, scalePen, again);
  VRX_FUZZ_CHECK(SameOps(frame, again) && again.timeLabels.size() == frame.timeLabels.size());
  return 0;
}
