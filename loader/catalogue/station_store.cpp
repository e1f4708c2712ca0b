#include "loader/catalogue/station_store.h"

#include <cmath>
#include <cstring>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/default_rules.h"
#include "loader/catalogue/definition_tables.h"

namespace vrx::catalogue {

std::string StationRecord::ModelCode() const {
  std::string s;
  for (std::uint16_t c : modelCode) {
    if (c == 0) break;
    s += c < 0x100 ? static_cast<char>(c) : '?';
  }
  return s;
}

void StationRecord::SetModelCode(std::string_view code) {
  std::memset(modelCode, 0, sizeof modelCode);
  for (std::size_t i = 0; i < code.size() && i < 25; ++i)
    modelCode[i] = static_cast<unsigned char>(code[i]);
}

int ModuleKindOfLetter(char letter) {
  switch (letter) {
    case 'A': return kKindA;
    case 'B': return kKindB;
    case 'E': return kKindEvent;
    case 'V': return kKindAnalog;
    case 'N': return kKindAnalogInput;
    case 'T': return kKindAnalogOutput;
    case 'C': return kKindCom;
    default: return kKindNone;
  }
}

StationStore::StationStore(const VersionTable& versions)
    : versions_(versions),
      records_(std::make_unique<std::array<StationRecord, kStations + 1>>()),
      unsupported_(
          std::make_unique<std::array<std::array<std::uint8_t, kRegisterCount>, kStations + 1>>()) {
  Reset();
}

void StationStore::Reset() {
  std::memset(records_->data(), 0, sizeof(StationRecord) * records_->size());
  for (auto& u : *unsupported_) u.fill(0);
  stationExists.fill(0);
  loopLists = LoopLists{};
  sheetRows.clear();
  relatedRows.clear();
  sheetValues.assign(kSheetRowsMax, {});
  sheetCellState.assign(kSheetRowsMax, {});
  relatedValues.fill(0);
  relatedState.fill(0);
}

int StationStore::ModuleKindOf(int stationIndex) const {
  if (stationIndex < 0 || stationIndex >= kStations) return kKindNone;
  std::uint16_t letter = Record(stationIndex + 1).modelCode[3];
  return letter < 0x80 ? ModuleKindOfLetter(static_cast<char>(letter)) : kKindNone;
}

int StationStore::StationApplies(int stationIndex, int kind) const {
  const int k = ModuleKindOf(stationIndex);
  bool ok = false;
  switch (kind) {
    case 0:
      if (classification == 1 || classification == 3)
        ok = k == kKindCom;
      else if (classification == 2)
        ok = k == kKindCom || (favoriteSubKind >= 0 && favoriteSubKind <= 4);
      else
        ok = favoriteSubKind >= 0 && favoriteSubKind <= 4;
      break;
    case 1: ok = k == kKindA || k == kKindB; break;
    case 2: ok = k == kKindEvent; break;
    case 3: ok = k == kKindAnalog; break;
    case 4: ok = k == kKindAnalogInput; break;
    case 5: ok = k == kKindAnalogOutput; break;
    case 6:
    case 7:
    case 8: ok = k == kKindCom; break;
    default: break;
  }
  return ok ? 0 : -1;
}

int LoopListOfKind(int kind) {
  switch (kind) {
    case 1: return LoopLists::kControl;
    case 2: return LoopLists::kEvent;
    case 3: return LoopLists::kAnalog;
    case 4: return LoopLists::kAnalogInput;
    case 5: return LoopLists::kAnalogOutput;
    default: return -1;
  }
}

namespace {
// The loop list of a sheet kind (and favorite sub-kind), or -1 when the
// column number is the loop itself.
int ListOf(int kind, int classification, int favoriteSubKind) {
  if (kind == 0) {
    if (classification != 0) return -1;
    kind = favoriteSubKind + 1;
  }
  return LoopListOfKind(kind);
}
}  // namespace

int StationStore::LoopOfColumn(int column) const {
  if (column < 0) return -1;
  const int list = ListOf(sheetKind, classification, favoriteSubKind);
  if (list < 0) return column < kLoops ? column : -1;
  if (list == LoopLists::kEvent) {
    if (column >= loopLists.count[list]) return -1;
    return loopLists.entries[list][column][0];
  }
  const int entry = column / 4;
  if (entry >= loopLists.count[list]) return -1;
  return loopLists.entries[list][entry][column % 4];
}

int StationStore::ColumnCount(int kind) const {
  const int list = ListOf(kind, classification, favoriteSubKind);
  if (list < 0) return kind >= 6 || kind == 0 ? 4 : 0;
  return list == LoopLists::kEvent ? loopLists.count[list] : loopLists.count[list] * 4;
}

int StationStore::ColumnsLeft(int kind) const {
  const int left = ColumnCount(kind) - firstVisibleColumn;
  return left > 0 ? left : -1;
}

int StationStore::CheckVersion(int stationIndex, int reg) {
  if (stationIndex < 0 || stationIndex >= kStations) return 0;
  const std::string_view minimum = versions_.Of(reg);
  const StationRecord& rec = Record(stationIndex + 1);
  char version[5] = {};
  for (int i = 0; i < 4; ++i)
    version[i] = rec.versionCode[i] < 0x100 ? static_cast<char>(rec.versionCode[i]) : '?';
  const std::string_view have(version, std::strlen(version));
  if (minimum.empty() || have.empty() || !(have < minimum)) return 0;
  MarkUnsupported(stationIndex, reg, 1);
  return 1;
}

int StationStore::ReadValue(int station, int reg, std::uint16_t& out) {
  out = 0;
  if (station < 1 || station > kStations) return 0;
  if (CheckVersion(station - 1, reg)) return 1;
  if (reg < kFirstInputRegister || reg >= kFirstInputRegister + kRegisterCount) return 0;
  out = Record(station).registerImage[reg - kFirstInputRegister];
  return (*unsupported_)[station][reg - kFirstInputRegister];
}

int StationStore::StoreValue(int station, int reg, std::uint16_t value) {
  if (station < 1 || station > kStations) return 0;
  if (CheckVersion(station - 1, reg)) return 0;
  if (reg < kFirstInputRegister || reg >= kFirstInputRegister + kRegisterCount) return 0;
  Record(station).registerImage[reg - kFirstInputRegister] = value;
  return 0;
}

int StationStore::StoreValueMarked(int station, int reg, std::uint16_t value) {
  std::uint16_t current = 0;
  const int r = ReadValue(station, reg, current);
  if (current != value) {
    StoreValue(station, reg, value);
    if (reg >= kFirstHoldingRegister) SetWriteMark(station - 1, reg);
  }
  return r;
}

void StationStore::SetWriteMark(int stationIndex, int reg, std::uint8_t mark) {
  if (stationIndex < 0 || stationIndex >= kStations) return;
  if (reg < kFirstHoldingRegister || reg >= kFirstHoldingRegister + kHoldingCount) return;
  Record(stationIndex + 1).writeMarks[reg - kFirstHoldingRegister] = mark;
}

std::uint8_t StationStore::GetWriteMark(int stationIndex, int reg) const {
  if (stationIndex < 0 || stationIndex >= kStations) return 0;
  if (reg < kFirstHoldingRegister || reg >= kFirstHoldingRegister + kHoldingCount) return 0;
  return Record(stationIndex + 1).writeMarks[reg - kFirstHoldingRegister];
}

void StationStore::ClearWriteMarks() {
  for (int s = 1; s <= kStations; ++s) std::memset(Record(s).writeMarks, 0, kHoldingCount);
}

void StationStore::MarkUnsupported(int stationIndex, int reg, int count) {
  if (stationIndex < 0 || stationIndex >= kStations) return;
  for (int r = reg; r < reg + count; ++r)
    if (r >= kFirstInputRegister && r < kFirstInputRegister + kRegisterCount)
      (*unsupported_)[stationIndex + 1][r - kFirstInputRegister] = 1;
}

bool StationStore::IsUnsupported(int stationIndex, int reg) const {
  if (stationIndex < 0 || stationIndex >= kStations) return false;
  if (reg < kFirstInputRegister || reg >= kFirstInputRegister + kRegisterCount) return false;
  return (*unsupported_)[stationIndex + 1][reg - kFirstInputRegister] != 0;
}

void StationStore::ClearUnsupported() {
  for (auto& u : *unsupported_) u.fill(0);
}

void StationStore::RecheckUnsupported(int stationIndex, int reg, int count) {
  if (stationIndex < 0 || stationIndex >= kStations) return;
  for (int r = reg; r < reg + count; ++r) {
    if (r < kFirstInputRegister || r >= kFirstInputRegister + kRegisterCount) continue;
    (*unsupported_)[stationIndex + 1][r - kFirstInputRegister] = 0;
    CheckVersion(stationIndex, r);
  }
}

void StationStore::RebuildLoopLists() {
  loopLists = LoopLists{};
  for (int s = 1; s <= kStations; ++s) {
    if (!stationExists[s]) continue;
    const int k = ModuleKindOf(s - 1);
    if (k == kKindNone) continue;
    int list = -1;
    if (s > 16)
      list = LoopLists::kEvent;
    else if (k == kKindA || k == kKindB)
      list = LoopLists::kControl;
    else if (k == kKindAnalog)
      list = LoopLists::kAnalog;
    else if (k == kKindAnalogInput)
      list = LoopLists::kAnalogInput;
    else if (k == kKindAnalogOutput)
      list = LoopLists::kAnalogOutput;
    if (list < 0) continue;
    const int base = 4 * (s - 1);
    loopLists.entries[list][loopLists.count[list]++] = {base, base + 1, base + 2, base + 3};
  }
  loopLists.totalLoops =
      4 * (loopLists.count[LoopLists::kControl] + loopLists.count[LoopLists::kAnalog] +
           loopLists.count[LoopLists::kAnalogInput] + loopLists.count[LoopLists::kAnalogOutput]);
}

void StationStore::RefreshSheetCache() {
  const int rows = std::min<int>(static_cast<int>(sheetRows.size()), kSheetRowsMax);
  for (int r = 0; r < rows; ++r) {
    const ParaDef& def = sheetRows[r];
    for (int i = 0; i < kStations; ++i) {
      bool earlierUnsupported = false;
      for (int c = 0; c < kChannels; ++c) {
        const int loop = 4 * i + c;
        std::uint16_t& state = sheetCellState[r][loop];
        const int reg = def.reg[c];
        if (reg == 0 || !stationExists[i + 1]) {
          state = kCellAbsent;
          continue;
        }
        if (earlierUnsupported) {
          state = kCellUnsupported;
          continue;
        }
        std::uint16_t value = 0;
        if (ReadValue(i + 1, reg, value) == 1) {
          state = kCellUnsupported;
          earlierUnsupported = true;
        } else {
          sheetValues[r][loop] = value;
          state = kCellValid;
        }
      }
    }
  }
}

void StationStore::RefreshRelatedCache(int loop) {
  if (loop < 0 || loop >= kLoops) return;
  const int station = loop / 4 + 1, channel = loop % 4;
  const int rows = std::min<int>(static_cast<int>(relatedRows.size()), kSheetRowsMax);
  for (int r = 0; r < rows; ++r) {
    const int reg = relatedRows[r].reg[channel];
    if (reg == 0 || !stationExists[station]) {
      relatedState[r] = kCellAbsent;
      continue;
    }
    std::uint16_t value = 0;
    if (ReadValue(station, reg, value) == 1) {
      relatedState[r] = kCellUnsupported;
    } else {
      relatedValues[r] = value;
      relatedState[r] = kCellValid;
    }
  }
}

void StationStore::ClearSheetCellState() {
  for (auto& row : sheetCellState) row.fill(0);
}

bool FactoryDefault(const ParaDef& row, std::string_view modelCode, int reg, std::uint16_t& value) {
  const int r = FindApplyingRule(row, modelCode, reg);
  if (r < 0) return false;
  if (row.dataType == para_type::Hex) {
    value = static_cast<std::uint16_t>(row.ruleValueHex[r]);
  } else {
    // The rules hold raw register words; negative numbers are stored as
    // their 16-bit two's complement.
    const double v = row.ruleValue[r];
    const long long n = std::isfinite(v) ? static_cast<long long>(v) : 0;
    value = static_cast<std::uint16_t>(n);
  }
  return true;
}

int ApplyFactoryDefaults(StationStore& store, Catalogue& catalogue, int kind) {
  std::string outlinePath, definitionPath;
  if (catalogue.ListFilePath(kind, outlinePath) != kTableOk ||
      catalogue.DefinitionFilePath(kind, definitionPath) != kTableOk)
    return kTableNotFound;
  auto outline = catalogue.Table(outlinePath);
  if (!outline || !catalogue.Table(definitionPath)) return kTableCannotOpen;
  const bool controlPositions = kind == 1 || (kind >= 6 && kind <= 8);
  const int first = controlPositions ? 1 : 17, last = controlPositions ? 16 : 32;
  const int channels = controlPositions ? kChannels : 1;

  int result = kTableOk;
  auto row = std::make_unique<ParaDef>();
  ForEachOutlineLine(outline->Text(), kOutlineFieldMax,
                     [&](const std::string&, const std::string&, const std::string& id) {
                       if (id.empty()) return true;
                       result = catalogue.FindDefinition(kind, id, *row);
                       if (result != kTableOk) return true;
                       for (int s = first; s <= last; ++s) {
                         if (!store.stationExists[s]) continue;
                         const std::string model = store.Record(s).ModelCode();
                         for (int ch = 0; ch < channels; ++ch) {
                           const int reg = row->reg[ch];
                           std::uint16_t value = 0;
                           if (reg != 0 && FactoryDefault(*row, model, reg, value))
                             store.StoreValue(s, reg, value);
                         }
                       }
                       return true;
                     });
  return result;
}

}  // namespace vrx::catalogue
