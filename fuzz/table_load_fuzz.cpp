// Fuzz target: loading the tables of a module classification
// (Catalogue::LoadForClassification) from a table folder whose definition,
// outline and excluded-value tables hold the input (given from memory).
//   The result is one of the table readers' codes; the usage maps hold only
//   the marks they are made of, for the lists the classification has.
//   Loading is repeatable: a second load, and a load by a fresh catalogue,
//   give the same registers, maps and versions.
//   Every definition row's excluded values are within their bound, and no
//   file outside the table folder is ever read for them.
//
// Input: byte 0 the classification (0..3). The rest, cut at "\n@@\n": the
// definition file, the outline file, ExInType34.csv and ExAlType.csv. The
// definition and outline go to every name the classification reads.
#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_table.h"

namespace {

namespace cat = vrx::catalogue;

// A value only the file outside the table folder holds.
constexpr std::string_view kOutsideValue = "777777";

const cat::TextTable& Texts() {
  static const cat::TextTable* texts = [] {
    auto* t = new cat::TextTable;
    cat::TextTable::Source source;
    source.languageDir = std::string(VRX_FUZZ_SHARE_DIR) + "/file/language2";
    source.workDir = vrx::fuzz::ScratchDir();
    source.publish = false;
    if (t->LoadTextTable(source) != 0) vrx::fuzz::Fail("no text table", __FILE__, __LINE__);
    return t;
  }();
  return *texts;
}

VRX_FUZZ_NO_COVERAGE void CheckMaps(const cat::UsageMaps& m, int classification) {
  // Registers come in spans of this many; a span no map marks passes every
  // check below, and most spans are such: they are passed over whole.
  constexpr int kSpan = 500;
  static const std::uint8_t kNone[kSpan] = {};
  for (int list = 0; list < cat::UsageMaps::kLists; ++list) {
    const bool used = classification == 0 || list == 0;
    for (int from = 0; from < 10000; from += kSpan) {
      if (std::memcmp(&m.inputUsed[list][from], kNone, kSpan) == 0 &&
          std::memcmp(&m.holdingKind[list][from], kNone, kSpan) == 0 &&
          std::memcmp(&m.holdingChannel[list][from], kNone, kSpan) == 0)
        continue;
      for (int r = from; r < from + kSpan; ++r) {
        const int input = m.inputUsed[list][r];
        const int kind = m.holdingKind[list][r];
        const int channel = m.holdingChannel[list][r];
        VRX_FUZZ_CHECK(input == 0 || (used && input == 1));
        VRX_FUZZ_CHECK(kind == 0 || (used && (kind == cat::UsageMaps::kPlainHolding ||
                                              kind == cat::para_type::RangeDecimal ||
                                              kind == cat::para_type::SpanDecimal ||
                                              kind == cat::para_type::AlarmSetting)));
        VRX_FUZZ_CHECK(channel >= 0 && channel <= cat::kChannels);
        // Events have one channel and no channel marks.
        VRX_FUZZ_CHECK(list == 1 ? channel == 0 : (channel != 0) == (kind != 0));
      }
    }
  }
}

// Arrays of plain numbers and characters compared as the bytes they are
// (one comparison, not one per element: the version table alone has 20000).
template <typename T>
bool SameBytes(const T& a, const T& b) {
  static_assert(std::has_unique_object_representations_v<T>);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

VRX_FUZZ_NO_COVERAGE bool SameLoad(const cat::Catalogue& a, const cat::Catalogue& b) {
  return SameBytes(a.specialRegs.byRow, b.specialRegs.byRow) &&
         SameBytes(a.specialRegs.unitTexts, b.specialRegs.unitTexts) &&
         SameBytes(a.specialRegs.limitedValueId, b.specialRegs.limitedValueId) &&
         SameBytes(a.usageMaps.inputUsed, b.usageMaps.inputUsed) &&
         SameBytes(a.usageMaps.holdingKind, b.usageMaps.holdingKind) &&
         SameBytes(a.usageMaps.holdingChannel, b.usageMaps.holdingChannel) &&
         SameBytes(a.versionTable.entry, b.versionTable.entry) &&
         SameBytes(a.pilcDefaultNames, b.pilcDefaultNames);
}

// The table folder <root>/lang of a classification, made once and left
// empty, with outside.csv beside it; and the path of every table the
// classification reads there, with the part of the input it holds. The runs
// give those tables from memory: a name they do not give is missing, and
// one that leads out of the folder finds outside.csv.
struct TableNames {
  std::string dir;
  std::vector<std::pair<std::string, std::size_t>> parts;  // path, part
};

const TableNames& NamesOf(int classification) {
  static TableNames names[4];
  TableNames& n = names[classification];
  if (!n.dir.empty()) return n;
  const std::string root = vrx::fuzz::FreshPath("tables");
  n.dir = root + "/lang";
  std::filesystem::create_directories(n.dir);
  vrx::fuzz::WriteFile(root + "/outside.csv", std::string(kOutsideValue) + "\r\n");
  static const char* const kControl[][2] = {{"AddContList.csv", "FunctionList.csv"},
                                            {"AddEventList.csv", "EventList.csv"},
                                            {"AddAnalogList.csv", "AnalogList.csv"},
                                            {nullptr, "Analog_AiList.csv"},
                                            {nullptr, "Analog_AoList.csv"}};
  static const char* const kCom[][2] = {{"AddComList.csv", "ComList.csv"},
                                        {"AddProfComList.csv", "ProfComList.csv"},
                                        {"AddEthComList.csv", "EthComList.csv"}};
  auto add = [&](const char* const(&pair)[2]) {
    if (pair[0]) n.parts.emplace_back(n.dir + "/" + pair[0], 0);
    n.parts.emplace_back(n.dir + "/" + pair[1], 1);
  };
  if (classification == 0)
    for (const auto& pair : kControl) add(pair);
  else
    add(kCom[classification - 1]);
  // Excluded-value files, also by a name in a sub-folder.
  for (const char* prefix : {"/", "/sub/"}) {
    n.parts.emplace_back(n.dir + prefix + "ExInType34.csv", 2);
    n.parts.emplace_back(n.dir + prefix + "ExAlType.csv", 3);
  }
  return n;
}

// Gives a catalogue the input's tables, as files of its own: each part is
// one table, whatever the number of names it has.
void HoldTables(cat::Catalogue& catalogue, const TableNames& names,
                const std::vector<std::string_view>& parts) {
  std::shared_ptr<const cat::TableFile> files[4];
  for (std::size_t i = 0; i < 4; ++i)
    files[i] = std::make_shared<const cat::TableFile>(
        std::string(i < parts.size() ? parts[i] : std::string_view()));
  for (const auto& [path, part] : names.parts) catalogue.HoldTable(path, files[part]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int classification = data[0] % 4;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string_view> parts = vrx::fuzz::SplitParts(rest, 4);
  auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view(); };

  const TableNames& names = NamesOf(classification);

  // A catalogue is 270 KB: each run makes its two afresh in memory that
  // stays between runs (fresh memory would be most of a run's time), and
  // leaves none behind.
  static std::optional<cat::Catalogue> catalogueSlot, freshSlot;
  struct Leave {
    ~Leave() {
      catalogueSlot.reset();
      freshSlot.reset();
    }
  } leave;
  cat::Catalogue* const catalogue = &catalogueSlot.emplace();
  catalogue->SetLanguageDir(names.dir);
  HoldTables(*catalogue, names, parts);
  const int result =
      catalogue->LoadForClassification(cat::ClassificationOf(classification), Texts());
  VRX_FUZZ_CHECK(result == cat::kTableOk || result == cat::kTableCannotOpen ||
                 result == cat::kTableNotFound || result == cat::kTableBadRow);
  VRX_FUZZ_CHECK(catalogue->classification == cat::ClassificationOf(classification));
  CheckMaps(catalogue->usageMaps, classification);

  cat::Catalogue* const fresh = &freshSlot.emplace();
  fresh->SetLanguageDir(names.dir);
  HoldTables(*fresh, names, parts);
  VRX_FUZZ_CHECK(fresh->LoadForClassification(cat::ClassificationOf(classification), Texts()) ==
                 result);
  VRX_FUZZ_CHECK(SameLoad(*catalogue, *fresh));
  VRX_FUZZ_CHECK(catalogue->LoadForClassification(cat::ClassificationOf(classification), Texts()) ==
                 result);
  VRX_FUZZ_CHECK(SameLoad(*catalogue, *fresh));

  // Every row of the definition file, with its excluded values. The input
  // gives the outside value itself only as its digits, or as a long number
  // that wraps to it.
  bool outsideValueGiven = rest.find(kOutsideValue) != std::string_view::npos;
  for (std::size_t i = 0, run = 0; i < rest.size() && !outsideValueGiven; ++i) {
    run = std::isxdigit(static_cast<unsigned char>(rest[i])) ? run + 1 : 0;
    outsideValueGiven = run >= 9;
  }
  auto row = std::make_unique<cat::ParaDef>();
  int rows = 0;
  catalogue->ForEachDefinitionRow(part(0), *row, [&](cat::ParaDef& r) {
    for (int ch = 0; ch < cat::kChannels; ++ch) {
      const cat::ParaChannel& c = r.channel[ch];
      VRX_FUZZ_CHECK(c.excludedCount >= 0 && c.excludedCount <= cat::kExcludedMax);
      const std::int32_t outside = r.dataType == cat::para_type::Hex ? 0x777777 : 777777;
      for (int i = 0; i < c.excludedCount && !outsideValueGiven; ++i)
        VRX_FUZZ_CHECK(c.excluded[i] != outside);
    }
    return ++rows < 2000;
  });
  return 0;
}
