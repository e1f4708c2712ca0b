#include "loader/app/line_settings.h"

#include <cstring>
#include <mutex>

#include "loader/app/loader_context.h"
#include "loader/base/language_list.h"
#include "loader/catalogue/text_ids.h"
#include "loader/editing/view_flags.h"
#include "loader/setup/startup_state.h"

namespace vrx::core {

link::ComSetModel MakeComSetModel(const LoaderContext& ctx) {
  return link::MakeComSetModel(
      ctx.link, ctx.FileDir(),
      ctx.startup.startupMode == static_cast<int>(setup::StartupMode::ModuleData));
}

link::ComSetResult ApplyComSettings(LoaderContext& ctx, const link::ComSetChoices& chosen,
                                    const std::function<void()>& writeFavorites) {
  link::ComSetResult result;
  // A running transfer reads the command mode and the tables of the
  // language folder on every step; switching either under it would wreck
  // the transfer halfway.
  if (BusyCheck(ctx)) return result;
  result.applied = true;

  ComSettings& s = ctx.comSettings;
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

  result.saveError = SaveSettings(ctx);
  if (result.saveError != 0 && ctx.port) {
    const std::string file = ctx.settingsStore ? ctx.settingsStore->FilePath() : std::string();
    ctx.port->Message(ctx.GetText(text_id::kSettingsNotSaved) + "\n" + file + ": " +
                          std::strerror(result.saveError),
                      platform::Buttons::Ok, platform::Icon::Warning);
  }
  if (chosen.onlineFlag >= 0) ctx.link.onlineFlag = chosen.onlineFlag;
  return result;
}

}  // namespace vrx::core
