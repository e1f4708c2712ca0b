#include "viewer/core/chart_frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace vrx::viewer {
namespace {

using Kind = PathOp::Kind;
constexpr double kGap = trend::kNoSample;

PathOp M(int x, int y) {
  return {Kind::Move, x, y};
}
PathOp L(int x, int y) {
  return {Kind::Line, x, y};
}

// A buffer as the loader prepares it, built in memory.
class Buffer {
 public:
  Buffer() : b_(std::make_unique<trend::TrendBuffer>()) {
    b_->headerReady = 1;
    b_->lastIndex = -1;
    for (auto& p : b_->pens)
      for (double& d : p.samples) d = kGap;
  }
  trend::TrendPen& UsePen(int k, double min, double max, int decimals = 0) {
    trend::TrendPen& p = b_->pens[k];
    p.defined = p.sampled = 1;
    p.scaleMin = min;
    p.scaleMax = max;
    p.decimals = decimals;
    return p;
  }
  // Writes values of pen k at ring indices from..from+n-1 and makes the
  // last of them the newest.
  void Samples(int k, int from, std::initializer_list<double> values) {
    int i = from;
    for (double v : values) b_->pens[k].samples[RingIndex(i++)] = v;
    b_->lastIndex = RingIndex(i - 1);
  }
  void Stamp(int i, const char* text) { std::strcpy(b_->timeStamps[i], text); }
  trend::TrendBuffer& operator*() { return *b_; }
  trend::TrendBuffer* operator->() { return b_.get(); }
  TrendSnapshot Snap() const {
    TrendSnapshot s;
    s.Take(b_.get(), sizeof(trend::TrendBuffer));
    return s;
  }

