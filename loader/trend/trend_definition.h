#pragma once
// What a trend samples: ten named groups of up to eight pens, kept in
// DataTrendDefine.csv of the language folder. The file reader, the writer
// and the lookup of each pen's parameter row.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loader/catalogue/para_def.h"

namespace vrx::catalogue {
class Catalogue;
struct ValueContext;
}  // namespace vrx::catalogue

namespace vrx::trend {

inline constexpr int kGroups = 10;
inline constexpr int kPens = 8;
inline constexpr int kTrends = 3;
inline constexpr std::size_t kNameLimit = 32;  // group and item names
inline constexpr std::size_t kCycleLimit = 4;  // characters of the cycle field
inline constexpr const char* kTrendDefineFile = "DataTrendDefine.csv";

struct TrendGroup {
  std::string groupName;
  std::int32_t cycleSeconds = 0;
  // 1: the pen has no item; 0: configured. Other values are skipped like 1.
  std::array<std::int32_t, kPens> penUnused{1, 1, 1, 1, 1, 1, 1, 1};
  std::array<std::int32_t, kPens> station{};  // station number - 1
  std::array<std::int32_t, kPens> channel{};  // channel number - 1
  std::array<std::string, kPens> itemName;
  std::array<double, kPens> scaleMin{};
  std::array<double, kPens> scaleMax{};
  // The line as read of a pen that names a station outside 1..16 or a
  // channel outside 1..4, else empty. Such a pen is never sampled (nor moved
  // to a station that exists), and the file gets its line back as it was.
  std::array<std::string, kPens> keptLine;
};

// The complete definition of one trend. penDefs holds, per group and pen,
// the definition row of the pen's parameter (group * kPens + pen).
struct TrendDefinitionSet {
  std::int32_t selectedGroup = 0;
  std::array<TrendGroup, kGroups> groups;
  std::vector<catalogue::ParaDef> penDefs = std::vector<catalogue::ParaDef>(kGroups * kPens);
  // 1 where LoadPenDefinitions found no row for the pen's item.
  std::array<std::int32_t, kGroups * kPens> penFlags{};

  TrendDefinitionSet() {
    for (auto& d : penDefs) d.Clear();
  }
  catalogue::ParaDef& PenDef(int group, int pen) {
    return penDefs[static_cast<std::size_t>(group * kPens + pen)];
  }
  const catalogue::ParaDef& PenDef(int group, int pen) const {
    return penDefs[static_cast<std::size_t>(group * kPens + pen)];
  }
};

// True for a station 1..16 and a channel 1..4, the places a pen can sample.
inline bool PenPlaceExists(int station, int channel) {
  return station >= 1 && station <= 16 && channel >= 1 && channel <= 4;
}

// Field 0..5 of a pen's kept line (pen number, station, channel, item,
// minimum, maximum); empty when the line has no such field.
std::string KeptPenField(const TrendGroup& group, int pen, int field);

// True when the item text names no parameter: it contains the "not used"
// text (text row 230) or is empty.
bool ItemMeansUnused(std::string_view item, std::string_view unusedText);

// Reads the groups of DataTrendDefine.csv (its bytes) into set. A group
// line is the line whose first field is "Group" + n; groups are looked for
// in order from after the previous one, and a group that is missing keeps
// what it had. Each group line is followed by its eight pen lines. A pen is
// configured when all six fields are there, none empty, its station and
// channel exist, and the item is not the "not used" text.
void ReadTrendDefinitions(std::string_view text, std::string_view unusedText,
                          TrendDefinitionSet& set);

// The file's text for the set: ten group lines of "Group%d,%d,%s,,," each
// followed by eight pen lines "%d,%d,%d,%s,%s,%s", every line ended by CR LF.
// Minimum and maximum are formatted with the decimals of the pen's row on
// its loop. A pen with a kept line gets that line.
std::string FormatTrendDefinitions(const TrendDefinitionSet& set,
                                   const catalogue::ValueContext& values);

// The decimals that show a real value of the row on the loop: the channel's
// decimal point for the types that follow it, else the row's decimals.
int PenDecimals(const catalogue::ValueContext& values, int loop, const catalogue::ParaDef& row);

// A pen's minimum or maximum as the dialog and the file show it: with the
// decimals of the pen's row, or, while its row is unknown, as the shortest
// text that reads back as the value.
std::string PenRealText(const TrendDefinitionSet& set, int group, int pen, double x,
                        const catalogue::ValueContext& values);

// LoadPenDefinitions: fills penDefs of every group and pen with the row of
// AddContList.csv (its text) whose name (column 3) or, failing that, whose
// identifier (column 2) is the pen's item, as a whole field. A pen whose
// item is empty or not found keeps its row and is flagged. An empty text
// (the file is missing) changes nothing. Returns the number of flagged pens.
int LoadPenDefinitions(catalogue::Catalogue& catalogue, std::string_view addContList,
                       TrendDefinitionSet& set);

// A real typed into a minimum or maximum box: leading blanks, then a
// decimal number; reading stops at the first character that does not fit.
// No digits read as 0. Independent of the process locale.
double ParseReal(std::string_view text);

}  // namespace vrx::trend
