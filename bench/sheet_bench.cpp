// The parameter sheet with the largest control group of the delivered tables
// (English folder): refreshing the cache and the model, and repainting the
// visible cells while the view scrolls across the loop columns. Arguments:
// the number of controller stations (4 loop columns each), and 0 for the
// largest group or 1 for a sheet of 200 rows (the most a group may hold:
// the control parameters in outline order). The window is the main
// window's right pane at 1024 x 768. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <filesystem>
#include <memory>

#include "loader/app/loader_context.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/editing/ui/parameter_sheet_view.h"
#include "loader/setup/initial_values.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"
#include "platform/regular_file.h"
#include "tools/outline_groups.h"

namespace {

using namespace vrx;

std::string LanguageDir() {
  auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return (exe / "../share/vrx-loader/file/language2").lexically_normal().string();
}

// A context with `stations` controllers at 1.., their factory defaults, and
// the sheet window showing the largest control group.
struct Plant {
  core::LoaderContext ctx;
  std::unique_ptr<shell::ui::QtUserPort> port;
  std::unique_ptr<transfer::TransferEngine> engine;
  std::unique_ptr<editing::EditingSession> session;
  std::unique_ptr<editing::ui::ParameterSheetView> view;
  bool ready = false;

  Plant(int stations, bool fullSheet) {
    port = std::make_unique<shell::ui::QtUserPort>(QCoreApplication::instance());
    port->SetCodePage("CP1252");
    ctx.SetUserPort(port.get());
    std::string table, add;
    if (platform::ReadRegularFile(LanguageDir() + "/NameStringTBL.csv", table) != 0) return;
    platform::ReadRegularFile(LanguageDir() + "/AddContList.csv", add);
    ctx.textTable.Parse(table, add);
    ctx.catalogue.SetLanguageDir(LanguageDir());
    if (ctx.catalogue.LoadForClassification(catalogue::Classification::ControllerSystem,
                                            ctx.textTable) != catalogue::kTableOk)
      return;
    setup::StationCodes codes;
    for (int s = 1; s <= stations; ++s) codes[s] = s % 2 ? "VRXASKK00GC" : "VRXAHKK00GC";
    if (!setup::FillInitialValues(ctx.store, ctx.catalogue, 1, &codes)) return;

    tools::OutlineGroup largest, all{"All", {}};
    for (auto& g : tools::OutlineGroups(ctx.catalogue, catalogue::sheet_kind::Control)) {
      if (g.ids.size() > largest.ids.size()) largest = g;
      all.ids.insert(all.ids.end(), g.ids.begin(), g.ids.end());
    }
    // Rows repeat when the tables list fewer than 200 parameters.
    for (std::size_t i = 0; all.ids.size() < editing::kSheetRowsMax && i < all.ids.size(); ++i)
      all.ids.push_back(all.ids[i]);
    tools::ShowGroup(ctx.catalogue, ctx.sheet, catalogue::sheet_kind::Control,
                     fullSheet ? all : largest);

    engine =
        std::make_unique<transfer::TransferEngine>(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
    session = std::make_unique<editing::EditingSession>(editing::SessionSurroundings{
        ctx.store, ctx.catalogue, ctx.textTable, ctx.link, ctx.sheet, *engine, ctx.port});
    view = std::make_unique<editing::ui::ParameterSheetView>(nullptr, *port, *session);
    view->resize(1024 - 240, 768 - 130);
    view->show();
    view->OnInitialUpdate();
    QCoreApplication::processEvents();
    ready = view->Operations().ColumnCount() == 4 * stations &&
            (!fullSheet || view->Operations().RowCount() == editing::kSheetRowsMax);
  }
};

void Counters(benchmark::State& state, const Plant& p) {
  state.counters["rows"] = static_cast<double>(p.view->Operations().RowCount());
  state.counters["columns"] = p.view->Operations().ColumnCount();
}

// The image changed (after an upload, a paste, a re-read): the cache is read
// again from the store and the model tells the view.
void BM_SheetRefresh(benchmark::State& state) {
  Plant p(static_cast<int>(state.range(0)), state.range(1) != 0);
  if (!p.ready) {
    state.SkipWithError("the tables or the stations could not be set up");
    return;
  }
  for (auto _ : state) p.view->Refresh();
  Counters(state, p);
}
BENCHMARK(BM_SheetRefresh)
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->ArgNames({"stations", "full"})
    ->Unit(benchmark::kMillisecond);

// One repaint of the visible cells per step while the view scrolls one loop
// column at a time across the sheet and back.
void BM_SheetRepaintScrolling(benchmark::State& state) {
  Plant p(static_cast<int>(state.range(0)), state.range(1) != 0);
  if (!p.ready) {
    state.SkipWithError("the tables or the stations could not be set up");
    return;
  }
  QScrollBar* bar = p.view->horizontalScrollBar();
  int step = 1;
  for (auto _ : state) {
    int next = bar->value() + step;
    if (next > bar->maximum() || next < 0) {
      step = -step;
      next = bar->value() + step;
    }
    bar->setValue(std::clamp(next, 0, bar->maximum()));
    p.view->viewport()->repaint();
  }
  Counters(state, p);
  state.counters["visibleColumns"] = p.view->Layout().visibleColumns;
  state.counters["visibleRows"] = p.view->Layout().visibleRows;
}
BENCHMARK(BM_SheetRepaintScrolling)
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->ArgNames({"stations", "full"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
