/*
 * Builds the pen table and draws the chart from a ChartFrame. Each Refresh copies TrendSource into
 * snapshot_, lets ComputeChart fill frame_ for the plot's size and the scale pen, copies frame_'s
 * decoded texts into the labels and hands frame_ to TrendPlot by pointer. The plot keeps only that
 * pointer and paints from it later, on Qt's paint event. Start must open the source before the
 * timer runs; Refresh and SetScalePen do nothing while it is closed.
 */
#include "viewer/ui/trend_chart_view.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QVBoxLayout>

#include "common/codepage.h"

namespace vrx::viewer::ui {

namespace {

QColor ColourOf(const Rgb& c) {
  return QColor(c.r, c.g, c.b);
}

QString DecodeBytes(const std::string& bytes, const std::string& codePage) {
  return QString::fromStdString(ToUtf8(bytes, codePage));
}

}  // namespace

// With the view's 980 by 460 chart the widget is fixed at 78+980+44 = 1102 by 10+460+1+40 = 511
// pixels.
TrendPlot::TrendPlot(int chartWidth, int chartHeight, QWidget* parent) : QWidget(parent) {
  size_.width = chartWidth;
  size_.height = chartHeight;
  labelFont_ = font();
  labelFont_.setPixelSize(12);
  labelFont_.setWeight(QFont::Normal);
  const int cw = QFontMetrics(labelFont_).horizontalAdvance(QLatin1Char('a'));
  // A font reporting no advance falls back to 12, so ChartSize never carries a character width of
  // zero.
  size_.charWidth = cw > 0 ? cw : 12;
  // Room for the value labels on the left and two rows of time labels below.
  setFixedSize(kChartLeft + chartWidth + 44, kChartTop + chartHeight + 1 + 40);
}

void TrendPlot::Show(const ChartFrame* frame, const std::string& codePage) {
  frame_ = frame;
  codePage_ = codePage;
  update();
}

void TrendPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = size_.width;
  const int h = size_.height;
  // One row more than h, so rows 0 to h all fall inside the chart and its clip.
  const QRect chart(kChartLeft, kChartTop, w, h + 1);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(chart.adjusted(-1, -1, 0, 0));
  p.fillRect(chart, Qt::white);
  // Without a frame only the border and the white chart are drawn: no labels, grid or curves.
  if (!frame_) return;
  const ChartFrame& f = *frame_;
  p.setFont(labelFont_);
  const int ascent = QFontMetrics(labelFont_).ascent();

  // Value labels: their area starts just left of the chart's top and ends 4
  // pixels before the chart.
  const QRect area(1, kChartTop - 6, kChartLeft - 4 - 1, h + 1 + 9);
  p.fillRect(area, palette().color(QPalette::Button));
  // The value labels take the colour of the pen chosen as scale, so they show which curve they
  // measure.
  p.setPen(ColourOf(kPenColours[f.scalePen]));
  for (const PlacedText& t : f.valueLabels)
    p.drawText(area.left() + t.x, area.top() + t.y + ascent, DecodeBytes(t.text, codePage_));
  if (f.thousands)
    p.drawText(area.left() + f.thousandsX, area.top() + f.thousandsY + ascent,
               QStringLiteral(u"\u00D71000"));

  // Time labels under the chart's left end.
  p.setPen(palette().color(QPalette::WindowText));
  const QPoint timeOrigin(kChartLeft, kChartTop + h + 2);
  for (const PlacedText& t : f.timeLabels)
    p.drawText(timeOrigin.x() + t.x, timeOrigin.y() + t.y + ascent, DecodeBytes(t.text, codePage_));

  // After clipping and translating, grid and curve coordinates are chart-relative with column 0,
  // row 0 at ChartOrigin, and anything outside the chart is cut off.
  p.setClipRect(chart);
  p.translate(chart.topLeft());
  QPen grid(ColourOf(kGridColour), 1, Qt::DotLine);
  p.setPen(grid);
  // The dotted grid is drawn first so that the curves lie over it.
  for (int y : f.gridRows) p.drawLine(0, y, w, y);
  for (int x : f.gridColumns) p.drawLine(x, 0, x, h);

  // The curves over the grid: each run of lines after a move is one polyline.
  QPolygon run;
  // A Move ends the current run. A run is drawn only with two or more points, so a lone point
  // draws nothing; e.g. Move(0,5) Line(1,6) Move(4,2) Line(5,3) Line(6,3) gives polylines of two
  // and three points.
  for (const PenCurve& c : f.curves) {
    p.setPen(QPen(ColourOf(kPenColours[c.pen]), 1, Qt::SolidLine));
    run.clear();
    for (const PathOp& op : c.ops) {
      if (op.kind == PathOp::Kind::Move) {
        if (run.size() > 1) p.drawPolyline(run);
        run.clear();
      }
      run.append(QPoint(op.x, op.y));
    }
    if (run.size() > 1) p.drawPolyline(run);
  }
}

