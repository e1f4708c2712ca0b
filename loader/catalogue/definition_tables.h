#pragma once
// The definition tables: outline files (which parameters a sheet shows, in
// groups) and definition files (one row per parameter). Lookups, the special
// parameters found by identifier, the register usage maps and the loading
// done at start-up.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loader/catalogue/classification.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/table_cache.h"

namespace vrx::catalogue {

class TextTable;

// What a sheet shows; selects the outline and the definition file.
namespace sheet_kind {
inline constexpr int Favorites = 0;
inline constexpr int Control = 1;
inline constexpr int Event = 2;
inline constexpr int Analog = 3;
inline constexpr int AnalogInput = 4;
inline constexpr int AnalogOutput = 5;
inline constexpr int Com = 6;
inline constexpr int ProfCom = 7;
inline constexpr int EthCom = 8;
inline constexpr int FavoritesCom = 10;
inline constexpr int FavoritesProfCom = 11;
inline constexpr int FavoritesEthCom = 12;
}  // namespace sheet_kind

// Result codes of the table readers.
inline constexpr int kTableOk = 0;
inline constexpr int kTableCannotOpen = -1;
inline constexpr int kTableNotFound = -2;
inline constexpr int kTableBadRow = -3;

// The registers of the special parameters, by text row 200..242: the four
// channel registers of the row whose identifier that text row holds (zeros
// when it was not found).
struct SpecialRegs {
  static constexpr int kFirstRow = 200;
  static constexpr int kLastRow = 242;
  // Text rows of the roles.
  static constexpr int RangeHigh = 200, RangeLow = 201, DecimalPoint = 202, Unit = 203,
                       Kept204 = 204, ModelCodeRegister = 205, StatusRegister = 206,
                       AlarmType1 = 207,  // 207..211: alarm types 1..5
      InputType = 212, ValueLimitLow = 213, ValueLimitHigh = 214, LimitedValue = 215,
                       AlarmValue1 = 216,  // 216, 218, .. 224: first setpoints; +1 the second
      ActionTrigger1 = 226,                // 226..229
      ScanRegister = 240, ScanMaskRegister = 241, ScanExtraRegister = 242;

  std::array<std::array<std::uint16_t, kChannels>, kLastRow - kFirstRow + 1> byRow{};
  // The unit parameter's option texts of values 0..3 (at most 8 characters).
  std::array<std::array<char, 9>, 4> unitTexts{};
  // Identifier of the parameter whose range is bounded by rows 213/214.
  std::array<char, 128> limitedValueId{};

  std::uint16_t Reg(int row, int channel) const {
    if (row < kFirstRow || row > kLastRow || channel < 0 || channel >= kChannels) return 0;
    return byRow[row - kFirstRow][channel];
  }
  std::uint16_t AlarmType(int alarm, int channel) const {
    return Reg(AlarmType1 + alarm - 1, channel);
  }
  std::uint16_t AlarmValue(int alarm, int channel) const {
    return Reg(AlarmValue1 + 2 * (alarm - 1), channel);
  }
  std::uint16_t AlarmValueH(int alarm, int channel) const {
    return Reg(AlarmValue1 + 2 * (alarm - 1) + 1, channel);
  }
  std::uint16_t ActionTrigger(int n, int channel) const {
    return Reg(ActionTrigger1 + n - 1, channel);
  }
};

// Which registers the outlines use, for upload and download: per outline
// list (0 the classification's main list, 1 events, 2 analog, 3 analog
// input, 4 analog output).
struct UsageMaps {
  static constexpr int kLists = 5;
  static constexpr std::uint8_t kPlainHolding = 55;
  std::array<std::array<std::uint8_t, 10000>, kLists> inputUsed{};       // R - 30000
  std::array<std::array<std::uint8_t, 10000>, kLists> holdingKind{};     // R - 40000
  std::array<std::array<std::uint8_t, 10000>, kLists> holdingChannel{};  // R - 40000, channel + 1
  // R - 30000, of the control list: whether a two-loop module has R. Its
  // channels 3 and 4 carry only the rows whose channel count reaches them.
  static constexpr std::uint8_t kTwoLoopHas = 1, kTwoLoopLacks = 2;
  std::array<std::uint8_t, 20000> twoLoop{};
  bool TwoLoopLacks(int reg) const {
    return reg >= 30000 && reg <= 49999 &&
           twoLoop[static_cast<std::size_t>(reg - 30000)] == kTwoLoopLacks;
  }
  void Clear();
};

// Minimum firmware version per register 30000..49999 (4 characters; empty =
// no minimum).
struct VersionTable {
  static constexpr int kFirst = 30000;
  static constexpr int kCount = 20000;
  std::array<std::array<char, 5>, kCount> entry{};
  std::string_view Of(int reg) const {
    if (reg < kFirst || reg >= kFirst + kCount) return {};
    return entry[reg - kFirst].data();
  }
  void Set(int reg, std::string_view version);
};

inline constexpr int kPilcNames = 10;

// A row found by LoadRelatedRows.
struct RelatedRowSet {
  std::vector<ParaDef> rows;  // at most 200
};

class Catalogue {
 public:
  static constexpr int kMaxRows = 200;

