#pragma once
// Which stations exist and what model code ("PILC name") each has: the state
// behind the station definition dialog, and the commands that add stations
// (with factory defaults for the new ones only) and remove a station. The
// dialogs they need come in as callbacks, so the operations run the same
// with a window or in a test.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loader/catalogue/classification.h"
#include "loader/catalogue/station_store.h"

namespace vrx::catalogue {
class Catalogue;
class TextTable;
}  // namespace vrx::catalogue
namespace vrx::editing {
class ParameterSheet;
}
namespace vrx::platform {
class UserPort;
}

namespace vrx::setup {

// The names of all 32 stations while the definition dialog is open. Station
// indexes are 0..31 (station number - 1).
class StationDefinition {
 public:
  static constexpr int kHalf = 16;
  static constexpr int kNoSource = -1;

  // addMode: the add-stations command; the names of the defined stations
  // are shown and cannot be changed. Otherwise every name starts empty.
  StationDefinition(catalogue::StationStore& store, bool addMode);

  bool AddMode() const { return addMode_; }
  catalogue::Classification Classification() const { return classification_; }

  const std::string& PilcName(int index) const { return pilcName_[index]; }
  // Whether the station's name can be created: in the communication
  // classifications only station 1's; in add mode only undefined stations'.
  bool CreateEnabled(int index) const { return createEnabled_[index]; }

  // The copy source of a half (0: stations 1..16, 1: 17..32): the index of
  // the station whose radio button is checked, or kNoSource. Station 1's is
  // checked at the start, none of the second half.
  int CopySource(int half) const { return copySource_[half]; }
  // Checks the radio button of a station (the others of its half clear).
  void SetCopySource(int index);

  // The code the model code builder of a station starts from: the name of
  // its half's copy source (at most 13 characters), empty without one.
  std::string CreateSource(int index) const;
  // The builder's result for a station; empty undefines it on Confirm.
  void SetName(int index, std::string code);

  // OK: a station with a name is defined with that code (one character per
  // cell, the rest of the cells zero); one without is undefined and keeps
  // its cells.
  void Confirm();

 private:
  catalogue::StationStore& store_;
  catalogue::Classification classification_;
  bool addMode_;
  std::array<std::string, catalogue::kStations> pilcName_{};
  std::array<bool, catalogue::kStations> createEnabled_{};
  std::array<int, 2> copySource_{0, kNoSource};
};

// What the station commands work on; everything outlives the call.
struct StationCommandSurroundings {
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;
  const catalogue::TextTable& texts;
  platform::UserPort* port;  // messages and questions; may be null
};

// Runs the definition dialog over a definition; true when its OK confirmed
// it (Confirm ran), false when it was cancelled.
using RunDefinitionDialog = std::function<bool(StationDefinition&)>;
// Lets the engineer pick a defined station; 0 when none was picked.
using PickStationDialog = std::function<int()>;

// The add-stations command (controller system only): the definition dialog
// in add mode; the stations defined by it get the factory defaults with no
// write marks, the stations defined before keep their records unchanged.
// Returns the added station numbers (empty: nothing changed; the user was
// told when the dialog named no new station).
std::vector<int> AddStations(const StationCommandSurroundings& env,
                             const RunDefinitionDialog& runDefinition);

// The remove-station command (controller system only, and only while more
// than one station has a model code): pick, ask, then undefine the station
// and drop its identity and marks. Its register values stay in the image.
// Returns the station removed, 0 when none was.
int RemoveStation(const StationCommandSurroundings& env, const PickStationDialog& pickStation);

// The code a display of the defined stations shows for a station (1..32):
// the low bytes of the first 13 cells, empty when the station is not defined.
std::string ShownModelCode(const catalogue::StationStore& store, int station);

}  // namespace vrx::setup
