#pragma once
// What the start-up sequence (in the composition root) asks and is
// told: the choice of the start-up mode dialog, the dialogs as callbacks
// (so the steps run the same from the windows, from the command line and in
// tests) and the answers a command line gives beforehand.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "loader/setup/initial_values.h"
#include "loader/setup/startup_state.h"

namespace vrx::setup {

// One station flag per station 1..32 (index 0 = station 1), as the station
// selection dialog shows them.
using StationFlags = std::array<int, 32>;

// What the start-up mode dialog's OK hands over, or the command line
// answers for it.
struct ModeChoice {
  StartupMode mode = StartupMode::InitialValues;
  // "Module connection specification" (controller system only): the
  // connected stations are chosen instead of assuming all 32.
  bool connectionSpecification = false;
  // Answers the command line gives in place of the dialogs of a mode:
  // the parameter file (instead of the file dialog), the model codes
  // (instead of the station definition) and the connected stations
  // (instead of the station selection).
  std::string file;
  std::optional<StationCodes> stations;
  std::optional<StationFlags> connected;
};

// The windows of the start-up. Each one that is not set counts as
// cancelled.
struct StartupCallbacks {
  // The classification dialog: the entry picked, 0..3; nullopt for Cancel.
  std::function<std::optional<int>()> chooseClassification;
  // The start-up mode dialog, modal. It calls ok with what is chosen at
  // each press of OK and closes when ok returns true; otherwise it stays
  // open for another choice. Returns false when it was cancelled.
  std::function<bool(const std::function<bool(const ModeChoice&)>& ok)> runModeDialog;
  // The station definition dialog: true when it was confirmed, after it
  // set stationExists and the model codes.
  std::function<bool()> defineStations;
  // The station selection dialog over flags: true on OK with flags filled.
  std::function<bool(StationFlags& flags)> selectStations;
  // The parameter file to open: a path, or empty for Cancel.
  std::function<std::string()> chooseParameterFile;
  // The module data reception is starting: the mode dialog says so.
  std::function<void()> showReceiving;
  // Starts the online start of the transfer engine (its own thread).
  std::function<void()> startOnlineTransfer;
};

// Answers given before the program starts (its command line). A preset
// classification skips the classification dialog; a preset mode is tried
// once before the mode dialog, which shows only when that stays.
struct StartupPreset {
  std::optional<int> classification;
  std::optional<ModeChoice> mode;
};

// Whether the start-up mode dialog closes after an OK.
enum class ModeOkResult { Close, Stay };

// The classification a parameter file's extension stands for (.dat 0, .da2
// 1, .da3 2, .da4 3, in any case); nullopt for any other name.
std::optional<int> ClassificationOfFileName(const std::string& path);

}  // namespace vrx::setup
