// vrx-trend's once-a-second repaint: the geometry of eight pens over a full
// ring (copy of the shared block, ring walk, clipping, labels, table texts),
// and that geometry painted into an image as the chart widget paints it. A
// program of its own, as the painting needs a QApplication first.
//   build/bench/vrx_viewer_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "viewer/core/chart_frame.h"
#include "viewer/ui/trend_chart_view.h"

namespace {

using vrx::trend::TrendBuffer;

// A full ring on every pen: waves that leave the band now and then, and a
// failed read every 97 samples.
std::unique_ptr<TrendBuffer> FullBuffer() {
  auto b = std::make_unique<TrendBuffer>();
  b->headerReady = 1;
  b->lastIndex = 517;
  std::strcpy(b->groupName, "Dryer temperatures");
  for (int i = 0; i < vrx::trend::kRingSlots; ++i)
    std::snprintf(b->timeStamps[i], vrx::trend::kStampSize, "2026/12/16 %02d:%02d:%02d", i / 3600,
                  i / 60 % 60, i % 60);
  for (int k = 0; k < vrx::trend::kPenCount; ++k) {
    auto& p = b->pens[k];
    p.defined = p.sampled = 1;
    p.station = k / 4;
    p.channel = k % 4;
    p.decimals = 1;
    p.scaleMin = 0;
    p.scaleMax = 400;
    std::snprintf(p.itemName, sizeof p.itemName, "PV Loop %d", k + 1);
    std::strcpy(p.unitText, "degC");
    for (int i = 0; i < vrx::trend::kRingSlots; ++i)
      p.samples[i] =
          i % 97 == 50 ? vrx::trend::kNoSample : 200 + 230 * std::sin(i / (15.0 + 4 * k) + k);
  }
  return b;
}

void BM_RepaintGeometry(benchmark::State& state) {
  const auto shared = FullBuffer();
  const vrx::viewer::ChartSize size{static_cast<int>(state.range(0)), 460, 7};
  vrx::viewer::TrendSnapshot snap;
  vrx::viewer::ChartFrame frame;
  for (auto _ : state) {
    snap.Take(shared.get(), sizeof(TrendBuffer));
    vrx::viewer::ComputeChart(snap, size, 0, frame);
    benchmark::DoNotOptimize(frame.curves.data());
  }
  std::size_t ops = 0;
  for (const auto& c : frame.curves) ops += c.ops.size();
  state.counters["ops"] = static_cast<double>(ops);
}
// 980: the viewer's chart; 1101: a chart that shows the whole ring.
BENCHMARK(BM_RepaintGeometry)->Arg(980)->Arg(1101)->Unit(benchmark::kMicrosecond);

void BM_RepaintPaint(benchmark::State& state) {
  const auto shared = FullBuffer();
  vrx::viewer::ui::TrendPlot plot(static_cast<int>(state.range(0)), 460, nullptr);
  vrx::viewer::TrendSnapshot snap;
  vrx::viewer::ChartFrame frame;
  QImage image(plot.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    snap.Take(shared.get(), sizeof(TrendBuffer));
    vrx::viewer::ComputeChart(snap, plot.Size(), 0, frame);
    plot.Show(&frame, "CP1252");
    plot.render(&image);
  }
}
BENCHMARK(BM_RepaintPaint)->Arg(980)->Arg(1101)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