 private:
  std::unique_ptr<trend::TrendBuffer> b_;
};

PenCurve Trace(const Buffer& b, int pen, int w, int h) {
  PenCurve c;
  TracePen(b.Snap(), pen, {w, h, 7}, c, nullptr);
  return c;
}

// The ops after the last move before column x (the part of the curve that
// matters at the end of a short trace).
std::vector<PathOp> TailFrom(const PenCurve& c, int x) {
  std::vector<PathOp> out;
  for (const PathOp& op : c.ops)
    if (op.x >= x) out.push_back(op);
  return out;
}

TEST(ChartRingWalk, SixSamplesOnAWideChartEndInTheSecondLastColumn) {
  Buffer b;
  b.UsePen(0, 0, 100);
  b.Samples(0, 0, {10, 20, 30, 40, 50, 60});  // lastIndex 5
  EXPECT_EQ(RingStart(5, 700), 407);
  const PenCurve c = Trace(b, 0, 700, 200);
  // The empty slots leave no line: one move (to sample 0 in column 693),
  // then the lines of samples 1..5 up to column 698; column 699 stays empty.
  const std::vector<PathOp> expected{M(693, 180), L(694, 160), L(695, 140),
                                     L(696, 120), L(697, 100), L(698, 80)};
  EXPECT_EQ(c.ops, expected);
}

TEST(ChartRingWalk, StartIndexWrapsAtTheRingSize) {
  EXPECT_EQ(RingStart(699, 700), 1);  // lastIndex >= W - 1: no wrap
  EXPECT_EQ(RingStart(698, 700), 0);
  EXPECT_EQ(RingStart(697, 700), 1099);  // wraps at 1100, not 1024
  EXPECT_EQ(RingStart(0, 2), 0);         // a chart of two columns shows one sample
  // The ring of a full buffer runs across index 1099 to 0.
  Buffer b;
  b.UsePen(0, 0, 1100);
  for (int i = 0; i < trend::kRingSlots; ++i) b->pens[0].samples[i] = i;
  b->lastIndex = 3;
  const PenCurve c = Trace(b, 0, 10, 1100);  // samples 1095..1099, 0..3
  const std::vector<PathOp> expected{M(0, 5),    L(1, 4),    L(2, 3),    L(3, 2),   L(4, 1),
                                     L(5, 1100), L(6, 1099), L(7, 1098), L(8, 1097)};
  EXPECT_EQ(c.ops, expected);
}

TEST(ChartRingWalk, ChartWiderThanTheRingLeavesItsLeftColumnsEmpty) {
  Buffer b;
  b.UsePen(0, 0, 10);
  for (double& d : b->pens[0].samples) d = 5;
  b->lastIndex = 1099;
  const PenCurve c = Trace(b, 0, 1200, 10);
  ASSERT_FALSE(c.ops.empty());
  EXPECT_EQ(c.ops.front(), M(99, 5));  // 1100 samples end in column 1198
  EXPECT_EQ(c.ops.back(), L(1198, 5));
  EXPECT_EQ(c.ops.size(), 1100u);
}

TEST(ChartCurve, ValuesBecomeRowsCountedFromTheBottom) {
  Buffer b;
  b.UsePen(0, 0, 100);
  b.Samples(0, 0, {50, 60});
  EXPECT_EQ(BandHeight(50, 0, 100, 200), 100);
  EXPECT_EQ(BandHeight(60, 0, 100, 200), 120);
  EXPECT_EQ(TailFrom(Trace(b, 0, 10, 200), 0), (std::vector<PathOp>{M(7, 100), L(8, 80)}));
  // Heights are cut, not rounded: 0.99 of a row is row 0's height.
  EXPECT_EQ(BandHeight(0.99, 0, 200, 200), 0);
  EXPECT_EQ(BandHeight(-0.99, 0, 200, 200), 0);
  EXPECT_EQ(BandHeight(-1.5, 0, 200, 200), -1);
}

TEST(ChartCurve, EmptyScaleDrawsOnTheBottomRow) {
  Buffer b;
  b.UsePen(0, 50, 50);
  b.Samples(0, 0, {10, 50, 90});
  EXPECT_EQ(Trace(b, 0, 5, 40).ops, (std::vector<PathOp>{M(1, 40), L(2, 40), L(3, 40)}));
}

struct ClipCase {
  const char* what;
  std::initializer_list<double> values;  // drawn in columns 1.. (W = count + 2)
  std::vector<PathOp> ops;
};

TEST(ChartCurve, BandClippingAndGaps) {
  // Scale 0..100 on H = 100: a value is its own height, row = 100 - value.
  // Moves in a row leave only the last one, so a point that starts nothing
  // shows no op of its own.
  const ClipCase cases[] = {
      {"above the band: to the top row and along nothing until it comes back",
       {50, 150, 160, 170, 50},
       {M(1, 50), L(2, 0), M(5, 0), L(5, 50)}},
      {"below the band", {50, -20, -30, 40}, {M(1, 50), L(2, 100), M(4, 100), L(4, 60)}},
      // |y - edge| / |y - yPrev| = 0 when the previous point lies on the
      // edge: the crossing is one column back.
      {"leaving from the edge itself", {100, 130}, {M(1, 0), L(1, 0)}},
      {"across the whole band, down then up",
       {150, -50, 150},
       {M(2, 0), L(2, 100), M(3, 100), L(3, 0)}},
      {"a failed read breaks the line at the same height",
       {30, 40, kGap, kGap, 60, 70},
       {M(1, 70), L(2, 60), M(5, 40), L(6, 30)}},
      {"after a gap, a value outside starts on its edge", {30, kGap, 130, 60}, {M(4, 0), L(4, 40)}},
      {"entering from above after an empty slot", {250, 40}, {M(2, 0), L(2, 60)}},
      {"first point missing counts as zero", {kGap, 30}, {M(2, 70)}},
      {"band edges are inside", {0, 100, 0}, {M(1, 100), L(2, 0), L(3, 100)}},
  };
  for (const ClipCase& c : cases) {
    Buffer b;
    b.UsePen(0, 0, 100);
    b.Samples(0, 0, c.values);
    const int w = static_cast<int>(c.values.size()) + 2;  // column 0 shows an empty slot
    const PenCurve curve = Trace(b, 0, w, 100);
    EXPECT_EQ(TailFrom(curve, 1), c.ops) << c.what;
  }
}

TEST(ChartCurve, CurveNeverLeavesTheChart) {
  // Hostile scales and samples: NaN, infinities, huge values.
  Buffer b;
  trend::TrendPen& p = b.UsePen(0, -1e308, 1e308);
  p.scaleMin = std::nan("");
  b.Samples(0, 0, {1e308, -1e308, std::nan(""), HUGE_VAL, -HUGE_VAL, 5});
  for (double mn : {std::nan(""), -HUGE_VAL, 0.0, 1e300}) {
    b->pens[0].scaleMin = mn;
    const PenCurve c = Trace(b, 0, 20, 50);
    for (const PathOp& op : c.ops) {
      EXPECT_GE(op.x, 0);
      EXPECT_LE(op.x, 18);
      EXPECT_GE(op.y, 0);
      EXPECT_LE(op.y, 50);
    }
  }
}

TEST(ChartLabels, ValueLabelsOfTheScalePen) {
  Buffer b;
  b.UsePen(2, 0, 200000, 0);
  b.Samples(2, 0, {1});
  ChartFrame f;
  ComputeChart(b.Snap(), {400, 200, 7}, 2, f);
  std::vector<std::string> texts;
  for (const auto& l : f.valueLabels) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"200", "150", "100000", "50000", "0"}));
  EXPECT_TRUE(f.thousands);
  EXPECT_EQ(f.valueLabels[0].x, 8);
  EXPECT_EQ(f.valueLabels[0].y, 2);
  EXPECT_EQ(f.valueLabels[3].y, 2 + 3 * 50);
  EXPECT_EQ(f.thousandsX, 8 + 16);
  EXPECT_EQ(f.thousandsY, 2 + 16);

  // Decimals of the pen; no thousands mark within 100000.
  b.UsePen(1, -10, 30, 2);
  ComputeChart(b.Snap(), {400, 200, 7}, 1, f);
  texts.clear();
  for (const auto& l : f.valueLabels) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"30.00", "20.00", "10.00", "0.00", "-10.00"}));
  EXPECT_FALSE(f.thousands);

  // A pen not in use as the scale pen: five zeros.
  ComputeChart(b.Snap(), {400, 200, 7}, 6, f);
  for (const auto& l : f.valueLabels) EXPECT_EQ(l.text, "0");
  b->pens[1].sampled = 0;  // defined but not sampled
  ComputeChart(b.Snap(), {400, 200, 7}, 1, f);
  for (const auto& l : f.valueLabels) EXPECT_EQ(l.text, "0");
}

