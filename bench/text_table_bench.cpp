// Start-up cost of the text table: reading and parsing a delivered table.
//   cmake -B build -DVRX_BUILD_BENCH=ON && cmake --build build && build/bin/vrx_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "loader/catalogue/text_table.h"

namespace {

std::string DeliveredTable() {
  auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::ifstream in(exe / "../share/vrx-loader/file/language1/NameStringTBL.csv", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_ParseDeliveredTable(benchmark::State& state) {
  const std::string bytes = DeliveredTable();
  if (bytes.empty()) state.SkipWithError("delivered table not built");
  for (auto _ : state) {
    vrx::catalogue::TextTable t;
    t.Parse(bytes, {});
    benchmark::DoNotOptimize(t.TextCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseDeliveredTable);

}  // namespace
