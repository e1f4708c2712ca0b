#include "loader/app/loader_context.h"

#include "common/codepage.h"
#include "loader/catalogue/text_ids.h"

namespace vrx::core {

int LoadSettings(LoaderContext& ctx) {
  if (!ctx.settingsStore) return 0;
  return LoadSaveSettings(*ctx.settingsStore, ctx.comSettings, ctx.languageFolder,
                          SettingsDirection::Load);
}

int SaveSettings(LoaderContext& ctx) {
  if (!ctx.settingsStore) return 0;
  return LoadSaveSettings(*ctx.settingsStore, ctx.comSettings, ctx.languageFolder,
                          SettingsDirection::Save);
}

void LoadTextTable(LoaderContext& ctx, bool publish) {
  catalogue::TextTable::Source src;
  src.languageDir = ctx.LanguageDir();
  src.workDir = ctx.paths.workDir;
  src.runtimeDir = ctx.paths.runtimeDir;
  src.firstInstance = ctx.FirstInstance();
  src.publish = publish;
  ctx.textTable.LoadTextTable(src);
  if (ctx.port) ctx.port->SetCodePage(CodePageOfLanguage(ctx.comSettings.language));
}

void MeterReset(LoaderContext& ctx, int total) {
  ctx.meter.Reset(total);
}
void MeterAdvance(LoaderContext& ctx, int n) {
  ctx.meter.Advance(n);
}

int BusyCheck(LoaderContext& ctx) {
  if (!ctx.link.words.transferBusy.load() && !ctx.link.words.comparisonBusy.load()) return 0;
  if (ctx.port)
    ctx.port->Message(" " + ctx.GetText(text_id::kBusy) + "          ", platform::Buttons::Ok,
                      platform::Icon::Warning);
  return 1;
}

}  // namespace vrx::core
