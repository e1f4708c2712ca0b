// Fuzz target: DataTrendDefine.csv of any contents (ReadTrendDefinitions).
//   Every pen that is read stays on a trend station (0..15) and channel
//   (0..3); names stay within 32 bytes and the cycle within 4 digits; a
//   configured pen has an item that is not the "not used" text. The set
//   written out and read again writes the same file.
//
// Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"
#include "loader/trend/trend_definition.h"

using vrx::trend::kGroups;
using vrx::trend::kPens;
using vrx::trend::TrendDefinitionSet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kUnused = "(not used)";
  const std::string file(reinterpret_cast<const char*>(data), size);
  // The sets are big (a definition row per pen) and only their groups are
  // read and written here: made once, their groups new for every input.
  static TrendDefinitionSet set;
  static TrendDefinitionSet back;
  set.groups = {};
  back.groups = {};
  vrx::trend::ReadTrendDefinitions(file, kUnused, set);
  for (const auto& g : set.groups) {
    VRX_FUZZ_CHECK(g.groupName.size() <= vrx::trend::kNameLimit);
    VRX_FUZZ_CHECK(g.cycleSeconds >= 0 && g.cycleSeconds <= 9999);
    for (int k = 0; k < kPens; ++k) {
      VRX_FUZZ_CHECK(g.station[k] >= 0 && g.station[k] <= 15);
      VRX_FUZZ_CHECK(g.channel[k] >= 0 && g.channel[k] <= 3);
      VRX_FUZZ_CHECK(g.penUnused[k] == 0 || g.penUnused[k] == 1);
      VRX_FUZZ_CHECK(g.itemName[k].size() <= vrx::trend::kNameLimit);
      if (g.penUnused[k] == 0) VRX_FUZZ_CHECK(!vrx::trend::ItemMeansUnused(g.itemName[k], kUnused));
    }
  }
  static vrx::catalogue::Catalogue catalogue;
  static vrx::catalogue::StationStore store(catalogue);
  const vrx::catalogue::ValueContext values{store, catalogue.specialRegs};
  const std::string written = vrx::trend::FormatTrendDefinitions(set, values);
  vrx::trend::ReadTrendDefinitions(written, kUnused, back);
  VRX_FUZZ_CHECK(vrx::trend::FormatTrendDefinitions(back, values) == written);
  for (int g = 0; g < kGroups; ++g)
    VRX_FUZZ_CHECK(back.groups[g].groupName == set.groups[g].groupName);
  return 0;
}
