#pragma once
// The program's settings, kept per user in section "VRX_Support" of the
// settings store under "Talvenko Systems" / "VRX loader".
#include <array>
#include <string>

namespace vrx::platform {
class SettingsStore;
}

namespace vrx::core {

inline constexpr const char* kAppName = "VRX loader";
inline constexpr const char* kOrganisation = "Talvenko Systems";
inline constexpr const char* kSettingsSection = "VRX_Support";
inline constexpr const char* kVersionLine = "VRX loader Version 2.2.7";

struct ComSettings {
  int comNo = 1;          // COM port 1..8
  int baudIndex = 3;      // 0..9, 3 = 19200 bit/s
  int parityIndex = 0;    // 0 none, 1 odd, 2 even
  int dataBitsIndex = 1;  // 0 = 7 bits, 1 = 8 bits
  int stopBitsIndex = 0;  // 0 = 1, 1 = 1.5, 2 = 2 stop bits
  int commandMode = 0;    // 0 normal, 1 special (gateway framing)
  int language = 0;       // 0..4, folder language1..language5
  int debugMode = 0;      // non-zero: failed link attempts are logged
  // "Com_device_<n>": the device of COM number n (1..9) when the user named
  // one (read only, never written); empty = found by the port scan.
  std::array<std::string, 10> comDevice{};

  bool operator==(const ComSettings&) const = default;
};

enum class SettingsDirection { Load, Save };

// Loads (or saves) the eight settings and, on loading, sets languageFolder
// from the language. Missing keys, and values that are not numbers, take the
// defaults. A Language outside 0..4 becomes 0. Other indexes are kept as
// stored: the port layer gives each value outside its table a defined
// meaning (a baud index outside 0..9 is 9600 bit/s, parity 3 and 4 are mark
// and space). Returns 0, or an errno value when saving failed.
int LoadSaveSettings(platform::SettingsStore& store, ComSettings& settings,
                     std::string& languageFolder, SettingsDirection direction);

// "OnOff_flg": read once by the start-up; never written.
int ReadOnlineFlag(const platform::SettingsStore& store);

}  // namespace vrx::core
