#pragma once
// The differences between two parameter sets, parameter by parameter, as the
// engineer reviews them before a download: for every station defined in
// either set, every outline row of the station's sheet kind whose holding
// register differs on a channel, with both values formatted as the sheet
// shows them; then any other holding register the transfers move (the usage
// maps) that differs, by number. Input registers are measurements and are
// never compared. Texts are bytes in the code page of the language.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vrx::catalogue {
class Catalogue;
class StationStore;
}  // namespace vrx::catalogue

namespace vrx::output {

struct ParameterDifference {
  enum class What {
    Defined,    // defined in one set only (values "defined" / "-")
    ModelCode,  // the model codes differ (values: the codes)
    Parameter,  // an outline row on a channel
    Register,   // a holding register no outline row shows
  };
  What what = What::Parameter;
  int station = 0;   // 1..32
  int channel = -1;  // 0..3 for a channel's parameter; -1 for a station-wide one
  int reg = 0;       // the register compared (Parameter, Register)
  std::string id;    // the parameter's identifier (Parameter)
  std::string name;  // its name (Parameter)
  std::string oldValue;
  std::string newValue;
  std::string unit;  // the unit the sheet shows beside the value, may be empty
};

// Compares the stations flagged in `stations` (index 1..32; all when
// nullptr). Both stores must have current loop lists and the catalogue the
// tables of their classification. Stations come in order, parameters in the
// order of the outline, channels 1..4.
std::vector<ParameterDifference> DiffParameterSets(catalogue::StationStore& oldSet,
                                                   catalogue::StationStore& newSet,
                                                   catalogue::Catalogue& catalogue,
                                                   const std::array<bool, 33>* stations = nullptr);

// One line of the review (no line end): "ST= 1 CH=2 SV Set value: 100.0 -> 120.0 °C".
std::string DifferenceLine(const ParameterDifference& d);

}  // namespace vrx::output
