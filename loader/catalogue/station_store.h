#pragma once
// The image of every module on the line: per station its model code,
// firmware version, every register 30000..49999 and a write mark per holding
// register, with the side tables the sheet paints from.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loader/catalogue/para_def.h"

namespace vrx::catalogue {

class Catalogue;
struct VersionTable;

inline constexpr int kStations = 32;
inline constexpr int kLoops = 128;
inline constexpr int kFirstInputRegister = 30000;
inline constexpr int kFirstHoldingRegister = 40000;
inline constexpr int kRegisterCount = 20000;  // 30000..49999
inline constexpr int kHoldingCount = 10000;   // 40000..49999
inline constexpr int kSheetRowsMax = 200;

// One station as parameter files store it: the layout is a file format.
struct StationRecord {
  std::int32_t existsCopy;
  std::uint8_t reserved1[4];
  std::uint16_t modelCode[26];  // one character per cell, zero-terminated
  std::uint16_t versionCode[4];
  std::uint8_t reserved2[2];
  std::uint16_t versionValid;
  std::uint16_t registerImage[kRegisterCount];  // register R at R - 30000
  std::uint8_t writeMarks[kHoldingCount];       // register R at R - 40000

  // The model code as text (characters above 0xFF become "?").
  std::string ModelCode() const;
  void SetModelCode(std::string_view code);
  // Clears versionCode and versionValid: the version is read again from the module.
  void ForgetVersion() {
    std::memset(versionCode, 0, sizeof versionCode);
    versionValid = 0;
  }
};
static_assert(std::endian::native == std::endian::little,
              "station records are stored in the byte order of the files");
static_assert(sizeof(StationRecord) == 50072);
static_assert(offsetof(StationRecord, existsCopy) == 0);
static_assert(offsetof(StationRecord, modelCode) == 8);
static_assert(offsetof(StationRecord, versionCode) == 60);
static_assert(offsetof(StationRecord, versionValid) == 70);
static_assert(offsetof(StationRecord, registerImage) == 72);
static_assert(offsetof(StationRecord, writeMarks) == 40072);

// Write marks.
inline constexpr std::uint8_t kMarkNone = 0;
inline constexpr std::uint8_t kMarkChanged = 1;         // changed in the store (red)
inline constexpr std::uint8_t kMarkDiffersModule = 3;   // differs from the module (blue)
inline constexpr std::uint8_t kMarkDiffersDefault = 4;  // differs from the factory default (green)

// Cell states of the sheet caches.
inline constexpr std::uint16_t kCellValid = 0;
inline constexpr std::uint16_t kCellUnsupported = 1;  // painted "-"
inline constexpr std::uint16_t kCellAbsent = 2;       // painted blank

enum ModuleKind : int {
  kKindNone = -1,
  kKindA = 0,
  kKindB = 1,
  kKindEvent = 2,
  kKindAnalog = 3,
  kKindAnalogInput = 4,
  kKindAnalogOutput = 5,
  kKindCom = 6,
};

int ModuleKindOfLetter(char letter);

struct LoopLists {
  static constexpr int kControl = 0, kEvent = 1, kAnalog = 2, kAnalogInput = 3, kAnalogOutput = 4;
  std::array<std::array<std::array<int, 4>, kStations>, 5> entries{};
  std::array<int, 5> count{};
  int totalLoops = 0;  // 4 x the entries of the four control-position lists
};

// The loop list of sheet kinds 1..5 (LoopLists::kControl ..), -1 for the others.
int LoopListOfKind(int kind);

class StationStore {
 public:
  explicit StationStore(const VersionTable& versions);

  // Station records by station number 1..32 (0 is a spare).
  std::array<StationRecord, kStations + 1>& Records() { return *records_; }
  StationRecord& Record(int station) { return (*records_)[station]; }
  const StationRecord& Record(int station) const { return (*records_)[station]; }

  std::array<std::uint8_t, kStations + 1> stationExists{};
  int classification = 0;
  int sheetKind = 1;
  int favoriteSubKind = 0;
  int firstVisibleColumn = 0;
  LoopLists loopLists;

  std::vector<ParaDef> sheetRows;    // at most 200
  std::vector<ParaDef> relatedRows;  // at most 200
  // 200 rows x 128 loops.
  std::vector<std::array<std::uint16_t, kLoops>> sheetValues;
  std::vector<std::array<std::uint16_t, kLoops>> sheetCellState;
  std::array<std::uint16_t, kSheetRowsMax> relatedValues{};
  std::array<std::uint16_t, kSheetRowsMax> relatedState{};

  int ModuleKindOf(int stationIndex) const;
  int StationApplies(int stationIndex, int kind) const;
  int LoopOfColumn(int column) const;
  int ColumnCount(int kind) const;
  int ColumnsLeft(int kind) const;

  int CheckVersion(int stationIndex, int reg);
  int ReadValue(int station, int reg, std::uint16_t& out);
  int StoreValue(int station, int reg, std::uint16_t value);
  int StoreValueMarked(int station, int reg, std::uint16_t value);

  void SetWriteMark(int stationIndex, int reg, std::uint8_t mark = kMarkChanged);
  std::uint8_t GetWriteMark(int stationIndex, int reg) const;
  void ClearWriteMarks();
  void MarkUnsupported(int stationIndex, int reg, int count);
  bool IsUnsupported(int stationIndex, int reg) const;
  void ClearUnsupported();
  void RecheckUnsupported(int stationIndex, int reg, int count);

  void RebuildLoopLists();
  void RefreshSheetCache();
  void RefreshRelatedCache(int loop);
  void ClearSheetCellState();

  // Clears everything (stations, marks, caches) as at start-up.
  void Reset();

 private:
  const VersionTable& versions_;
  std::unique_ptr<std::array<StationRecord, kStations + 1>> records_;
  // Station 1..32 (index 0 spare), register R at R - 30000.
  std::unique_ptr<std::array<std::array<std::uint8_t, kRegisterCount>, kStations + 1>> unsupported_;
};

// Stores the factory defaults of the parameters the outline of a kind lists
// into every defined station the kind covers. Result of the last lookup; -1
// when a file cannot be opened.
int ApplyFactoryDefaults(StationStore& store, Catalogue& catalogue, int kind);

// The factory default of one register of a row on a station with this model
// code: false when no rule applies.
bool FactoryDefault(const ParaDef& row, std::string_view modelCode, int reg, std::uint16_t& value);

}  // namespace vrx::catalogue
