#pragma once
// TrendChartView: the viewer's form. A table of the eight pens over the chart;
// once a second it copies the shared buffer, has the core compute the
// repaint, fills the table and repaints the chart from that result only.
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <string>

#include "viewer/core/chart_frame.h"
#include "viewer/core/name_table.h"
#include "viewer/core/trend_source.h"

class QLabel;
class QButtonGroup;

namespace vrx::viewer::ui {

// The chart with its value labels on the left and time labels below.
class TrendPlot : public QWidget {
 public:
  TrendPlot(int chartWidth, int chartHeight, QWidget* parent);

  const ChartSize& Size() const { return size_; }
  // Where the chart's column 0, row 0 lies in this widget.
  QPoint ChartOrigin() const { return {kChartLeft, kChartTop}; }
  // What the next paint shows; null paints an empty chart.
  void Show(const ChartFrame* frame, const std::string& codePage);

  static constexpr int kChartLeft = 78;
  static constexpr int kChartTop = 10;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ChartSize size_;
  QFont labelFont_;
  const ChartFrame* frame_ = nullptr;
  std::string codePage_;
};

class TrendChartView : public QWidget {
 public:
  TrendChartView(const NameTable& names, std::string codePage, QWidget* parent = nullptr);
  ~TrendChartView() override;

  // Opens the buffer and starts the one-second repaint. Returns 0, or the
  // errno value when the buffer cannot be opened: the view then stays
  // passive (labels only, no chart, no timer).
  int Start(const std::string& runtimeDir, const std::string& bufferName);
  // Stops the timer and lets the buffer go (viewerOpen = 0). Idempotent.
  void Shutdown();

  bool Ready() const { return source_.IsOpen(); }
  bool TimerActive() const { return timer_.isActive(); }
  int ScalePen() const { return scalePen_; }
  const ChartFrame& Frame() const { return frame_; }
  TrendPlot* Plot() const { return plot_; }

  // One repaint: read the buffer, compute, fill the table, repaint the chart.
  void Refresh();

 private:
  void SetScalePen(int pen);
  QString Decode(const std::string& bytes) const;

  std::string codePage_;
  TrendSource source_;
  TrendSnapshot snapshot_;
  ChartFrame frame_;
  int scalePen_ = 0;
  QTimer timer_;
  TrendPlot* plot_ = nullptr;
  QLabel* groupName_ = nullptr;
  QButtonGroup* scaleGroup_ = nullptr;
  std::array<QLabel*, trend::kPenCount> loop_{};
  std::array<QLabel*, trend::kPenCount> item_{};
  std::array<QLabel*, trend::kPenCount> value_{};
  std::array<QLabel*, trend::kPenCount> unit_{};
};

}  // namespace vrx::viewer::ui
