#pragma once
// The module status poll apart from any window: which modules answer on the
// line, the picture each one gets by the kind letter of its model code, the
// order of the bars on the screen and the label under each. The status
// screen (ModuleStatusDialog) and `vrxctl status` both show what PollModules gives.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vrx::catalogue {
class Catalogue;
class StationStore;
}  // namespace vrx::catalogue
namespace vrx::link {
class Link;
}

namespace vrx::monitor {

inline constexpr int kModelCodeCells = 13;
inline constexpr int kStatusRegisterCount = 10;
inline constexpr int kPictureCount = 10;
inline constexpr int kErrorPicture = 8;  // any other kind letter, or no answer
inline constexpr int kNoBar = -1;

// Slots 0..31 are stations 1..32; two more are the fixed bus addresses of
// the controller system.
inline constexpr int kStationSlots = 32;
inline constexpr int kSlot64 = 32;
inline constexpr int kSlot128 = 33;
inline constexpr int kSlots = 34;
inline constexpr int kBarsPerRow = 17;

// The picture files of the status screen by picture index, relative to the
// language folder.
const std::array<const char*, kPictureCount>& StatusPictureFiles();
// The picture index of a kind letter (the fourth model-code character).
int PictureOfKind(char kind);

struct ModuleSlot {
  int address = 0;  // 1..32, 64 or 128
  std::array<std::uint16_t, kModelCodeCells> modelCode{};
  std::array<std::uint16_t, kStatusRegisterCount> status{};
  int picture = kNoBar;
  // Both the identity and the status were read.
  bool answered = false;
};

struct ModuleStatus {
  std::array<ModuleSlot, kSlots> modules;
  // 0, or -1 when the port could not be opened (the screen stays empty).
  int result = 0;

  // The slots with a bar in screen order: address 64, stations 1..32,
  // address 128. Bar k of this list stands at position k.
  std::vector<int> Bars() const;
  // One row of 17 bars, or two once there are 18 or more.
  int Rows() const { return Bars().size() < kBarsPerRow + 1 ? 1 : 2; }
};

// Where bar k stands: row 0 or 1 and the position 0..16 within it.
struct BarPosition {
  int row = 0;
  int column = 0;
};
BarPosition PositionOfBar(int k);

// The three-line label under a bar: model-code characters 5..8, "\n -",
// characters 9..13, "\n", then the low bytes of status registers 1..7.
// Cleared cells (no answer) give no character.
std::string StatusLabel(const ModuleSlot& slot);
// The model code as text: the cells up to the first empty one, trailing
// blanks removed, bytes outside printable ASCII as '?'.
std::string ModelCodeText(const ModuleSlot& slot);

// ReadModuleStatus: the ten status registers of address; on failure they
// are cleared. Returns the link's result.
int ReadModuleStatus(link::Link& link, const catalogue::Catalogue& catalogue, int address,
                     std::array<std::uint16_t, kStatusRegisterCount>& out);

// The poll of the screen: holds "COM_HANDLE" throughout, with TransferBusy
// set so that the main window refuses module commands meanwhile, and clears
// the transfer state and errors at its end. stations[s] (1..32) says which
// stations to ask (the defined ones); a station that does not answer gets
// the error picture. In the controller system the addresses 64 and 128 are
// asked as well and get a bar only when they answer. The version of a
// station 1..32 is cached in the store as an upload does.
ModuleStatus PollModules(link::Link& link, catalogue::StationStore& store,
                         const catalogue::Catalogue& catalogue,
                         const std::array<bool, 33>& stations);

}  // namespace vrx::monitor
