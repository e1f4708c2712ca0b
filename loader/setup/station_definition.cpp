/*
 * Keeps the model code of each station while the definition dialog is open, and carries out the
 * add-station and remove-station commands on the station store. StationDefinition reads the
 * store's existence flags and records when it is built. It keeps names and copy sources in its own
 * arrays and writes to the store only in Confirm. AddStations saves the flags and records, runs
 * the dialog through a callback, and then either puts the saved copy back or keeps defaults only
 * for the stations that are new. RemoveStation undefines one picked station after a yes/no
 * question. Both commands end by rebuilding the loop lists.
 */
#include "loader/setup/station_definition.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/factory_defaults.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/setup/initial_values.h"
#include "loader/setup/pilc_builder.h"
#include "platform/user_port.h"

namespace vrx::setup {

using catalogue::kStations;

StationDefinition::StationDefinition(catalogue::StationStore& store, bool addMode)
    : store_(store), classification_(store.classification()), addMode_(addMode) {
  const bool communication = catalogue::IsCommunication(classification_);
  for (int i = 0; i < kStations; ++i) {
    // In a communication classification only index 0 (station 1) can be created; in the controller
    // system every index starts enabled.
    createEnabled_[i] = !communication || i == 0;
    // The store is indexed by station number 1..32, so index i reads slot i + 1. In add mode a
    // station that is already defined shows its code and is locked.
    if (addMode_ && store_.stationExists[i + 1]) {
      pilcName_[i] = store_.Record(i + 1).ModelCode();
      createEnabled_[i] = false;
    }
  }
}

void StationDefinition::SetCopySource(int index) {
  if (index < 0 || index >= kStations) return;
  // index / kHalf maps 0..15 to half 0 and 16..31 to half 1. For example, index 20 replaces only
  // the choice of half 1. An index out of range is ignored.
  copySource_[index / kHalf] = index;
}

std::string StationDefinition::CreateSource(int index) const {
  if (index < 0 || index >= kStations) return {};
  const int source = copySource_[index / kHalf];
  if (source == kNoSource) return {};
  // The copy source's name is cut to kModelCodeLength characters. Half 1 starts with kNoSource, so
  // it gives an empty start until a radio button in that half is checked.
  return pilcName_[source].substr(0, kModelCodeLength);
}

void StationDefinition::SetName(int index, std::string code) {
  if (index < 0 || index >= kStations) return;
  pilcName_[index] = std::move(code);
}

void StationDefinition::Confirm() {
  for (int i = 0; i < kStations; ++i) {
    const int station = i + 1;
    // An empty name only clears the existence flag: the record's cells keep their old contents.
    if (pilcName_[i].empty()) {
      store_.stationExists[station] = 0;
      continue;
    }
    store_.stationExists[station] = 1;
    auto& cells = store_.Record(station).modelCode;
    // Clearing every cell first means a shorter new code leaves no characters of the old one
    // behind. For example, "ABC" over "ABCDE" gives 'A','B','C',0,0,... Characters beyond
    // kModelCodeLength are dropped.
    std::memset(cells, 0, sizeof cells);
    const std::string& name = pilcName_[i];
    for (std::size_t c = 0; c < name.size() && c < static_cast<std::size_t>(kModelCodeLength); ++c)
      cells[c] = static_cast<unsigned char>(name[c]);
  }
}

namespace {

// The loop lists follow the stations; the store tells the tree and the
// sheet.
void AfterStationsChanged(const StationCommandSurroundings& env) {
  // Runs after each station command, once the existence flags are final.
  env.store.RebuildLoopLists();
}

}  // namespace

std::vector<int> AddStations(const StationCommandSurroundings& env,
                             const RunDefinitionDialog& runDefinition) {
  catalogue::StationStore& store = env.store;
  // Outside the controller system the command opens no dialog and reports no added station.
  if (store.classification() != catalogue::Classification::ControllerSystem) return {};

  // The snapshot must be taken before the dialog, because Confirm writes names and flags straight
  // into the store.
  const auto keptExists = store.stationExists;
  auto keptRecords = std::make_unique<std::array<catalogue::StationRecord, kStations + 1>>();
  *keptRecords = store.Records();

  StationDefinition definition(store, /*addMode=*/true);
  if (!runDefinition(definition)) return {};

  std::vector<int> added;
  // A station counts as added only when it was undefined in the snapshot and is defined now.
  for (int s = 1; s <= kStations; ++s)
    if (!keptExists[s] && store.stationExists[s]) added.push_back(s);
  if (added.empty()) {
    // The dialog's OK rewrote the names it showed; put the image back as it
    // was, so nothing at all changed.
    store.stationExists = keptExists;
    store.Records() = *keptRecords;
    if (env.port)
      env.port->Message(env.texts.GetText(text_id::kNoStationAdded), platform::Buttons::Ok,
                        platform::Icon::Information);
    return {};
  }

  // The defaults are applied through the whole store, not per station. The loop below therefore
  // copies the saved records back over every station that existed before.
  catalogue::ApplyFactoryDefaults(store, env.catalogue, catalogue::sheet_kind::Control);
  catalogue::ApplyFactoryDefaults(store, env.catalogue, catalogue::sheet_kind::Event);
  // An analog module gets its own kind's defaults as at start-up.
  for (int kind : {catalogue::sheet_kind::Analog, catalogue::sheet_kind::AnalogInput,
                   catalogue::sheet_kind::AnalogOutput})
    catalogue::ApplyAnalogDefaultsAtControlPositions(store, env.catalogue, kind);
  // New stations start with no write marks; kHoldingCount bytes of each mark array are cleared.
  for (int s : added) std::memset(store.Record(s).writeMarks, 0, catalogue::kHoldingCount);
  // Only the new stations keep the defaults: the others get their values,
  // marks and identity back. A station that was defined stays defined even
  // when it had no code to show in the dialog.
  for (int s = 1; s <= kStations; ++s) {
    if (!keptExists[s]) continue;
    store.Record(s) = (*keptRecords)[s];
    store.stationExists[s] = keptExists[s];
  }
  AfterStationsChanged(env);
  return added;
}

int RemoveStation(const StationCommandSurroundings& env, const PickStationDialog& pickStation) {
  catalogue::StationStore& store = env.store;
  if (store.classification() != catalogue::Classification::ControllerSystem) return 0;
  // Counts the stations that are defined and whose first code cell is not zero.
  int named = 0;
  for (int s = 1; s <= kStations; ++s)
    if (store.stationExists[s] && store.Record(s).modelCode[0] != 0) ++named;
  // The last station is never removed: a line without stations has no sheet.
  if (named <= 1) return 0;

  const int station = pickStation();
  // A pick outside 1..32, including the 0 for no pick, ends the command with nothing changed.
  if (station < 1 || station > kStations) return 0;
  char line[16];
  // %2d pads to two places, so station 5 gives "St. 5" and station 17 gives "St.17".
  std::snprintf(line, sizeof line, "St.%2d", station);
  const std::string question = env.texts.GetText(text_id::kRemoveStationQuestion) + "\n" + line;
  // Without a port no question can be asked, so nothing is removed. Only an explicit Yes goes on,
  // and No is the default answer.
  if (!env.port || env.port->Message(question, platform::Buttons::YesNoDefaultNo,
                                     platform::Icon::Warning) != platform::Answer::Yes)
    return 0;

  store.stationExists[station] = 0;
  catalogue::StationRecord& record = store.Record(station);
  record.existsCopy = 0;
  record.versionValid = 0;
  // Only the identity, version flag and write marks are cleared; the station's other values stay
  // in the record.
  std::fill_n(record.modelCode, kModelCodeLength, std::uint16_t{0});
  std::memset(record.writeMarks, 0, sizeof record.writeMarks);
  store.ClearUnsupported(station);
  AfterStationsChanged(env);
  return station;
}

std::string ShownModelCode(const catalogue::StationStore& store, int station) {
  if (station < 1 || station > kStations || !store.stationExists[station]) return {};
  std::string code;
  for (int c = 0; c < kModelCodeLength; ++c) {
    const std::uint16_t cell = store.Record(station).modelCode[c];
    // Reading stops at the first zero cell or after kModelCodeLength cells. Only the low byte of
    // each cell is kept, so cells 'P','1',0 give "P1".
    if (cell == 0) break;
    code += static_cast<char>(cell & 0xFF);
  }
  return code;
}

}  // namespace vrx::setup