TEST(ChartLabels, TimeLabelsEverySixtyColumnsOfTheFirstPenInUse) {
  Buffer b;
  b.UsePen(3, 0, 100);
  b.UsePen(5, 0, 100);
  for (int i = 0; i < trend::kRingSlots; ++i) {
    b->pens[3].samples[i] = 50;
    // Unsigned and wrapped, so the compiler sees two digits each.
    const unsigned u = static_cast<unsigned>(i);
    std::snprintf(b->timeStamps[i], trend::kStampSize, "2026/12/16 %02u:%02u:%02u", u / 3600 % 24,
                  u / 60 % 60, u % 60);
  }
  b->lastIndex = 1050;
  ChartFrame f;
  const int w = 1024;
  ComputeChart(b.Snap(), {w, 300, 7}, 0, f);
  const int start = RingStart(1050, w);   // column 0 shows this index
  ASSERT_EQ(f.labelColumns.size(), 17u);  // 60 .. 1020
  for (std::size_t i = 0; i < 17; ++i) {
    EXPECT_EQ(f.labelColumns[i].x, 60 * static_cast<int>(i + 1));
    EXPECT_EQ(f.labelColumns[i].ringIndex, RingIndex(start + 60 * (i + 1)));
  }
  ASSERT_EQ(f.timeLabels.size(), 18u);
  EXPECT_EQ(f.timeLabels[0].text, "2026/12/16 00:17:30");  // the newest, index 1050
  EXPECT_EQ(f.timeLabels[0].x, w - 19 * 7 + 8);
  EXPECT_EQ(f.timeLabels[0].y, 18);
  const int first = RingIndex(start + 60);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", first / 3600, first / 60 % 60,
                first % 60);
  EXPECT_EQ(f.timeLabels[1].text, expected);
  EXPECT_EQ(f.timeLabels[1].x, 60 - 2 * 7 + 1);
  EXPECT_EQ(f.timeLabels[1].y, 2);
  EXPECT_EQ(f.gridColumns.size(), 17u);

  // Empty stamps and stamps without a space give no label; the columns stay.
  b->timeStamps[RingIndex(start + 60)][0] = '\0';
  std::strcpy(b->timeStamps[RingIndex(start + 120)], "nospace");
  ComputeChart(b.Snap(), {w, 300, 7}, 0, f);
  EXPECT_EQ(f.timeLabels.size(), 16u);
  EXPECT_EQ(f.gridColumns.size(), 17u);
  // A narrower chart records fewer columns.
  ComputeChart(b.Snap(), {500, 300, 7}, 0, f);
  EXPECT_EQ(f.labelColumns.size(), 8u);
}

TEST(ChartLabels, WithoutAPenInUseOnlyTheNewestStampShows) {
  Buffer b;
  b.Samples(0, 0, {1, 2, 3});
  b.Stamp(2, "2026/12/16 10:00:02");
  ChartFrame f;
  ComputeChart(b.Snap(), {300, 100, 7}, 0, f);
  EXPECT_TRUE(f.curves.empty());
  EXPECT_TRUE(f.labelColumns.empty());
  EXPECT_TRUE(f.gridColumns.empty());
  ASSERT_EQ(f.timeLabels.size(), 1u);
  EXPECT_EQ(f.timeLabels[0].text, "2026/12/16 10:00:02");
}

TEST(ChartFrameTest, GridRowsAtQuartersInsideTheChart) {
  Buffer b;
  ChartFrame f;
  ComputeChart(b.Snap(), {300, 200, 7}, 0, f);
  EXPECT_EQ(f.gridRows, (std::vector<int>{52, 102, 152}));
  ComputeChart(b.Snap(), {300, 8, 7}, 0, f);
  EXPECT_EQ(f.gridRows, (std::vector<int>{4, 6}));  // 8 is not inside
}

