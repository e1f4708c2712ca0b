#include "viewer/core/chart_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vrx::viewer {

namespace {

constexpr double kFar = 16777216.0;  // 2^24: far beyond any chart, still exact in an int

// A slot without data. A NaN can only come from a foreign writer; it is
// shown as a gap rather than as a height.
bool IsGap(double v) {
  return v == trend::kNoSample || std::isnan(v);
}

bool InBand(int y, int height) {
  return y >= 0 && y <= height;
}

// The column where the segment from the previous point (yPrev, at x - 1)
// to (y, at x) meets the edge: x - trunc(|y - edge| / |y - yPrev|).
int CrossingColumn(int x, int y, int yPrev, int edge) {
  const long long num = std::llabs(static_cast<long long>(y) - edge);
  const long long den = std::llabs(static_cast<long long>(y) - yPrev);
  return den == 0 ? x : x - static_cast<int>(num / den);
}

}  // namespace

int BandHeight(double v, double scaleMin, double scaleMax, int height) {
  if (scaleMax == scaleMin) return 0;
  const double y = (v - scaleMin) * height / (scaleMax - scaleMin);
  if (std::isnan(y)) return 0;
  return static_cast<int>(std::trunc(std::clamp(y, -kFar, kFar)));
}

int RingStart(int lastIndex, int width) {
  const int count = std::min(width - 1, trend::kRingSlots);
  return RingIndex(static_cast<long long>(lastIndex) - count + 1);
}

std::string FormatFixed(double v, int decimals) {
  // The widest double with 15 decimals takes 309 + 1 + 15 digits and a sign.
  char text[400];
  const int n = std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 15), v);
  return n < 0 ? std::string() : std::string(text, std::min<std::size_t>(n, sizeof text - 1));
}

void TracePen(const TrendSnapshot& snap, int pen, const ChartSize& size, PenCurve& curve,
              std::vector<LabelColumn>* labels) {
  curve.pen = pen;
  auto& ops = curve.ops;
  ops.clear();
  const int last = snap.LastIndex();
  if (last < 0 || pen < 0 || pen >= trend::kPenCount) return;
  const int width = size.width;
  const int height = std::max(size.height, 0);
  // A chart wider than the ring leaves its left columns empty.
  const int count = std::min(width - 1, trend::kRingSlots);
  if (count <= 0) return;
  const int x0 = width - 1 - count;
  const int start = RingStart(last, width);
  const trend::TrendPen& p = snap.Pen(pen);
  const double scaleMin = p.scaleMin;
  const double scaleMax = p.scaleMax;

  // Moves in a row leave no trace: only the last one is kept.
  auto move = [&ops](int x, int row) {
    if (!ops.empty() && ops.back().kind == PathOp::Kind::Move)
      ops.back() = {PathOp::Kind::Move, x, row};
    else
      ops.push_back({PathOp::Kind::Move, x, row});
  };
  auto line = [&ops](int x, int row) { ops.push_back({PathOp::Kind::Line, x, row}); };
  auto edgeOf = [height](int y) { return y > height ? height : 0; };

  int yPrev = 0;
  bool prevGap = false;
  for (int i = 0; i < count; ++i) {
    const int x = x0 + i;
    const int ring = RingIndex(static_cast<long long>(start) + i);
    if (labels && x > 0 && x % kLabelSpacing == 0 &&
        static_cast<int>(labels->size()) < kMaxLabelColumns)
      labels->push_back({ring, x});
    const double v = p.samples[ring];
    const bool gap = IsGap(v);
    if (i == 0) {
      // The first point: a gap counts as 0.0, a height outside the band
      // stands on its edge.
      const int y = BandHeight(gap ? 0.0 : v, scaleMin, scaleMax, height);
      move(x, height - std::clamp(y, 0, height));
      yPrev = y;
      prevGap = gap;
      continue;
    }
    if (gap) {
      move(x, ops.back().y);  // the line breaks; the height stays
      prevGap = true;
      continue;
    }
    const int y = BandHeight(v, scaleMin, scaleMax, height);
    const bool in = InBand(y, height);
    if (prevGap) {
      move(x, height - (in ? y : edgeOf(y)));
    } else {
      const bool prevIn = InBand(yPrev, height);
      if (prevIn && in) {
        line(x, height - y);
      } else if (prevIn) {  // leaving the band
        const int edge = edgeOf(y);
        line(CrossingColumn(x, y, yPrev, edge), height - edge);
      } else if (in) {  // entering it
        const int edge = edgeOf(yPrev);
        move(CrossingColumn(x, y, yPrev, edge), height - edge);
        line(x, height - y);
      } else if ((yPrev > height) != (y > height)) {  // across the whole band
        const int entry = edgeOf(yPrev);
        const int exit = edgeOf(y);
        move(CrossingColumn(x, y, yPrev, entry), height - entry);
        line(CrossingColumn(x, y, yPrev, exit), height - exit);
      }
      // Both outside on one side: nothing.
    }
    yPrev = y;
    prevGap = false;
  }
}

