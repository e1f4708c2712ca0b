// The link against vrx-sim on a real pty:
//  (a) 16-register reads per second through LinkRead, and through libmodbus
//      on the same pty when it is installed (the ratio is ours / libmodbus);
//  (b) with the simulator pacing bytes at 19200 bit/s and a 2 ms turnaround,
//      the time of a read against the wire floor (bytes x 10 bits / 19200 +
//      the 3.5-character end-of-request silence + the turnaround).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/sim_process.h"
#include "loader/app/loader_context.h"
#include "loader/link/link.h"

#ifdef VRX_HAVE_LIBMODBUS
#include <modbus.h>
#endif

namespace {

using vrx::bench::Sim;

// Sixteen consecutive holding registers of the demo line: the input
// functions of the 16-input event module at station 18.
constexpr int kStation = 18;
constexpr int kFirstRegister = 40301;

std::unique_ptr<vrx::core::LoaderContext> Context(const std::string& port) {
  auto ctx = std::make_unique<vrx::core::LoaderContext>();
  ctx->paths.runtimeDir =
      std::filesystem::temp_directory_path() / ("vrx-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(ctx->paths.runtimeDir);
  std::filesystem::permissions(ctx->paths.runtimeDir, std::filesystem::perms::owner_all);
  ctx->paths.workDir = ctx->paths.runtimeDir;
  ctx->link.portOverride = port;
  ctx->link.onlineFlag = 1;
  vrx::link::OpenComHandle(ctx->link);
  return ctx;
}

void ReadLoop(benchmark::State& state, const std::vector<std::string>& simArgs) {
  Sim sim(simArgs);
  if (sim.Path().empty()) {
    state.SkipWithError("vrx-sim did not start");
    return;
  }
  auto ctx = Context(sim.Path());
  vrx::link::ComHandleGuard lock(ctx->link);
  if (vrx::link::OpenLinkPort(ctx->link) != 0) {
    state.SkipWithError("cannot open the pty");
    return;
  }
  std::uint16_t values[16];
  for (auto _ : state) {
    int r = vrx::link::LinkRead(ctx->link, kStation, 32, values, kFirstRegister);
    if (r != 0) {
      state.SkipWithError(("read failed: " + vrx::link::LinkResultText(r)).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LinkRead16(benchmark::State& state) {
  ReadLoop(state, {});
}
BENCHMARK(BM_LinkRead16)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 8 request bytes and 5 + 32 reply bytes, 10 bits each, the 3.5-character
// silence by which the module knows the request has ended, and its 2 ms
// turnaround. The master needs no silence after the reply: it knows the
// reply's length.
constexpr double kWireFloorMs = (8 + 37) * 10 * 1000.0 / 19200 + 3.5 * 10 * 1000.0 / 19200 + 2.0;

void BM_LinkRead16At19200(benchmark::State& state) {
  ReadLoop(state, {"--baud", "19200", "--turnaround-ms", "2"});
  state.counters["wire_floor_ms"] = kWireFloorMs;
}
BENCHMARK(BM_LinkRead16At19200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

#ifdef VRX_HAVE_LIBMODBUS
void BM_LibmodbusRead16(benchmark::State& state) {
  Sim sim({});
  modbus_t* mb = modbus_new_rtu(sim.Path().c_str(), 19200, 'N', 8, 1);
  if (!mb || modbus_connect(mb) != 0) {
    state.SkipWithError("libmodbus cannot open the pty");
    if (mb) modbus_free(mb);
    return;
  }
  modbus_set_slave(mb, kStation);
  std::uint16_t values[16];
  for (auto _ : state) {
    if (modbus_read_registers(mb, kFirstRegister - 40001, 16, values) != 16) {
      state.SkipWithError(modbus_strerror(errno));
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  modbus_close(mb);
  modbus_free(mb);
}
BENCHMARK(BM_LibmodbusRead16)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

}  // namespace
