#pragma once
// The communication settings dialog without its widgets: the entries of its
// lists and where each starts, which lists may be changed, and what OK does
// with the choices (line settings, command mode, online flag, language).
#include <functional>
#include <string>
#include <vector>

#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "platform/serial_port_list.h"

namespace vrx::link {

inline constexpr int kComPortCount = 8;  // the list offers com1 .. com8

// One entry of the COM port list: the number and the device it stands for
// on this machine.
struct ComPortEntry {
  int comNo = 0;         // shown as "com1" .. "com8"
  ComPortDevice device;  // from ComPortDeviceOf, as the port opening finds it
  // The device node a named path leads to when it is a link to no listed
  // port (vrx-sim's --link to its pty), else empty.
  std::string target;
  // The text number of the note that says where the device was named (the
  // settings file, --port), or 0 when the system's list gave it.
  int sourceText = 0;
  // The device is not there: a /dev/ttyS<n-1> the system does not have, or
  // a named path that does not exist (an unplugged adapter, a simulator
  // that is not running).
  bool missing = false;
};

struct LanguageEntry {
  std::string name;      // the first line of its language.csv, without CR LF
  std::string codePage;  // the code page of that language's files
};

// A position in each list; -1 selects nothing (the stored value is none of
// the list's entries, e.g. parity 3 = mark set in the settings file, or
// COM 9 named by Com_device_9), and OK then keeps the stored value.
struct ComSetChoices {
  int comPosition = -1;  // comNo - 1
  int baudIndex = -1;
  int parityIndex = -1;
  int dataBitsIndex = -1;
  int stopBitsIndex = -1;
  int onlineFlag = -1;  // 0 offline, 1 online
  int commandMode = -1;
  int language = -1;

  bool operator==(const ComSetChoices&) const = default;
};

struct ComSetModel {
  std::vector<ComPortEntry> ports;       // com1 .. com8
  std::vector<std::string> baudRates;    // "2400" .. "921600"
  std::vector<int> parityTexts;          // texts: none, odd, even
  std::vector<std::string> dataBits;     // "7", "8"
  std::vector<std::string> stopBits;     // "1", "1.5", "2"
  std::vector<int> onlineTexts;          // texts: offline, online
  std::vector<int> commandModeTexts;     // texts: normal, special
  std::vector<LanguageEntry> languages;  // language1 .. up to the first one missing
  ComSetChoices initial;
  // The online/offline list only after the online start (module data
  // reception); the command mode list not in the communication
  // classifications, whose modules speak only plain Modbus RTU.
  bool onlineEnabled = false;
  bool commandModeEnabled = true;
};

// The dialog's lists and initial selections from the link's settings and
// classification, the language folders below fileDir and the serial ports
// (found where the link looks for them). onlineStart: the program started
// with the module data reception (the online/offline list is offered).
ComSetModel MakeComSetModel(const Link& link, const std::string& fileDir, bool onlineStart);

struct ComSetResult {
  // false: an upload or download is running (the busy message was shown);
  // nothing changed and the dialog stays open.
  bool applied = false;
  int saveError = 0;  // errno of storing the settings (the user was told), or 0
};

}  // namespace vrx::link
