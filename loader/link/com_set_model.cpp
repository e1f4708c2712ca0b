#include "loader/link/com_set_model.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#include "common/codepage.h"
#include "loader/app/loader_context.h"
#include "loader/base/language_list.h"
#include "loader/catalogue/classification.h"
#include "loader/catalogue/text_ids.h"
#include "loader/editing/view_flags.h"

namespace vrx::link {

namespace {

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
      e.missing = !fs::exists(e.device.path, ec);
      if (!e.missing && !e.device.listed && fs::is_symlink(e.device.path, ec)) {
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

ComSetModel MakeComSetModel(const core::LoaderContext& ctx) {
  ComSetModel m;
  const auto ports = platform::DescribeSerialPorts(ctx.link.portScan);
  for (int n = 1; n <= kComPortCount; ++n) m.ports.push_back(PortEntry(ctx.link, n, ports));
  for (int i = 0; i <= 9; ++i) m.baudRates.push_back(std::to_string(BaudRateOf(i)));
  m.parityTexts = {text_id::kParityNone, text_id::kParityNone + 1, text_id::kParityNone + 2};
  m.dataBits = {"7", "8"};
  m.stopBits = {"1", "1.5", "2"};
  m.onlineTexts = {text_id::kOffline, text_id::kOffline + 1};
  m.commandModeTexts = {text_id::kCommandNormal, text_id::kCommandNormal + 1};
  const auto names = catalogue::ListLanguages(ctx.FileDir());
  for (std::size_t k = 0; k < names.size(); ++k) {
    std::string name = names[k];
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    m.languages.push_back({name, CodePageOfLanguage(static_cast<int>(k))});
  }

  const core::ComSettings s = ctx.link.Settings();
  m.initial.comPosition = Position(s.comNo - 1, m.ports.size());
  m.initial.baudIndex = Position(s.baudIndex, m.baudRates.size());
  m.initial.parityIndex = Position(s.parityIndex, m.parityTexts.size());
  m.initial.dataBitsIndex = Position(s.dataBitsIndex, m.dataBits.size());
  m.initial.stopBitsIndex = Position(s.stopBitsIndex, m.stopBits.size());
  m.initial.onlineFlag = Position(ctx.link.onlineFlag.load(), m.onlineTexts.size());
  m.initial.commandMode = Position(s.commandMode, m.commandModeTexts.size());
  m.initial.language = Position(s.language, m.languages.size());

  m.onlineEnabled = ctx.startup.startupMode == static_cast<int>(setup::StartupMode::ModuleData);
  m.commandModeEnabled = !catalogue::IsCommunication(ctx.classification());
  return m;
}

ComSetResult ApplyComSettings(core::LoaderContext& ctx, const ComSetChoices& chosen,
                              const std::function<void()>& writeFavorites) {
  ComSetResult result;
  // A running transfer reads the command mode and the tables of the
  // language folder on every step; switching either under it would wreck
  // the transfer halfway.
  if (core::BusyCheck(ctx)) return result;
  result.applied = true;

  core::ComSettings& s = ctx.comSettings;
  {
    std::lock_guard lock(ctx.link.settingsMutex);
    if (chosen.comPosition >= 0) s.comNo = chosen.comPosition + 1;
    if (chosen.baudIndex >= 0) s.baudIndex = chosen.baudIndex;
    if (chosen.parityIndex >= 0) s.parityIndex = chosen.parityIndex;
    if (chosen.dataBitsIndex >= 0) s.dataBitsIndex = chosen.dataBitsIndex;
    if (chosen.stopBitsIndex >= 0) s.stopBitsIndex = chosen.stopBitsIndex;
    if (chosen.commandMode >= 0) s.commandMode = chosen.commandMode;
  }

  if (chosen.language >= 0 && chosen.language != s.language) {
    {
      std::lock_guard lock(ctx.link.settingsMutex);
      s.language = chosen.language;
    }
    // These files belong to the language folder they were read from; after
    // the first change this run has no flags or favorites of the new folder
    // to write, so nothing is written from then on (the exit skips them too).
    if (!ctx.languageChanged) {
      if (writeFavorites) writeFavorites();
      editing::WriteViewFlags(ctx.LanguageDir() + "/" + editing::kViewFlagFile, ctx.viewFlags);
    }
    ctx.languageFolder = catalogue::LanguageFolderName(chosen.language);
    ctx.catalogue.SetLanguageDir(ctx.LanguageDir());
    ctx.languageChanged = true;
  }

  result.saveError = core::SaveSettings(ctx);
  if (result.saveError != 0 && ctx.port) {
    const std::string file = ctx.settingsStore ? ctx.settingsStore->FilePath() : std::string();
    ctx.port->Message(ctx.GetText(text_id::kSettingsNotSaved) + "\n" + file + ": " +
                          std::strerror(result.saveError),
                      platform::Buttons::Ok, platform::Icon::Warning);
  }
  if (chosen.onlineFlag >= 0) ctx.link.onlineFlag = chosen.onlineFlag;
  return result;
}

}  // namespace vrx::link
