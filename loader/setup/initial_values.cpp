/*
 * Turns the start-up's station choices into the store's station image and fills it with factory
 * defaults. ParseStationCodes reads a typed station list into StationCodes. ModelCodeProblem and
 * StationCodesProblem check each code against the letters its station's half accepts.
 * DefineStations or DefineComStation then write the station flags and model code cells.
 * FillInitialValues ties these together: it defines the stations, returns false when none exists,
 * then rebuilds the loop lists and applies the classification's default tables in a fixed order.
 */
#include "loader/setup/initial_values.h"

#include <memory>

#include "common/parse_int.h"
#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/factory_defaults.h"
#include "loader/catalogue/station_store.h"

namespace vrx::setup {

using catalogue::Classification;

namespace {

// Strips blanks (0x20) only; tabs and other white space stay part of the text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The kind letters a position offers in the controller system: the control
// positions take control and analog modules, the event positions event
// modules.
constexpr std::string_view kControlPositionKinds = "ABVNT";
constexpr std::string_view kEventPositionKinds = "E";

}  // namespace

// The 13 characters come from fixed pieces: Com with language 0 gives "VRXC" + 'S' + "KD37" + 'F'
// + three blanks, "VRXCSKD37F   ".
std::string FixedComModelCode(Classification classification, int language) {
  char series = 0;
  switch (classification) {
    case Classification::Com: series = 'S'; break;
    case Classification::ProfCom: series = 'W'; break;
    case Classification::EthCom: series = 'U'; break;
    default: return {};
  }
  std::string code = "VRXC";
  code += series;
  code += "KD37";
  code += language == 0 ? 'F' : 'G';
  code += "   ";
  return code;
}

bool ParseStationCodes(std::string_view text, StationCodes& out, std::string& error) {
  // out is emptied first, so a failure leaves it holding only the entries read before the faulty
  // one.
  out = StationCodes{};
  if (Trim(text).empty()) {
    error = "no station given (STATION=MODEL_CODE,...)";
    return false;
  }
  std::size_t from = 0;
  // The loop runs once past the last comma: the final entry ends at text.size(), and from becomes
  // size()+1 to stop. A trailing comma or ",," therefore yields an empty entry, which fails the
  // '=' check.
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view entry = text.substr(from, comma - from);
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) {
      error = "\"" + std::string(Trim(entry)) + "\" is not STATION=MODEL_CODE";
      return false;
    }
    const std::string_view number = Trim(entry.substr(0, eq));
    const auto station = ParseInt<int>(number);
    if (!station || *station < 1 || *station > catalogue::kStations) {
      error = "station \"" + std::string(number) + "\" is not 1..32";
      return false;
    }
    // Only the code's leading blanks are dropped; its trailing blanks stay, and a code longer than
    // 13 characters is kept whole. E.g. " 17 =  VRXEMPT00G" gives station 17 and "VRXEMPT00G"
    // completed with three blanks.
    std::string_view code = entry.substr(eq + 1);
    while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
    if (code.empty()) {
      error = "station " + std::to_string(*station) + " has no model code";
      return false;
    }
    std::string& slot = out[static_cast<std::size_t>(*station)];
    // Every stored code is non-empty, so a filled slot means the station was named before.
    if (!slot.empty()) {
      error = "station " + std::to_string(*station) + " is given twice";
      return false;
    }
    slot = code;
    if (slot.size() < kModelCodeLength) slot.resize(kModelCodeLength, ' ');
    from = comma + 1;
  }
  return true;
}

// Trailing blanks are dropped, but never below three characters. The checks run in order:
// characters, length, prefix, kind, and the first failure is returned. E.g. station 20 with
// "VRXASKK00GN" passes the first three and fails on kind A, since stations 17..32 accept only E.
std::string ModelCodeProblem(int station, std::string_view typed) {
  // Named as typed, without the blanks that complete it.
  std::string_view code = typed;
  while (code.size() > 3 && code.back() == ' ') code.remove_suffix(1);
  for (char c : code)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      return "the model code may hold printable ASCII characters only";
  if (code.size() > static_cast<std::size_t>(kModelCodeLength))
    return "the model code " + std::string(code) + " is longer than 13 characters";
  if (code.substr(0, 3) != "VRX")
    return "the model code " + std::string(code) + " does not begin with VRX";
  // Any station outside 1..16, including numbers beyond 32, is judged by the event half's letters.
  const bool controlPosition = station >= 1 && station <= 16;
  const std::string_view kinds = controlPosition ? kControlPositionKinds : kEventPositionKinds;
  // A three-character code such as "VRX" has no fourth character and is reported as having no kind
  // letter.
  const char kind = code.size() > 3 ? code[3] : '\0';
  if (kind == '\0' || kinds.find(kind) == std::string_view::npos) {
    std::string why = "the model code " + std::string(code) + " has ";
    why += kind == '\0' ? std::string("no kind letter") : std::string("kind letter ") + kind;
    why += controlPosition ? "; stations 1..16 take A, B (control) or V, N, T (analog) modules"
                           : "; stations 17..32 take E (event) modules";
    return why;
  }
  return {};
}