TrendChartView::TrendChartView(const NameTable& names, std::string codePage, QWidget* parent)
    : QWidget(parent), codePage_(std::move(codePage)) {
  auto text = [&](int n) { return Decode(names.Text(n)); };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 6, 8, 4);

  auto* top = new QHBoxLayout;
  auto* groupLabel = new QLabel(text(kTextGroupLabel), this);
  groupName_ = new QLabel(this);
  groupName_->setObjectName(QStringLiteral("groupName"));
  groupName_->setMinimumWidth(260);
  groupName_->setFrameShape(QFrame::StyledPanel);
  top->addWidget(groupLabel);
  top->addWidget(groupName_);
  top->addStretch(1);
  outer->addLayout(top);

  // The pen table: pens 1..4 on the left, 5..8 on the right.
  auto* table = new QGridLayout;
  table->setHorizontalSpacing(6);
  table->setVerticalSpacing(2);
  scaleGroup_ = new QButtonGroup(this);
  constexpr int kColumns = 6;
  // The left half uses grid columns 0 to 5, the right half (base 7) columns 7 to 12; column 6
  // stays empty as a spacer at least 24 pixels wide.
  for (int half = 0; half < 2; ++half) {
    const int base = half * (kColumns + 1);
    for (int c = 0; c < kColumns; ++c) {
      auto* h = new QLabel(text(kTextPenHeader + c), this);
      // Header 4 is the value column, aligned right like the values below it.
      h->setAlignment(c == 4 ? Qt::AlignRight | Qt::AlignVCenter
                             : Qt::AlignLeft | Qt::AlignVCenter);
      table->addWidget(h, 0, base + c);
    }
    for (int r = 0; r < 4; ++r) {
      // Rows 0 to 3 give pens 1 to 4 on the left and pens 5 to 8 on the right.
      const int k = half * 4 + r;
      auto* number = new QLabel(QString::number(k + 1), this);
      QPalette pal = number->palette();
      pal.setColor(QPalette::WindowText, ColourOf(kPenColours[k]));
      number->setPalette(pal);
      QFont bold = number->font();
      bold.setBold(true);
      number->setFont(bold);
      auto* scale = new QRadioButton(this);
      scale->setObjectName(QStringLiteral("scale%1").arg(k + 1));
      scale->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      // The button's id is the pen index, which idClicked passes on to SetScalePen.
      scaleGroup_->addButton(scale, k);
      loop_[k] = new QLabel(this);
      item_[k] = new QLabel(this);
      value_[k] = new QLabel(this);
      unit_[k] = new QLabel(this);
      loop_[k]->setObjectName(QStringLiteral("loop%1").arg(k + 1));
      item_[k]->setObjectName(QStringLiteral("item%1").arg(k + 1));
      value_[k]->setObjectName(QStringLiteral("value%1").arg(k + 1));
      unit_[k]->setObjectName(QStringLiteral("unit%1").arg(k + 1));
      value_[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      loop_[k]->setMinimumWidth(56);
      item_[k]->setMinimumWidth(200);
      value_[k]->setMinimumWidth(88);
      unit_[k]->setMinimumWidth(60);
      for (QLabel* l : {loop_[k], item_[k], value_[k], unit_[k]})
        l->setFrameShape(QFrame::StyledPanel);
      table->addWidget(number, r + 1, base + 0);
      table->addWidget(scale, r + 1, base + 1);
      table->addWidget(loop_[k], r + 1, base + 2);
      table->addWidget(item_[k], r + 1, base + 3);
      table->addWidget(value_[k], r + 1, base + 4);
      table->addWidget(unit_[k], r + 1, base + 5);
    }
  }
  table->setColumnMinimumWidth(kColumns, 24);
  // Only the item columns, 3 and 10, take extra width.
  table->setColumnStretch(3, 1);
  table->setColumnStretch(kColumns + 1 + 3, 1);
  outer->addLayout(table);

  plot_ = new TrendPlot(980, 460, this);
  outer->addWidget(plot_, 0, Qt::AlignLeft);
  outer->addStretch(1);

  // The first pen is checked to match scalePen_ starting at 0.
  scaleGroup_->button(0)->setChecked(true);
  connect(scaleGroup_, &QButtonGroup::idClicked, this, [this](int k) { SetScalePen(k); });
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
}

TrendChartView::~TrendChartView() {
  Shutdown();
}

QString TrendChartView::Decode(const std::string& bytes) const {
  return DecodeBytes(bytes, codePage_);
}

int TrendChartView::Start(const std::string& runtimeDir, const std::string& bufferName) {
  const int e = source_.Open(runtimeDir, bufferName);
  if (e != 0) return e;
  // Every Start resets the scale to pen 1.
  scaleGroup_->button(0)->setChecked(true);
  scalePen_ = 0;
  Refresh();  // at once, not a second later
  timer_.start();
  return 0;
}

void TrendChartView::Shutdown() {
  timer_.stop();
  source_.Close();
}

void TrendChartView::SetScalePen(int pen) {
  scalePen_ = pen;
  // While the buffer is closed only the choice is stored; the next Refresh after opening uses it.
  if (Ready()) Refresh();
}

void TrendChartView::Refresh() {
  if (!Ready()) return;
  source_.Read(snapshot_);
  ComputeChart(snapshot_, plot_->Size(), scalePen_, frame_);
  groupName_->setText(Decode(frame_.groupName));
  for (int k = 0; k < trend::kPenCount; ++k) {
    const PenRow& row = frame_.rows[k];
    loop_[k]->setText(Decode(row.loop));
    item_[k]->setText(Decode(row.item));
    unit_[k]->setText(Decode(row.unit));
    // Without a value the label keeps the text of an earlier repaint.
    if (row.hasValue) value_[k]->setText(Decode(row.value));
  }
  // The plot stores a pointer to frame_, not a copy; the next paint draws whatever frame_ holds
  // then.
  plot_->Show(&frame_, codePage_);
}

}  // namespace vrx::viewer::ui
