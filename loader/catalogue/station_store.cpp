/*
 * Keeps the in-memory image of every station on the line: records with model code, version,
 * register words and write marks, a flag per register for unsupported registers, and loop lists
 * derived from which stations exist. Reads and writes pass a firmware check against the
 * catalogue's minimum version per register, and a register the firmware is too old for is flagged
 * instead of touched. Each mutator reports the range it changed to the notices object, which
 * gathers the ranges for listeners. SaveImage and RestoreImage copy this whole state so a
 * comparison can change the store and put it back.
 */
#include "loader/catalogue/station_store.h"

#include <cmath>
#include <cstring>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/default_rules.h"
#include "loader/catalogue/definition_tables.h"

namespace vrx::catalogue {

// Stops at the first zero cell; a cell that does not fit one byte becomes '?', so cells 'A', 'B',
// 0x141, 0 give "AB?".
std::string StationRecord::ModelCode() const {
  std::string s;
  for (std::uint16_t c : modelCode) {
    if (c == 0) break;
    s += c < 0x100 ? static_cast<char>(c) : '?';
  }
  return s;
}

// At most 25 characters are kept so the 26th cell stays zero as the terminator; each byte is
// widened unsigned, so 0xE9 becomes cell 0x00E9.
void StationRecord::SetModelCode(std::string_view code) {
  std::memset(modelCode, 0, sizeof modelCode);
  for (std::size_t i = 0; i < code.size() && i < 25; ++i)
    modelCode[i] = static_cast<unsigned char>(code[i]);
}

// Any letter not listed gives kKindNone.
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

// The records (33 of 50072 bytes each) and the unsupported flags (33 x 20000 bytes) live on the
// heap, outside the object.
StationStore::StationStore(const Catalogue& catalogue)
    : catalogue_(catalogue),
      records_(std::make_unique<std::array<StationRecord, kStations + 1>>()),
      unsupported_(
          std::make_unique<std::array<std::array<std::uint8_t, kRegisterCount>, kStations + 1>>()) {
  // Reset also sends StationsChanged; with no listener subscribed yet, the notices drop it.
  Reset();
}

Classification StationStore::classification() const {
  return catalogue_.classification;
}

void StationStore::Reset() {
  // The memset zeroes the spare record of station 0 too.
  std::memset(records_->data(), 0, sizeof(StationRecord) * records_->size());
  for (auto& u : *unsupported_) u.fill(0);
  stationExists.fill(0);
  loopLists = LoopLists{};
  // One stations notice covers everything, since a change with station 0 means the stations or
  // everything changed.
  notices_.StationsChanged();
}

// Deep copies: the image owns its own arrays, so later store changes do not reach it; write marks,
// model codes and versions travel inside the records.
StoreImage StationStore::SaveImage() const {
  StoreImage image;
  image.records = std::make_unique<std::array<StationRecord, kStations + 1>>(*records_);
  image.unsupported =
      std::make_unique<std::array<std::array<std::uint8_t, kRegisterCount>, kStations + 1>>(
          *unsupported_);
  image.stationExists = stationExists;
  image.loopLists = loopLists;
  return image;
}

void StationStore::RestoreImage(const StoreImage& image) {
  // A null pointer in the image leaves that part of the store as it is, while stationExists and
  // the loop lists are replaced in every case.
  if (image.records) *records_ = *image.records;
  if (image.unsupported) *unsupported_ = *image.unsupported;
  stationExists = image.stationExists;
  loopLists = image.loopLists;
  notices_.StationsChanged();
}

int StationStore::ModuleKindOf(int station) const {
  if (!ValidStation(station)) return kKindNone;
  // Index 3 is the fourth character; a model code shorter than four characters has 0 there, which
  // maps to kKindNone.
  std::uint16_t letter = Record(station).modelCode[3];
  // Cells of 0x80 and above are rejected before the cast, so that a wide cell such as 0x141 cannot
  // turn into the letter 'A'.
  return letter < 0x80 ? ModuleKindOfLetter(static_cast<char>(letter)) : kKindNone;
}

int StationStore::StationApplies(int station, int kind, int favoriteSubKind) const {
  const int k = ModuleKindOf(station);
  const bool anyFavorite = favoriteSubKind >= 0 && favoriteSubKind <= 4;
  bool ok = false;
  switch (kind) {
    case 0:
      // On Com and EthCom only Com modules apply and the sub-kind is ignored; on ControllerSystem
      // every station with a sub-kind of 0..4 applies, whatever its module.
      switch (classification()) {
        case Classification::Com:
        case Classification::EthCom: ok = k == kKindCom; break;
        case Classification::ProfCom: ok = k == kKindCom || anyFavorite; break;
        case Classification::ControllerSystem: ok = anyFavorite; break;
      }
      break;
    case 1: ok = k == kKindA || k == kKindB; break;
    case 2: ok = k == kKindEvent; break;
    case 3: ok = k == kKindAnalog; break;
    case 4: ok = k == kKindAnalogInput; break;
    case 5: ok = k == kKindAnalogOutput; break;
    case 6:
    case 7:
    // Kinds 6, 7 and 8 all take Com modules only.
    case 8: ok = k == kKindCom; break;
    default: break;
  }
  // Unknown kinds, and kinds whose module does not match, give -1.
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

// Compares the first four version characters with the catalogue's minimum as text, byte by byte.
// For example "0210" against a minimum of "0300" is too old. An empty minimum, or a version whose
// first word is zero, is never too old.
bool StationStore::FirmwareTooOld(int station, int reg) const {
  if (!ValidStation(station)) return false;
  const std::string_view minimum = catalogue_.versionTable.Of(reg);
  const StationRecord& rec = Record(station);
  char version[5] = {};
  for (int i = 0; i < 4; ++i)
    version[i] = rec.versionCode[i] < 0x100 ? static_cast<char>(rec.versionCode[i]) : '?';
  const std::string_view have(version, std::strlen(version));
  return !minimum.empty() && !have.empty() && have < minimum;
}

int StationStore::CheckVersion(int station, int reg) {
  return MarkIfTooNew(station, reg) ? 1 : 0;
}

bool StationStore::MarkIfTooNew(int station, int reg) {
  if (!FirmwareTooOld(station, reg)) return false;
  // Only registers 30000..49999 have a flag; outside that range the result is still true, but
  // nothing is marked.
  if (reg >= kFirstInputRegister && reg < kFirstInputRegister + kRegisterCount)
    (*unsupported_)[station][reg - kFirstInputRegister] = 1;
  return true;
}

// The result is the unsupported flag (0 or 1), with out holding the image word. An invalid station
// or an out-of-range register gives 0 with out 0; firmware that is too old gives 1 with out 0.
int StationStore::ReadValue(int station, int reg, std::uint16_t& out) {
  out = 0;
  if (!ValidStation(station)) return 0;
  // The check comes before the read, so a register the firmware lacks is flagged and its old word
  // is not returned.
  if (CheckVersion(station, reg)) return 1;
  if (reg < kFirstInputRegister || reg >= kFirstInputRegister + kRegisterCount) return 0;
  out = Record(station).registerImage[reg - kFirstInputRegister];
  return (*unsupported_)[station][reg - kFirstInputRegister];
}

int StationStore::StoreValue(int station, int reg, std::uint16_t value) {
  if (!ValidStation(station)) return 0;
  // A register the firmware lacks is never written, yet the result is still 0; only its
  // unsupported flag shows the refusal.
  if (CheckVersion(station, reg)) return 0;
  if (reg < kFirstInputRegister || reg >= kFirstInputRegister + kRegisterCount) return 0;
  Record(station).registerImage[reg - kFirstInputRegister] = value;
  // Reported as a one-register range; the notices merge it with other changes to the same station.
  notices_.Changed(station, reg, reg);
  return 0;
}

// The result is ReadValue's unsupported flag, whether or not anything was stored.
int StationStore::StoreValueMarked(int station, int reg, std::uint16_t value) {
  std::uint16_t current = 0;
  const int r = ReadValue(station, reg, current);
  // An equal value leaves both the word and its mark untouched.
  if (current != value) {
    StoreValue(station, reg, value);
    // Only holding registers get the red mark, since marks exist only for 40000..49999.
    if (reg >= kFirstHoldingRegister) SetWriteMark(station, reg);
  }
  return r;
}

// Registers out of range are ignored; the notice uses the register itself, so a mark change
// repaints like a value change.
void StationStore::SetWriteMark(int station, int reg, std::uint8_t mark) {
  if (!ValidStation(station)) return;
  if (reg < kFirstHoldingRegister || reg >= kFirstHoldingRegister + kHoldingCount) return;
  Record(station).writeMarks[reg - kFirstHoldingRegister] = mark;
  notices_.Changed(station, reg, reg);
}

std::uint8_t StationStore::GetWriteMark(int station, int reg) const {
  if (!ValidStation(station)) return 0;
  if (reg < kFirstHoldingRegister || reg >= kFirstHoldingRegister + kHoldingCount) return 0;
  return Record(station).writeMarks[reg - kFirstHoldingRegister];
}

// Clears the marks of every station, defined or not, and sends one notice per station over the
// whole range 40000..49999.
void StationStore::ClearWriteMarks() {
  for (int s = 1; s <= kStations; ++s) {
    std::memset(Record(s).writeMarks, 0, kHoldingCount);
    notices_.Changed(s, kFirstHoldingRegister, kFirstHoldingRegister + kHoldingCount - 1);
  }
}

// Parts of the range outside 30000..49999 are skipped, but the notice still reports the whole
// requested range; a count of 0 or less changes nothing and sends no notice.
void StationStore::MarkUnsupported(int station, int reg, int count) {
  if (!ValidStation(station)) return;
  for (int r = reg; r < reg + count; ++r)
    if (r >= kFirstInputRegister && r < kFirstInputRegister + kRegisterCount)
      (*unsupported_)[station][r - kFirstInputRegister] = 1;
  if (count > 0) notices_.Changed(station, reg, reg + count - 1);
}

bool StationStore::IsUnsupported(int station, int reg) const {
  if (!ValidStation(station)) return false;
  if (reg < kFirstInputRegister || reg >= kFirstInputRegister + kRegisterCount) return false;
  return (*unsupported_)[station][reg - kFirstInputRegister] != 0;
}

// Also clears the spare row of station 0, and notifies stations 1..32 over the full range
// 30000..49999.
void StationStore::ClearUnsupported() {
  for (auto& u : *unsupported_) u.fill(0);
  for (int s = 1; s <= kStations; ++s)
    notices_.Changed(s, kFirstInputRegister, kFirstInputRegister + kRegisterCount - 1);
}

void StationStore::ClearUnsupported(int station) {
  if (!ValidStation(station)) return;
  (*unsupported_)[station].fill(0);
  notices_.Changed(station, kFirstInputRegister, kFirstInputRegister + kRegisterCount - 1);
}

// Each flag in the range is cleared and set again only if the firmware is still too old, so the
// flags follow the current version.
void StationStore::RecheckUnsupported(int station, int reg, int count) {
  if (!ValidStation(station)) return;
  for (int r = reg; r < reg + count; ++r) {
    if (r < kFirstInputRegister || r >= kFirstInputRegister + kRegisterCount) continue;
    (*unsupported_)[station][r - kFirstInputRegister] = 0;
    MarkIfTooNew(station, r);
  }
  // The registers were moved (read into the image, or written from it).
  if (count > 0) notices_.Changed(station, reg, reg + count - 1);
}

// Sorts each defined station into one list by its module kind. Stations 17..32 of any known kind
// go to the event list, while Com modules on stations 1..16 go to no list.
void StationStore::RebuildLoopLists() {
  loopLists = LoopLists{};
  for (int s = 1; s <= kStations; ++s) {
    if (!stationExists[s]) continue;
    const int k = ModuleKindOf(s);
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
    // Each station carries four loops numbered from 4 x (station - 1); station 3, for example,
    // holds loops 8, 9, 10 and 11.
    const int base = 4 * (s - 1);
    // A list never holds more than 32 entries, because each station is added to at most one list,
    // once.
    loopLists.entries[list][loopLists.count[list]++] = {base, base + 1, base + 2, base + 3};
  }
  // The event list is left out, so two control stations and one analog station give 4 x 3 = 12.
  loopLists.totalLoops =
      4 * (loopLists.count[LoopLists::kControl] + loopLists.count[LoopLists::kAnalog] +
           loopLists.count[LoopLists::kAnalogInput] + loopLists.count[LoopLists::kAnalogOutput]);
  notices_.StationsChanged();
}

// Uses the rule index that FindApplyingRule returns for this model and register; a negative index
// means there is no default.
bool FactoryDefault(const ParaDef& row, std::string_view modelCode, int reg, std::uint16_t& value) {
  const int r = FindApplyingRule(row, modelCode, reg);
  if (r < 0) return false;
  // Hex rows keep their rule values in ruleValueHex, and the low 16 bits become the word.
  if (row.dataType == para_type::Hex) {
    value = static_cast<std::uint16_t>(row.ruleValueHex[r]);
  } else {
    // The rules hold raw register words; negative numbers are stored as
    // their 16-bit two's complement.
    const double v = row.ruleValue[r];
    // Truncates toward zero and maps NaN and infinity to 0; -1.0 gives n = -1, stored as 0xFFFF,
    // and 12.7 gives 12.
    const long long n = std::isfinite(v) ? static_cast<long long>(v) : 0;
    value = static_cast<std::uint16_t>(n);
  }
  return true;
}

// Walks the kind's outline line by line, looks up each listed id in the definitions, and stores
// the default of each of the row's registers into every defined station in the kind's range.
int ApplyFactoryDefaults(StationStore& store, Catalogue& catalogue, int kind) {
  std::string outlinePath, definitionPath;
  if (catalogue.ListFilePath(kind, outlinePath) != kTableOk ||
      catalogue.DefinitionFilePath(kind, definitionPath) != kTableOk)
    return kTableNotFound;
  auto outline = catalogue.Table(outlinePath);
  // Both tables must open before any line is processed.
  if (!outline || !catalogue.Table(definitionPath)) return kTableCannotOpen;
  // Kinds 1 and 6..8 cover stations 1..16 with four channels each; every other kind covers 17..32
  // with one channel, so only reg[0] is used.
  const bool controlPositions = kind == 1 || (kind >= 6 && kind <= 8);
  const int first = controlPositions ? 1 : 17, last = controlPositions ? 16 : 32;
  const int channels = controlPositions ? kChannels : 1;

  int result = kTableOk;
  // One heap row is reused for every id, because a ParaDef is large (its option texts alone are
  // 256 x 65 bytes).
  auto row = std::make_unique<ParaDef>();
  ForEachOutlineLine(outline->Text(), kOutlineFieldMax,
                     [&](const std::string&, const std::string&, const std::string& id) {
                       // Lines with an empty id are skipped; returning true keeps the walk going.
                       if (id.empty()) return true;
                       result = catalogue.FindDefinition(kind, id, *row);
                       // A failed lookup does not stop the walk, but result keeps the latest
                       // status, so a later success hides an earlier failure.
                       if (result != kTableOk) return true;
                       for (int s = first; s <= last; ++s) {
                         if (!store.stationExists[s]) continue;
                         const std::string model = store.Record(s).ModelCode();
                         for (int ch = 0; ch < channels; ++ch) {
                           const int reg = row->reg[ch];
                           std::uint16_t value = 0;
                           // A zero register means the row has no register on that channel;
                           // StoreValue still refuses registers that the station's firmware lacks.
                           if (reg != 0 && FactoryDefault(*row, model, reg, value))
                             store.StoreValue(s, reg, value);
                         }
                       }
                       return true;
                     });
  return result;
}

}  // namespace vrx::catalogue
