#pragma once
// A loader context on a fake line with the trend blocks and "MUTEX_TREND"
// made in a private runtime folder, a text table with the trend texts and
// a catalogue that knows the channel's decimal point and unit registers.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>

#include "loader/catalogue/definition_tables.h"
#include "loader/trend/trend_feature.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/loader/trend/other_program_sampling.h"

namespace vrx::trend::test {

inline constexpr int kDpReg = 41022;    // channel 1's decimal point
inline constexpr int kUnitReg = 41021;  // channel 1's unit

inline catalogue::ParaDef Row(const char* id, int firstReg, int dataType, int decimals,
                              const char* unit = "") {
  catalogue::ParaDef row;
  row.Clear();
  std::strncpy(row.id, id, sizeof row.id - 1);
  std::strncpy(row.name, id, sizeof row.name - 1);
  for (int ch = 0; ch < 4; ++ch) row.reg[ch] = static_cast<std::uint16_t>(firstReg + 1000 * ch);
  row.dataType = dataType;
  row.decimals = decimals;
  std::strncpy(row.texts[0], unit, sizeof row.texts[0] - 1);
  return row;
}

// Every row in order, as the table is searched row after row.
inline std::string TextTable() {
  const std::map<int, std::string> texts = {{65, "Trend Definition"},
                                            {100, "Cannot open the COM port."},
                                            {107, "St-(Ch)"},
                                            {108, "Item"},
                                            {109, "Unit"},
                                            {230, "(not used)"},
                                            {231, "PV"},
                                            {232, "SVMON"},
                                            {233, "MV"},
                                            {234, "CTCUR"}};
  std::string table;
  for (int n = 1; n <= 234; ++n) {
    auto it = texts.find(n);
    table += std::to_string(n) + "," + (it != texts.end() ? it->second : "") + "\r\n";
  }
  return table;
}

struct TrendFixture : link::test::ContextFixture {
  std::unique_ptr<TrendFeature> feature;

  explicit TrendFixture(const std::string& instanceName = "VRX loader") {
    ctx.instanceName = instanceName;
    ctx.paths.runtimeDir = tmp / "run";
    ::mkdir(ctx.paths.runtimeDir.c_str(), 0700);
    ctx.paths.binDir = "/opt/vrx/bin";
    ctx.link.portOverride = "/dev/ttyFAKE0";
    ctx.textTable.Parse(TextTable(), "");
    auto& special = ctx.catalogue.specialRegs;
    for (int ch = 0; ch < 4; ++ch) {
      special.byRow[catalogue::SpecialRegs::DecimalPoint - 200][ch] =
          static_cast<std::uint16_t>(kDpReg + 1000 * ch);
      special.byRow[catalogue::SpecialRegs::Unit - 200][ch] =
          static_cast<std::uint16_t>(kUnitReg + 1000 * ch);
    }
    std::strcpy(special.unitTexts[0].data(), "degC");
    std::strcpy(special.unitTexts[1].data(), "degF");
    EXPECT_EQ(ctx.sync.mutexTrend.Open(ctx.paths.runtimeDir, core::kMutexTrendName), 0);
    feature = std::make_unique<TrendFeature>(core::TrendSurroundingsOf(ctx));
    EXPECT_EQ(feature->CreateBlocks(), 0);
    feature->Sampler().localTime = [] {
      std::tm t{};
      t.tm_year = 2026 - 1900;
      t.tm_mon = 11;
      t.tm_mday = 16;
      t.tm_hour = 3;
      t.tm_min = 4;
      t.tm_sec = 5;
      return t;
    };
  }
  ~TrendFixture() {
    feature->StopAllSampling();
    feature.reset();
  }
  TrendSampler& Sampler() { return feature->Sampler(); }
  // Pen k of group 0 of the trend on station, channel 1, with that row.
  void SetPen(int trend, int k, int station, const catalogue::ParaDef& row) {
    TrendDefinitionSet& set = Sampler().Set(trend);
    TrendGroup& g = set.groups[0];
    g.groupName = "Oven " + std::to_string(trend);
    g.cycleSeconds = 1;
    g.penUnused[k] = 0;
    g.station[k] = station - 1;
    g.channel[k] = 0;
    g.itemName[k] = row.id;
    g.scaleMin[k] = 0;
    g.scaleMax[k] = 100;
    set.PenDef(0, k) = row;
  }
  void UnusePens(int trend) {
    for (auto& u : Sampler().Set(trend).groups[0].penUnused) u = 1;
  }
  // Runs the trend for ticks ticks and waits for its thread.
  void RunTicks(int trend, int ticks) {
    ASSERT_EQ(Sampler().StartSampling(trend, ticks), 0);
    while (Sampler().Running(trend)) std::this_thread::yield();
  }
};

}  // namespace vrx::trend::test
