/*
 * Compares two parameter sets station by station. A station defined in only one set, or whose
 * model code changed, gets a single entry and no further comparison. Otherwise DiffStation
 * compares each outline parameter per channel with its shown values, then every other holding
 * register the usage map marks, as raw numbers. DifferenceLine formats one entry as a text line.
 */
#include "loader/output/parameter_diff.h"

#include <cstdio>
#include <memory>
#include <set>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"
#include "loader/output/parameter_list.h"
#include "loader/transfer/transfer_engine.h"

namespace vrx::output {

using catalogue::Catalogue;
using catalogue::ParaDef;
using catalogue::StationStore;
using What = ParameterDifference::What;

namespace {

bool Defined(const StationStore& s, int station) {
  return s.stationExists[station] != 0;
}

// Cells outside printable ASCII become spaces and trailing spaces are dropped, so codes differing
// only in trailing padding compare equal.
std::string ModelCodeText(const StationStore& s, int station) {
  std::string out;
  for (std::uint16_t cell : s.Record(station).modelCode)
    out += cell >= 0x20 && cell < 0x7F ? static_cast<char>(cell) : ' ';
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The sheet kind that shows the station (1..8), 0 when none does.
int SheetKindOf(const StationStore& s, int station) {
  if (s.classification >= 1 && s.classification <= 3) {
    const int kind = ParameterListKind(s.classification, 0);
    return s.StationApplies(station - 1, kind) == 0 ? kind : 0;
  }
  for (int kind = 1; kind <= 5; ++kind)
    if (s.StationApplies(station - 1, kind) == 0) return kind;
  return 0;
}

void DiffStation(StationStore& oldSet, StationStore& newSet, Catalogue& catalogue, int station,
                 std::vector<ParameterDifference>& out) {
  const auto& oldRec = oldSet.Record(station);
  const auto& newRec = newSet.Record(station);
  // Registers put here are skipped by the raw pass below, even when no channel carried them.
  std::set<int> compared;  // holding registers an outline row covered
  const int kind = SheetKindOf(newSet, station);
  std::string outlinePath;
  if (kind != 0 && catalogue.ListFilePath(kind, outlinePath) == catalogue::kTableOk) {
    if (auto outline = catalogue.Table(outlinePath)) {
      const catalogue::ValueContext oldCtx{oldSet, catalogue.specialRegs, false};
      const catalogue::ValueContext newCtx{newSet, catalogue.specialRegs, false};
      auto row = std::make_unique<ParaDef>();
      std::set<std::string> seen;  // a parameter shown twice in the outline is compared once
      catalogue::ForEachOutlineLine(
          outline->Text(), kListFieldMax,
          [&](const std::string&, const std::string&, const std::string& id) {
            if (id.empty() || !seen.insert(id).second) return true;
            if (catalogue.FindDefinition(kind, id, *row) != catalogue::kTableOk) return true;
            // Kind 2 and single-register definitions use one channel, which is reported as -1 and
            // printed "CH=-".
            const int channels = kind == 2 || row->singleRegister == 1 ? 1 : catalogue::kChannels;
            for (int ch = 0; ch < channels; ++ch) {
              const int reg = row->reg[ch];
              // Only registers inside the holding range are compared; others, such as unset
              // entries, are skipped.
              if (reg < catalogue::kFirstHoldingRegister + 1 || reg > 49999) continue;
              compared.insert(reg);
              // Four loops per station: station 3, channel 1 gives loop 9.
              const int loop = 4 * (station - 1) + ch;
              // A channel is skipped only when neither set carries it, so a channel that appears
              // or vanishes still counts.
              if (!catalogue::ChannelCarries(newCtx, loop, kind, *row) &&
                  !catalogue::ChannelCarries(oldCtx, loop, kind, *row))
                continue;
              std::uint16_t a = 0, b = 0;
              const int ra = oldSet.ReadValue(station, reg, a);
              const int rb = newSet.ReadValue(station, reg, b);
              // No entry when both value and read result match, or when both reads returned 1.
              if ((a == b && ra == rb) || (ra == 1 && rb == 1)) continue;
              ParameterDifference d;
              d.what = What::Parameter;
              d.station = station;
              d.channel = channels == 1 ? -1 : ch;
              d.reg = reg;
              d.id = std::string(row->Id());
              d.name = std::string(row->Name());
              d.oldValue = ShownValue(oldSet, oldCtx, station, ch, reg, *row);
              d.newValue = ShownValue(newSet, newCtx, station, ch, reg, *row);
              d.unit = UnitText(newCtx, loop, *row);
              out.push_back(std::move(d));
            }
            return true;
          });
    }
  }
  // Everything else a download would send.
  const auto& maps = catalogue.usageMaps;
  // Raw pass over the holding range of the new set's kind list. Registers the map marks 0 are
  // skipped. registerImage is indexed from the first input register.
  const int list = transfer::KindIndexOf(newSet.classification, newRec.modelCode[3]);
  const int base = catalogue::kFirstHoldingRegister;
  for (int d = 0; d < transfer::kRangeSize; ++d) {
    if (maps.holdingKind[list][d] == 0 || compared.count(base + d)) continue;
    const int index = base + d - catalogue::kFirstInputRegister;
    const std::uint16_t a = oldRec.registerImage[index], b = newRec.registerImage[index];
    if (a == b) continue;
    ParameterDifference diff;
    diff.what = What::Register;
    diff.station = station;
    diff.reg = base + d;
    diff.oldValue = std::to_string(a);
    diff.newValue = std::to_string(b);
    out.push_back(std::move(diff));
  }
}

}  // namespace

std::vector<ParameterDifference> DiffParameterSets(StationStore& oldSet, StationStore& newSet,
                                                   Catalogue& catalogue,
                                                   const std::array<bool, 33>* stations) {
  std::vector<ParameterDifference> out;
  // Stations run 1..kStations, and the optional filter is indexed by station number, so its entry
  // 0 is unused.
  for (int s = 1; s <= catalogue::kStations; ++s) {
    if (stations && !(*stations)[s]) continue;
    const bool inOld = Defined(oldSet, s), inNew = Defined(newSet, s);
    if (!inOld && !inNew) continue;
    // Defined in only one set: a single entry showing "defined" against "-".
    if (inOld != inNew) {
      ParameterDifference d;
      d.what = What::Defined;
      d.station = s;
      d.oldValue = inOld ? "defined" : "-";
      d.newValue = inNew ? "defined" : "-";
      out.push_back(std::move(d));
      continue;
    }
    const std::string oldCode = ModelCodeText(oldSet, s), newCode = ModelCodeText(newSet, s);
    if (oldCode != newCode) {
      // Another module: its registers mean other things, so only the codes are told.
      ParameterDifference d;
      d.what = What::ModelCode;
      d.station = s;
      d.oldValue = oldCode;
      d.newValue = newCode;
      out.push_back(std::move(d));
      continue;
    }
    DiffStation(oldSet, newSet, catalogue, s, out);
  }
  return out;
}

// Gives lines such as "ST= 3 CH=2 id name: 10 -> 12 unit"; the station is padded to two places,
// and the unit is added only when present.
std::string DifferenceLine(const ParameterDifference& d) {
  char head[32];
  std::snprintf(head, sizeof head, "ST=%2d", d.station);
  std::string line = head;
  switch (d.what) {
    case What::Defined: line += " station"; break;
    case What::ModelCode: line += " model code"; break;
    case What::Register: line += " register " + std::to_string(d.reg); break;
    case What::Parameter:
      line += d.channel >= 0 ? " CH=" + std::to_string(d.channel + 1) : std::string(" CH=-");
      line += " " + d.id + " " + d.name;
      break;
  }
  line += ": " + d.oldValue + " -> " + d.newValue;
  if (!d.unit.empty()) line += " " + d.unit;
  return line;
}

}  // namespace vrx::output