  // The folder of the tables (".../file/languageN").
  void SetLanguageDir(std::string dir) { languageDir_ = std::move(dir); }
  const std::string& LanguageDir() const { return languageDir_; }
  // Inputs of the kind-0 file choice: the module classification and the
  // favorite's sub-kind (0 control, 1 event, 2..4 analog); and a chosen .fad
  // file in place of Favorite.csv (empty for the standard file).
  Classification classification = Classification::ControllerSystem;
  int favoriteSubKind = 0;
  std::string favoriteFile;

  int ListFilePath(int kind, std::string& out) const;
  int DefinitionFilePath(int kind, std::string& out) const;

  // Parses the row that begins at lineStart of text (and its continuation
  // lines); clears out first. next receives the position after the row.
  // Always 1. Registers the row's minimum version in the version table.
  int ParseDefinitionRow(std::string_view text, std::size_t lineStart, ParaDef& out,
                         std::size_t* next = nullptr);
  int ParseDefinitionRow(TableText text, std::size_t lineStart, ParaDef& out,
                         std::size_t* next = nullptr);
  // Parses the rows of a definition file's text one after the other into
  // row and calls fn for each row that has an identifier; fn returns false
  // to stop.
  void ForEachDefinitionRow(std::string_view text, ParaDef& row,
                            const std::function<bool(ParaDef&)>& fn);
  // Looks a parameter up by identifier in the definition file of kind.
  int FindDefinition(int kind, std::string_view id, ParaDef& out);
  // Looks a parameter up by its name (column 3), as the favorites name
  // their parameters. The first row whose name it is; results as
  // FindDefinition.
  int FindDefinitionByName(int kind, std::string_view name, ParaDef& out);
  // Reads an excluded-value file of channel ch into row.
  void LoadExcludedValues(std::string_view file, int ch, ParaDef& row);

  // Special parameters of the controller system (with the PILC default names)
  // and of the communication classifications (kind 6, 7 or 8).
  int LoadSpecialParameters(const TextTable& texts);
  int LoadSpecialParameters(const TextTable& texts, int kind);
  // Marks the registers of outline list 0..4. Stops early when cancel is set.
  int BuildUsageMap(int list, const std::atomic<int>* cancel = nullptr);
  // Rows of the definition file of kind with this group number that the
  // outline of kind also lists.
  int LoadRelatedRows(int kind, int groupNo, RelatedRowSet& out);
  // The loading after the module classification is chosen: special
  // parameters and usage maps. Result of the last step that failed, else 0.
  int LoadForClassification(Classification classification, const TextTable& texts,
                            const std::atomic<int>* cancel = nullptr);

  // The file of a table (cached while unchanged).
  std::shared_ptr<const TableFile> Table(const std::string& path) { return cache_.Get(path); }
  // The table at path is this one from now on, whatever the disk holds
  // (tables given from memory, see TableCache::Hold).
  void HoldTable(const std::string& path, std::shared_ptr<const TableFile> file) {
    cache_.Hold(path, std::move(file));
  }

  SpecialRegs specialRegs;
  UsageMaps usageMaps;
  VersionTable versionTable;
  std::array<std::array<char, 14>, kPilcNames> pilcDefaultNames{};

 private:
  // FindDefinition in a definition file already at hand.
  int FindDefinitionIn(const TableFile& file, std::string_view id, ParaDef& out);
  // The registers of a special parameter from the definition file (null:
  // the file is missing, and every lookup gives missingResult).
  int LookUpSpecial(const TableFile* file, int missingResult, int row, const TextTable& texts);

  std::string languageDir_;
  TableCache cache_;
};

// Usage list of a station (see UsageMaps): 0 in the communication
// classifications, else by the module kind letter (E 1, V 2, N 3, T 4,
// others 0).
int KindIndexOf(Classification classification, std::uint16_t kindLetter);

// The kind of the outline of usage list 0..4 for a classification.
int UsageListKind(int list, Classification classification);

}  // namespace vrx::catalogue
