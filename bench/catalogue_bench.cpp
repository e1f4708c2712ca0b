// Start-up loading of the catalogue and single lookups over the delivered
// tables (English folder).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_table.h"
#include "platform/regular_file.h"

namespace {

std::string LanguageDir() {
  auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return (exe / "../share/vrx-loader/file/language2").lexically_normal().string();
}

vrx::catalogue::TextTable Texts() {
  vrx::catalogue::TextTable t;
  vrx::catalogue::TextTable::Source src;
  src.languageDir = LanguageDir();
  src.workDir = "/tmp";
  src.firstInstance = false;  // no shared copy, no Trend copy
  std::string f;
  std::string add;
  if (vrx::platform::ReadRegularFile(src.languageDir + "/NameStringTBL.csv", f) == 0) {
    vrx::platform::ReadRegularFile(src.languageDir + "/AddContList.csv", add);
    t.Parse(f, add);
  }
  return t;
}

// The loading after the classification is chosen, on a fresh catalogue (the
// first start: every file is read and indexed once).
void BM_StartupLoadControllerSystem(benchmark::State& state) {
  const auto texts = Texts();
  for (auto _ : state) {
    auto cat = std::make_unique<vrx::catalogue::Catalogue>();
    cat->SetLanguageDir(LanguageDir());
    benchmark::DoNotOptimize(
        cat->LoadForClassification(vrx::catalogue::Classification::ControllerSystem, texts));
  }
}
BENCHMARK(BM_StartupLoadControllerSystem)->Unit(benchmark::kMillisecond);

// One lookup in a file that is already indexed (a sheet row).
void BM_FindDefinition(benchmark::State& state) {
  const auto texts = Texts();
  auto cat = std::make_unique<vrx::catalogue::Catalogue>();
  cat->SetLanguageDir(LanguageDir());
  cat->LoadForClassification(vrx::catalogue::Classification::ControllerSystem, texts);
  const std::string id = texts.GetFixedText(200);  // the input range's high end
  auto def = std::make_unique<vrx::catalogue::ParaDef>();
  for (auto _ : state) benchmark::DoNotOptimize(cat->FindDefinition(1, id, *def));
}
BENCHMARK(BM_FindDefinition)->Unit(benchmark::kMicrosecond);

}  // namespace