TEST(ChartFrameTest, TableTextsAndNewestValues) {
  Buffer b;
  std::strcpy(b->groupName, "Dryer");
  trend::TrendPen& p = b.UsePen(0, 0, 100, 1);
  p.station = 2;
  p.channel = 3;
  std::strcpy(p.itemName, "PV");
  std::strcpy(p.unitText, "degC");
  b.UsePen(1, 0, 100, 2);
  b.Samples(0, 0, {12.34});
  b->pens[1].samples[0] = kGap;
  ChartFrame f;
  ComputeChart(b.Snap(), {300, 100, 7}, 0, f);
  EXPECT_EQ(f.groupName, "Dryer");
  EXPECT_TRUE(f.rows[0].inUse);
  EXPECT_EQ(f.rows[0].loop, "3 - 4");
  EXPECT_EQ(f.rows[0].item, "PV");
  EXPECT_EQ(f.rows[0].unit, "degC");
  EXPECT_TRUE(f.rows[0].hasValue);
  EXPECT_EQ(f.rows[0].value, "12.3");
  EXPECT_EQ(f.rows[1].value, "-");  // a failed read
  EXPECT_FALSE(f.rows[2].inUse);
  EXPECT_FALSE(f.rows[2].hasValue);  // its value text keeps what it showed
  EXPECT_EQ(f.rows[2].loop, "");

  // No sample yet: headers show, values are not written.
  b->lastIndex = -1;
  ComputeChart(b.Snap(), {300, 100, 7}, 0, f);
  EXPECT_EQ(f.rows[0].item, "PV");
  EXPECT_FALSE(f.rows[0].hasValue);
  EXPECT_TRUE(f.timeLabels.empty());
  EXPECT_TRUE(f.curves[0].ops.empty());
}

TEST(ChartFrameTest, HeadersNotReadyShowNothing) {
  Buffer b;
  std::strcpy(b->groupName, "Half written");
  b.UsePen(0, 0, 100);
  b.Samples(0, 0, {1, 2});
  b.Stamp(1, "2026/12/16 10:00:02");
  b->headerReady = 0;
  ChartFrame f;
  ComputeChart(b.Snap(), {300, 100, 7}, 0, f);
  EXPECT_TRUE(f.curves.empty());
  EXPECT_TRUE(f.timeLabels.empty());
  EXPECT_EQ(f.groupName, "");
  EXPECT_FALSE(f.rows[0].inUse);
  for (const auto& l : f.valueLabels) EXPECT_EQ(l.text, "0");
}

TEST(ChartFrameTest, HostileFieldsStayWithinTheBuffer) {
  Buffer b;
  std::memset(b->groupName, 'G', sizeof b->groupName);  // no NUL anywhere
  trend::TrendPen& p = b.UsePen(0, 0, 100, 1000000);
  std::memset(p.itemName, 'I', sizeof p.itemName);
  std::memset(p.unitText, 'U', sizeof p.unitText);
  p.station = INT_MAX;
  p.channel = INT_MIN;
  b.Samples(0, 0, {1e300});
  std::memset(b->timeStamps[0], '9', trend::kStampSize);
  ChartFrame f;
  ComputeChart(b.Snap(), {300, 100, 7}, 99, f);
  EXPECT_EQ(f.groupName, std::string(32, 'G'));
  EXPECT_EQ(f.rows[0].item, std::string(32, 'I'));
  EXPECT_EQ(f.rows[0].unit, std::string(22, 'U'));
  EXPECT_EQ(f.rows[0].loop, "2147483648 - -2147483647");
  EXPECT_EQ(f.scalePen, 7);  // held to the pens there are
  // Decimals are held to 15; the widest double still fits its text.
  EXPECT_EQ(f.rows[0].value.size(), 301u + 1 + 15);
  EXPECT_EQ(f.timeLabels[0].text, std::string(20, '9'));

  for (std::int32_t last : {1100, 5000, -2, INT_MIN}) {
    b->lastIndex = last;
    ComputeChart(b.Snap(), {300, 100, 7}, 0, f);
    EXPECT_TRUE(f.curves[0].ops.empty()) << last;
    EXPECT_TRUE(f.timeLabels.empty()) << last;
    EXPECT_FALSE(f.rows[0].hasValue) << last;
  }
}

TEST(ChartFrameTest, ShortBlockReadsAsZeroBeyondItsEnd) {
  Buffer b;
  b.UsePen(0, 0, 100);
  b.Samples(0, 0, {5});
  TrendSnapshot s;
  s.Take(&*b, 12);  // viewerOpen, headerReady and lastIndex only
  EXPECT_TRUE(s.HeaderReady());
  EXPECT_EQ(s.LastIndex(), 0);
  EXPECT_FALSE(s.PenInUse(0));
}

}  // namespace
}  // namespace vrx::viewer
