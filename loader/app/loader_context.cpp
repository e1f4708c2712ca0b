/*
 * Helpers that run the settings, text table, meter and busy operations on the one LoaderContext.
 * They also bundle references to its members into the surroundings structs that the parameter file
 * commands and the trend feature take.
 */
#include "loader/app/loader_context.h"

#include "common/codepage.h"
#include "loader/link/transfer_status.h"

namespace vrx::core {

int LoadSettings(LoaderContext& ctx) {
  // With no settings store, nothing is read or written and 0 is returned, so the current settings
  // stay as they are.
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
  // The code page comes from comSettings.language as it is at this call.
  if (ctx.port) ctx.port->SetCodePage(CodePageOfLanguage(ctx.comSettings.language));
}

void MeterReset(LoaderContext& ctx, int total) {
  ctx.meter.Reset(total);
}
void MeterAdvance(LoaderContext& ctx, int n) {
  ctx.meter.Advance(n);
}

int BusyCheck(LoaderContext& ctx) {
  return link::BusyCheck(ctx.link);
}

transfer::FileCommandSurroundings FileCommands(LoaderContext& ctx) {
  return {ctx.store, ctx.classification(), ctx.textTable, ctx.port, ctx.paths.workDir};
}

trend::TrendSurroundings TrendSurroundingsOf(LoaderContext& ctx) {
  // Aggregate initialisation fills the members in the order TrendSurroundings declares them, so
  // this list must keep that order.
  return {ctx.link,   ctx.store, ctx.catalogue,      ctx.textTable,    ctx.sync.mutexTrend,
          *ctx.clock, ctx.paths, ctx.languageFolder, ctx.instanceName, ctx.comSettings,
          ctx.port};
}

}  // namespace vrx::core
