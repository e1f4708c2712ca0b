#pragma once
// The simulated line: one register image per described module, filled from
// the factory defaults of the delivered tables, the module's identity and
// the description's overrides, and the set of registers each module has.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "sim/line_description.h"

namespace vrx::sim {

inline constexpr int kFirstImageRegister = 30000;
inline constexpr int kLastImageRegister = 49999;
inline constexpr int kImageSize = kLastImageRegister - kFirstImageRegister + 1;

// Fixed registers of the protocol that no table role names: the firmware
// version characters (elsewhere on EthCom) and the download mode switch.
inline constexpr int kVersionRegister = 30241;
inline constexpr int kEthComVersionRegister = 30232;
inline constexpr int kVersionRegisterCount = 4;
inline constexpr int kDownloadModeRegister = 40114;
inline constexpr int kModelCodeRegisterCount = 13;
inline constexpr int kStatusRegisterCount = 10;
inline constexpr int kScanMaskRegisterCount = 2;
// The line-wide address that answers the station scan.
inline constexpr int kScanAddress = 63;

struct SimStation {
  int station = 0;  // 1..32; 0 for the scan responder
  std::string modelCode;
  std::string version;
  int tableKind = -1;  // sheet kind of its definition table, -1 when it has none
  std::vector<std::uint16_t> value = std::vector<std::uint16_t>(kImageSize, 0);
  std::vector<std::uint8_t> present = std::vector<std::uint8_t>(kImageSize, 0);

  char KindLetter() const { return modelCode.size() >= 4 ? modelCode[3] : '\0'; }
  bool Has(int reg) const {
    return reg >= kFirstImageRegister && reg <= kLastImageRegister &&
           present[reg - kFirstImageRegister];
  }
  std::uint16_t Get(int reg) const { return value[reg - kFirstImageRegister]; }
  void Set(int reg, std::uint16_t v) { value[reg - kFirstImageRegister] = v; }
  void Add(int reg, int count = 1);
};

class SimLine {
 public:
  // Builds every station of the description from the tables in languageDir
  // (".../file/languageN"). On failure returns false with a readable error
  // (an override naming a register the module does not have names its line).
  bool Build(const LineDescription& description, const std::string& languageDir,
             std::string& error);

  SimStation* Find(int station);
  std::vector<SimStation>& Stations() { return stations_; }
  // The responder of the line scan (address 63): only the scan registers.
  SimStation& ScanResponder() { return scan_; }
  // The special registers of the controller system's tables (action
  // triggers, model code, status, scan registers).
  const catalogue::SpecialRegs& ControlRegs() const { return controlRegs_; }
  // Whether reg is an action trigger of this module (only the control
  // modules have them; other tables use the same offsets for plain values).
  bool IsActionTrigger(const SimStation& s, int reg) const;
  // What a control module recalculates by itself after reg changed from
  // before (the new value already in its image): the registers that depend
  // on a range, unit, decimal point, input type, value limit or alarm type
  // of the channel reg belongs to. The registers keptFirst .. keptFirst +
  // keptCount - 1 (the ones the request wrote) keep what was written: a
  // module takes the value it echoes and changes only the others. False
  // when reg plays none of these roles on this module (only the control
  // modules recalculate).
  bool RecalculateDependents(SimStation& s, int reg, std::uint16_t before, int keptFirst,
                             int keptCount) const;
  // Sets the scan responder's connected-station mask (bit s-1 = station s).
  void SetScanMask(std::uint32_t mask);

 private:
  struct KindMap {
    std::vector<std::uint8_t> present = std::vector<std::uint8_t>(kImageSize, 0);
    std::vector<std::array<char, 5>> minVersion = std::vector<std::array<char, 5>>(kImageSize);
  };
  const KindMap& MapOf(int tableKind, bool twoLoops);

  std::unique_ptr<catalogue::Catalogue> catalogue_;
  std::map<std::pair<int, bool>, KindMap> kindMaps_;
  catalogue::SpecialRegs controlRegs_;
  // Which holding registers the control table's parameters use, and how
  // (kind and channel byte of the usage list of the control modules).
  std::unique_ptr<std::array<std::uint8_t, 10000>> controlKind_ =
      std::make_unique<std::array<std::uint8_t, 10000>>();
  std::unique_ptr<std::array<std::uint8_t, 10000>> controlChannel_ =
      std::make_unique<std::array<std::uint8_t, 10000>>();
  std::vector<SimStation> stations_;
  SimStation scan_;
};

// The sheet kind whose definition table describes a module, from its model
// code: control (A, B), event (E), analog (V, N, T), or Com, ProfCom, EthCom
// for a communication module (C) by the letter of position 5 that the text
// table's rows 301..303 give. -1 for any other module.
int TableKindOf(const std::string& modelCode, char comLetter, char profComLetter,
                char ethComLetter);

}  // namespace vrx::sim