std::string StationCodesProblem(const StationCodes& codes) {
  // Stations are checked in ascending order, so the reported problem is the lowest-numbered
  // failing station's; undefined (empty) stations are skipped.
  for (int s = 1; s <= catalogue::kStations; ++s) {
    const std::string& code = codes[static_cast<std::size_t>(s)];
    if (code.empty()) continue;
    if (std::string why = ModelCodeProblem(s, code); !why.empty())
      return "station " + std::to_string(s) + ": " + why;
  }
  return {};
}

void DefineStations(catalogue::StationStore& store, const StationCodes& codes) {
  for (int s = 1; s <= catalogue::kStations; ++s) {
    const std::string& code = codes[static_cast<std::size_t>(s)];
    if (code.empty()) {
      store.stationExists[s] = 0;
      continue;
    }
    store.stationExists[s] = 1;
    // Each byte goes through unsigned char, so characters above 0x7F reach the cells as 0x80..0xFF
    // rather than sign-extended; characters past the 13th are dropped.
    auto& cells = store.Record(s).modelCode;
    for (int k = 0; k < kModelCodeLength; ++k)
      cells[k] = k < static_cast<int>(code.size()) ? static_cast<unsigned char>(code[k])
                                                   : std::uint16_t{0};
  }
}

// Clears every station flag, so stations defined earlier do not survive. It reads 13 characters of
// FixedComModelCode, so it expects a communication classification, as FillInitialValues gives it.
void DefineComStation(catalogue::StationStore& store, Classification classification, int language) {
  store.stationExists.fill(0);
  store.stationExists[1] = 1;
  const std::string code = FixedComModelCode(classification, language);
  auto& cells = store.Record(1).modelCode;
  for (int k = 0; k < kModelCodeLength; ++k)
    cells[k] = static_cast<unsigned char>(code[static_cast<std::size_t>(k)]);
}

bool FillInitialValues(catalogue::StationStore& store, catalogue::Catalogue& catalogue,
                       int language, const StationCodes* codes) {
  namespace kind = catalogue::sheet_kind;
  const Classification classification = catalogue.classification;
  // In the controller system without codes, the flags already in the store decide which stations
  // exist.
  if (catalogue::IsCommunication(classification))
    DefineComStation(store, classification, language);
  else if (codes)
    DefineStations(store, *codes);
  bool any = false;
  for (int s = 1; s <= catalogue::kStations; ++s) any = any || store.stationExists[s] != 0;
  // With no defined station nothing further is touched, though any definition above has already
  // been written to the store.
  if (!any) return false;

  // The loop lists are rebuilt from the new station flags before any defaults are applied.
  store.RebuildLoopLists();
  // A table that cannot be read leaves its defaults out; the start-up goes
  // on with what the others give.
  switch (classification) {
    case Classification::Com: catalogue::ApplyFactoryDefaults(store, catalogue, kind::Com); break;
    case Classification::ProfCom:
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::ProfCom);
      break;
    case Classification::EthCom:
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::EthCom);
      break;
    // The controller system applies the control table, then the event table, then the analog
    // passes; a classification with no case here gets no defaults but still returns true.
    case Classification::ControllerSystem:
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::Control);
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::Event);
      // The control pass gives an analog module at 1..16 only the rows it
      // shares with a controller; its own (outputs, signal) come from its
      // kind's list, as a new module has them.
      for (int k : {kind::Analog, kind::AnalogInput, kind::AnalogOutput})
        catalogue::ApplyAnalogDefaultsAtControlPositions(store, catalogue, k);
      break;
  }
  return true;
}

}  // namespace vrx::setup