namespace {

void ValueLabels(const TrendSnapshot& snap, const ChartSize& size, ChartFrame& frame) {
  frame.valueLabels.clear();
  frame.thousands = false;
  const int pen = frame.scalePen;
  const bool shown = snap.PenInUse(pen);
  const int height = std::max(size.height, 0);
  const double top = snap.Pen(pen).scaleMax;
  const double step = (snap.Pen(pen).scaleMax - snap.Pen(pen).scaleMin) / 4;
  const int decimals = snap.Decimals(pen);
  for (int i = 0; i < 5; ++i) {
    PlacedText label{8, 2 + i * (height / 4), "0"};
    if (shown) {
      const double v = top - i * step;
      if (v > 100000.0) {
        label.text = FormatFixed(v / 1000, decimals);
        if (i == 0) {
          frame.thousands = true;
          frame.thousandsX = label.x + 16;
          frame.thousandsY = label.y + 16;
        }
      } else {
        label.text = FormatFixed(v, decimals);
      }
    }
    frame.valueLabels.push_back(std::move(label));
  }
}

void TimeLabels(const TrendSnapshot& snap, const ChartSize& size, ChartFrame& frame) {
  frame.timeLabels.clear();
  const int last = snap.LastIndex();
  if (last < 0 || !snap.HeaderReady()) return;
  const int cw = size.charWidth > 0 ? size.charWidth : 12;
  frame.timeLabels.push_back({size.width - 19 * cw + 8, 18, snap.Stamp(last)});
  for (const LabelColumn& c : frame.labelColumns) {
    const std::string stamp = snap.Stamp(c.ringIndex);
    const std::size_t space = stamp.find(' ');
    if (space == std::string::npos) continue;
    frame.timeLabels.push_back({c.x - 2 * cw + 1, 2, stamp.substr(space + 1)});
  }
}

}  // namespace

void ComputeChart(const TrendSnapshot& snap, const ChartSize& size, int scalePen,
                  ChartFrame& frame) {
  frame.size = size;
  frame.scalePen = std::clamp(scalePen, 0, trend::kPenCount - 1);
  frame.labelColumns.clear();

  // Curves: one per pen in use; the first of them finds the label columns.
  std::size_t used = 0;
  for (int k = 0; k < trend::kPenCount; ++k) {
    if (!snap.PenInUse(k)) continue;
    if (frame.curves.size() <= used) frame.curves.emplace_back();
    TracePen(snap, k, size, frame.curves[used], used == 0 ? &frame.labelColumns : nullptr);
    ++used;
  }
  frame.curves.resize(used);

  TimeLabels(snap, size, frame);
  ValueLabels(snap, size, frame);

  const int height = std::max(size.height, 0);
  frame.gridRows.clear();
  for (int i = 1; i <= 3; ++i) {
    const int y = 2 + i * (height / 4);
    if (y < height) frame.gridRows.push_back(y);
  }
  frame.gridColumns.clear();
  for (const LabelColumn& c : frame.labelColumns) frame.gridColumns.push_back(c.x);

  // The table. Headers that are not ready are not shown.
  frame.groupName = snap.HeaderReady() ? snap.GroupName() : std::string();
  const int last = snap.LastIndex();
  for (int k = 0; k < trend::kPenCount; ++k) {
    PenRow& row = frame.rows[k];
    row.inUse = snap.PenInUse(k);
    row.hasValue = false;
    if (!row.inUse) {
      row.loop.clear();
      row.item.clear();
      row.unit.clear();
      continue;
    }
    const trend::TrendPen& p = snap.Pen(k);
    row.loop = std::to_string(static_cast<long long>(p.station) + 1) + " - " +
               std::to_string(static_cast<long long>(p.channel) + 1);
    row.item = snap.ItemName(k);
    row.unit = snap.UnitText(k);
    if (last >= 0) {
      const double v = snap.Sample(k, last);
      row.hasValue = true;
      row.value = IsGap(v) ? std::string("-") : FormatFixed(v, snap.Decimals(k));
    }
  }
}

}  // namespace vrx::viewer
