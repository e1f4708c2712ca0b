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

#include "loader/catalogue/classification.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/store_notices.h"

namespace vrx::catalogue {

class Catalogue;

inline constexpr int kStations = 32;
inline constexpr int kLoops = 128;
inline constexpr int kFirstInputRegister = 30000;
inline constexpr int kFirstHoldingRegister = 40000;
inline constexpr int kRegisterCount = 20000;  // 30000..49999
inline constexpr int kHoldingCount = 10000;   // 40000..49999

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

// A whole copy of what a transfer or the factory defaults change in the
// store: the records (values, marks, model codes, versions), the
// unsupported marks, the defined stations and the loop lists.
struct StoreImage {
  std::unique_ptr<std::array<StationRecord, kStations + 1>> records;
  std::unique_ptr<std::array<std::array<std::uint8_t, kRegisterCount>, kStations + 1>> unsupported;
  std::array<std::uint8_t, kStations + 1> stationExists{};
  LoopLists loopLists;
};

// Station numbers are 1..32 in every member that takes one; anything else
// is no station (reads give 0, writes are ignored).
class StationStore {
 public:
  // The store reads the classification and the minimum firmware versions
  // from the catalogue it was made for; the catalogue outlives the store.
  explicit StationStore(const Catalogue& catalogue);

  // Station records by station number 1..32 (0 is a spare).
  std::array<StationRecord, kStations + 1>& Records() { return *records_; }
  StationRecord& Record(int station) { return (*records_)[station]; }
  const StationRecord& Record(int station) const { return (*records_)[station]; }

  std::array<std::uint8_t, kStations + 1> stationExists{};
  LoopLists loopLists;

  // The classification of the catalogue (its one owner).
  Classification classification() const;

  int ModuleKindOf(int station) const;
  // 0 when the station's module belongs on a sheet of kind, else -1. The
  // favorites (kind 0) take their sub-kind (0 control, 1 event, 2..4 analog).
  int StationApplies(int station, int kind, int favoriteSubKind = 0) const;

  // True when the station's firmware is older than the register needs.
  bool FirmwareTooOld(int station, int reg) const;
  // 1 when the firmware is too old for the register, which is then marked
  // unsupported; else 0.
  int CheckVersion(int station, int reg);
  int ReadValue(int station, int reg, std::uint16_t& out);
  int StoreValue(int station, int reg, std::uint16_t value);
  int StoreValueMarked(int station, int reg, std::uint16_t value);

  void SetWriteMark(int station, int reg, std::uint8_t mark = kMarkChanged);
  std::uint8_t GetWriteMark(int station, int reg) const;
  void ClearWriteMarks();
  void MarkUnsupported(int station, int reg, int count);
  bool IsUnsupported(int station, int reg) const;
  void ClearUnsupported();
  // The marks of one station only (a station that is removed).
  void ClearUnsupported(int station);
  void RecheckUnsupported(int station, int reg, int count);

  void RebuildLoopLists();

  // Clears everything (stations, marks, loop lists) as at start-up.
  void Reset();

  // The copy the comparisons take before they change the store, and put
  // back afterwards byte for byte.
  StoreImage SaveImage() const;
  void RestoreImage(const StoreImage& image);

  // What changed, for whoever shows the store. The mutators above tell it
  // themselves; code that writes a record directly (a block read into the
  // image, a file load, a copy of records) tells it with Changed.
  StoreNotices& Notices() { return notices_; }
  void Changed(int station, int firstRegister, int lastRegister) {
    notices_.Changed(station, firstRegister, lastRegister);
  }
  void StationsChanged() { notices_.StationsChanged(); }

 private:
  static bool ValidStation(int station) { return station >= 1 && station <= kStations; }

  // Marks a register the station's firmware lacks; no notice (the value is
  // as it was, and reading it is what found this out).
  bool MarkIfTooNew(int station, int reg);

  const Catalogue& catalogue_;
  StoreNotices notices_;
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
