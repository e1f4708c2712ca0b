#pragma once
// Everything one repaint of the trend chart draws, computed from a snapshot
// of the buffer without any drawing surface: the curves as moves and lines,
// the time and value labels with their places, the grid and the table
// texts. The window only paints what is here.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/core/trend_snapshot.h"

namespace vrx::viewer {

struct Rgb {
  int r, g, b;
};

// Pen colours, pen 1 first.
inline constexpr std::array<Rgb, trend::kPenCount> kPenColours{{{0, 0, 255},
                                                                {255, 0, 0},
                                                                {0, 255, 0},
                                                                {255, 0, 255},
                                                                {0, 255, 255},
                                                                {128, 0, 0},
                                                                {184, 134, 11},
                                                                {0, 128, 0}}};
inline constexpr Rgb kGridColour{128, 128, 128};

inline constexpr int kLabelSpacing = 60;     // chart columns between time labels
inline constexpr int kMaxLabelColumns = 17;  // columns 60..1020

// A step of a curve in chart pixels (row 0 is the top of the chart).
struct PathOp {
  enum class Kind : std::uint8_t { Move, Line };
  Kind kind;
  int x;
  int y;
  bool operator==(const PathOp&) const = default;
};

struct PenCurve {
  int pen = 0;  // 0..7
  std::vector<PathOp> ops;
};

struct LabelColumn {
  int ringIndex;
  int x;
};

struct PlacedText {
  int x;
  int y;             // top of the text
  std::string text;  // bytes of the buffer's code page
};

struct PenRow {
  bool inUse = false;
  std::string loop;  // "station - channel", both counted from 1
  std::string item;
  std::string unit;
  // Whether the value text is to be written; a pen not in use keeps what it
  // showed last.
  bool hasValue = false;
  std::string value;
};

struct ChartSize {
  int width = 0;       // W, chart columns
  int height = 0;      // H, chart rows
  int charWidth = 12;  // width of "a" in the label font
};

struct ChartFrame {
  ChartSize size;
  std::vector<PenCurve> curves;  // pens in use, in pen order
  std::vector<LabelColumn> labelColumns;
  std::vector<PlacedText> timeLabels;  // relative to the time-label origin
  int scalePen = 0;
  std::vector<PlacedText> valueLabels;  // relative to the value-label area
  bool thousands = false;               // "×1000" beside the first value label
  int thousandsX = 0, thousandsY = 0;
  std::vector<int> gridRows;     // dotted horizontal lines across the chart
  std::vector<int> gridColumns;  // dotted vertical lines at the label columns
  std::string groupName;
  std::array<PenRow, trend::kPenCount> rows;
};

// Height of a value in the band: trunc((v - min) * H / (max - min)), 0 when
// the scale is empty or not a number; held within +-2^24 so that a value
// far outside the scale still says on which side it lies.
int BandHeight(double v, double scaleMin, double scaleMax, int height);

// First ring index drawn when lastIndex is the newest and the chart has W
// columns: the newest sample lies in column W - 2.
int RingStart(int lastIndex, int width);

// "%.<decimals>f".
std::string FormatFixed(double v, int decimals);

// The curve of one pen and, when labels is given, the label columns met on
// the way. Clears ops first (keeps its capacity).
void TracePen(const TrendSnapshot& snap, int pen, const ChartSize& size, PenCurve& curve,
              std::vector<LabelColumn>* labels);

// The whole repaint. frame's vectors keep their capacity from one call to
// the next. scalePen is held to 0..7.
void ComputeChart(const TrendSnapshot& snap, const ChartSize& size, int scalePen,
                  ChartFrame& frame);

}  // namespace vrx::viewer
