#pragma once
// Copies inside the station image: one channel's parameters to other
// channels of the same module, one module's parameters to other modules of
// the same half of the line, and the move of a whole station to another
// station number. Only the image changes; the modules get the values with
// the next download. The record-level steps work on bare StationRecords so
// that a parameter file can be edited with exactly the same steps.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "loader/catalogue/station_store.h"

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::editing {
class ParameterSheet;
}
namespace vrx::platform {
class UserPort;
}

namespace vrx::utility {

inline constexpr int kChannelBlock = 1000;  // holding registers per channel
inline constexpr int kHalf = 16;            // stations per half of the line

// Why a copy or a move was not done.
enum class CopyCheck {
  Ok,
  ReversedRange,   // the last target lies before the first (text 116)
  KindMismatch,    // a target module is of another kind (text 128)
  NotDefined,      // the source station is not defined
  OtherHalf,       // a target lies in the other half of the line
  NoSuchStation,   // a station number outside 1..32
  NoSuchChannel,   // a channel number outside 1..4
  NotControlHalf,  // channels are copied within the stations 1..16 only
};

// The text-table number that tells a refusal to the user (0 when the
// dialogs never meet it: their lists offer no such choice).
int CheckText(CopyCheck check);
// A plain sentence on the refusal for the command line.
std::string CheckReason(CopyCheck check);

// The station's half of the line: 0 for 1..16, 1 for 17..32.
inline int HalfOf(int station) {
  return station > kHalf ? 1 : 0;
}

// --- Record steps --------------------------------------------------------------

// The 1000 values of channel from's block into channel to's block (1..4).
void CopyChannelBlock(catalogue::StationRecord& record, int fromChannel, int toChannel);
// The values of holding registers 40000..49999.
void CopyHoldingValues(const catalogue::StationRecord& from, catalogue::StationRecord& to);
// The whole record of the source over the destination's, then the source
// undefined: its defined flag, versionValid and the model code cells
// cleared. Its register values, marks and version cells stay.
void MoveRecord(catalogue::StationRecord& from, catalogue::StationRecord& to);

// --- Checks --------------------------------------------------------------------

CopyCheck CheckChannelCopy(const catalogue::StationStore& store, int station, int fromChannel,
                           int firstChannel, int lastChannel);
// kindCheck: the module kinds are compared (the copy among 1..16); the
// copy among 17..32 has none.
CopyCheck CheckStationCopy(const catalogue::StationStore& store, int fromStation, int firstStation,
                           int lastStation);
CopyCheck CheckMove(const catalogue::StationStore& store, int from, int to);

// --- Store operations ------------------------------------------------------------

// Each checks first and changes nothing unless the check passes. No write
// marks, no undo entry, no dependent adjustment: a copy is what a download
// will send.
CopyCheck CopyChannels(catalogue::StationStore& store, int station, int fromChannel,
                       int firstChannel, int lastChannel);
CopyCheck CopyStations(catalogue::StationStore& store, int fromStation, int firstStation,
                       int lastStation);
// Moves the record and the unsupported marks; the defined flags follow and
// the loop lists are rebuilt.
CopyCheck MoveStation(catalogue::StationStore& store, int from, int to);

// --- The utility dialog's state ----------------------------------------------------

enum class UtilityTab { ChannelCopy = 0, StationCopyControl = 1, StationCopyEvent = 2 };

// What the dialog shows on a tab: the texts of its group boxes and arrow,
// and the entries of its four lists ("%d").
struct UtilityTabSetup {
  int fromText = 0, toText = 0, arrowText = 0;
  std::vector<std::string> fromStations;  // list 1055
  std::vector<std::string> fromChannels;  // list 1052 (tab 0 only)
  std::vector<std::string> firstTargets;  // list 1053
  std::vector<std::string> lastTargets;   // list 1054
  bool channelShown = false;              // list 1052 and the joining text 1189
};
UtilityTabSetup SetUpUtilityTab(const catalogue::StationStore& store, UtilityTab tab);

// The numbers the lists hold when OK is pressed.
struct UtilitySelection {
  int station = 0;      // list 1055
  int fromChannel = 0;  // list 1052
  int first = 0;        // list 1053
  int last = 0;         // list 1054
};

// What OK does, everything the user is asked and told included.
struct UtilitySurroundings {
  catalogue::StationStore& store;
  const catalogue::TextTable& texts;
  platform::UserPort* port;  // questions and messages; may be null
};

enum class UtilityOutcome { Copied, Cancelled, Refused };

// OK of the tab: the question (104 or 103), the checks and their messages,
// the copy (the store tells what it changed).
UtilityOutcome RunUtilityCopy(const UtilitySurroundings& env, UtilityTab tab,
                              const UtilitySelection& selection);

// "Station No. Change". The picks come in as callbacks: the source among
// the defined stations, then the destination among the source's half (0:
// cancelled). Returns the destination the station moved to, 0 when nothing
// changed.
struct MoveSurroundings {
  catalogue::StationStore& store;
  const catalogue::TextTable& texts;
  platform::UserPort* port;  // the question; may be null
};
using PickSourceStation = std::function<int()>;
using PickDestinationStation = std::function<int(int source)>;
int RunMoveStation(const MoveSurroundings& env, const PickSourceStation& pickSource,
                   const PickDestinationStation& pickDestination);

// The question before the move: text 184, a line break, "St. 3 -> St. 9".
std::string MoveQuestion(const catalogue::TextTable& texts, int from, int to);

}  // namespace vrx::utility
