// The module data reception start-up (the online start) of the controller
// system without a connection specification: all 32 stations are assumed,
// those that answer stay. Against vrx-sim at 19200 bit/s with a 2 ms module
// turnaround, on the demo line (7 modules, 25 empty positions) and on the
// full line (32 modules).
//
// The line's station scan (address 63) tells which positions are occupied,
// so the empty ones are never asked. The NoScan cases take the scan
// register out of the tables, as on a line whose modules do not answer the
// scan: every empty position then costs its identity read, two attempts of
// one read time-out each, and nothing more.
//
// Counters: measured_s (wall time of the transfer thread), defined (the
// stations defined afterwards).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sim_process.h"
#include "loader/app/loader_context.h"
#include "loader/app/startup_sequence.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/regular_file.h"
#include "platform/scripted_user_port.h"

namespace {

namespace fs = std::filesystem;
using vrx::bench::BinDir;
using vrx::bench::Sim;

fs::path Share() {
  return (BinDir() / "../share/vrx-loader").lexically_normal();
}

void OnlineStart(benchmark::State& state, const char* lineName, bool scan) {
  for (auto _ : state) {
    Sim sim({"--baud", "19200", "--turnaround-ms", "2", (Share() / "sim" / lineName).string()});
    if (sim.Path().rfind("/dev/", 0) != 0) {
      state.SkipWithError("vrx-sim did not start");
      return;
    }
    char tmpl[] = "/tmp/vrx-startup-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
      state.SkipWithError("no temporary folder");
      return;
    }
    const fs::path dir = tmpl;
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    fs::create_directories(dir / "DATA");

    vrx::platform::ScriptedUserPort user;
    user.SetDefaultAnswer(vrx::platform::Answer::Ok);
    auto ctx = std::make_unique<vrx::core::LoaderContext>();
    ctx->paths.workDir = dir.string();
    ctx->paths.runtimeDir = (dir / "run").string();
    ctx->port = &user;
    ctx->link.portOverride = sim.Path();
    ctx->comSettings.baudIndex = 3;  // 19200 bit/s, 8N1
    const std::string lang = (Share() / "file" / "language2").string();
    std::string table, add;
    vrx::platform::ReadRegularFile(lang + "/NameStringTBL.csv", table);
    vrx::platform::ReadRegularFile(lang + "/AddContList.csv", add);
    ctx->textTable.Parse(table, add);
    ctx->catalogue.SetLanguageDir(lang);
    ctx->catalogue.LoadForClassification(vrx::catalogue::Classification::ControllerSystem,
                                         ctx->textTable);
    if (!scan)
      for (auto& reg : ctx->catalogue.specialRegs.byRow[vrx::catalogue::SpecialRegs::ScanRegister -
                                                        vrx::catalogue::SpecialRegs::kFirstRow])
        reg = 0;
    if (vrx::link::OpenComHandle(ctx->link) != 0) {
      state.SkipWithError("cannot open COM_HANDLE");
      return;
    }

    vrx::transfer::TransferEngine engine(ctx->link, ctx->store, ctx->catalogue, ctx->meter);
    vrx::setup::StartupCallbacks dialogs;
    dialogs.startOnlineTransfer = [&] {
      engine.onlineStartMarker = 1;
      engine.StartTransfer(vrx::transfer::TransferMode::OnlineStart);
    };
    vrx::setup::ModeChoice choice;
    choice.mode = vrx::setup::StartupMode::ModuleData;
    const auto start = std::chrono::steady_clock::now();
    vrx::setup::ModeDialogOk(*ctx, choice, dialogs);
    engine.WaitTransfer();
    const double measured =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int defined = 0;
    for (int s = 1; s <= 32; ++s) defined += ctx->store.stationExists[s];
    state.SetIterationTime(measured);
    state.counters["measured_s"] = measured;
    state.counters["defined"] = defined;
    ctx.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

void BM_OnlineStartDemoLine(benchmark::State& state) {
  OnlineStart(state, "demo-line.txt", true);
}
BENCHMARK(BM_OnlineStartDemoLine)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_OnlineStartFullLine(benchmark::State& state) {
  OnlineStart(state, "full-line.txt", true);
}
BENCHMARK(BM_OnlineStartFullLine)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_OnlineStartDemoLineNoScan(benchmark::State& state) {
  OnlineStart(state, "demo-line.txt", false);
}
BENCHMARK(BM_OnlineStartDemoLineNoScan)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace
