/*
 * Builds the communication settings dialog's content without any widgets. PortEntry describes each
 * of com1 to com8 from the scanned serial ports. The fixed lists are filled in the order of their
 * stored indices, and the language list comes from the language folders. Each stored setting is
 * then turned into a list position, or -1 when it falls outside its list. The two enable flags
 * come from the online start and the link's classification.
 */
#include "loader/link/com_set_model.h"

#include <filesystem>

#include "common/codepage.h"
#include "loader/base/language_list.h"
#include "loader/catalogue/classification.h"
#include "loader/catalogue/text_ids.h"

namespace vrx::link {

namespace {

// A stored value becomes a position only when it indexes an existing entry; for example 9 with 8
// entries gives -1.
int Position(int value, std::size_t count) {
  return value >= 0 && static_cast<std::size_t>(value) < count ? value : -1;
}

ComPortEntry PortEntry(const Link& link, int comNo,
                       const std::vector<platform::SerialPortInfo>& ports) {
  ComPortEntry e;
  e.comNo = comNo;
  e.device = ComPortDeviceOf(link, comNo, ports);
  namespace fs = std::filesystem;
  std::error_code ec;
  switch (e.device.source) {
    case PortSource::PortOption:
    case PortSource::Setting:
      e.sourceText = e.device.source == PortSource::Setting ? text_id::kPortFromSetting
                                                            : text_id::kPortFromOption;
      // The error_code overloads never throw, and a failed existence check returns false, so the
      // port counts as missing.
      e.missing = !fs::exists(e.device.path, ec);
      if (!e.missing && !e.device.listed && fs::is_symlink(e.device.path, ec)) {
        // canonical follows every link in the path; when it fails, target stays empty.
        const fs::path target = fs::canonical(e.device.path, ec);
        if (!ec) e.target = target.string();
      }
      break;
    case PortSource::Listed: break;
    // Without a UART behind it a ttyS node is only the kernel's placeholder.
    case PortSource::Fallback:
    case PortSource::None: e.missing = !e.device.listed; break;
  }
  return e;
}

}  // namespace

ComSetModel MakeComSetModel(const Link& link, const std::string& fileDir, bool onlineStart) {
  ComSetModel m;
  const auto ports = platform::DescribeSerialPorts(link.portScan);
  for (int n = 1; n <= kComPortCount; ++n) m.ports.push_back(PortEntry(link, n, ports));
  // Index i of the list is stored baud index i, so baudIndex can be used as the position directly.
  for (int i = 0; i <= 9; ++i) m.baudRates.push_back(std::to_string(BaudRateOf(i)));
  m.parityTexts = {text_id::kParityNone, text_id::kParityNone + 1, text_id::kParityNone + 2};
  m.dataBits = {"7", "8"};
  m.stopBits = {"1", "1.5", "2"};
  m.onlineTexts = {text_id::kOffline, text_id::kOffline + 1};
  m.commandModeTexts = {text_id::kCommandNormal, text_id::kCommandNormal + 1};
  const auto names = catalogue::ListLanguages(fileDir);
  for (std::size_t k = 0; k < names.size(); ++k) {
    std::string name = names[k];
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    // The code page is looked up by the language's position k in the list.
    m.languages.push_back({name, CodePageOfLanguage(static_cast<int>(k))});
  }

  const core::ComSettings s = link.Settings();
  // comNo counts from 1 and positions from 0, so com1 is position 0 and a stored 9 gives -1.
  m.initial.comPosition = Position(s.comNo - 1, m.ports.size());
  m.initial.baudIndex = Position(s.baudIndex, m.baudRates.size());
  m.initial.parityIndex = Position(s.parityIndex, m.parityTexts.size());
  m.initial.dataBitsIndex = Position(s.dataBitsIndex, m.dataBits.size());
  m.initial.stopBitsIndex = Position(s.stopBitsIndex, m.stopBits.size());
  m.initial.onlineFlag = Position(link.onlineFlag.load(), m.onlineTexts.size());
  m.initial.commandMode = Position(s.commandMode, m.commandModeTexts.size());
  m.initial.language = Position(s.language, m.languages.size());

  m.onlineEnabled = onlineStart;
  // Command mode can be changed only outside the communication classifications.
  m.commandModeEnabled = !catalogue::IsCommunication(link.Surroundings().classification);
  return m;
}

}  // namespace vrx::link
