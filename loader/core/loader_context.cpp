/*
 * Glue between the loader context and its parts: a progress meter that turns finished steps into a
 * percentage for the user port, settings loaded and saved through the context's store, the text
 * table loaded with the port set to the language's code page, and a check that refuses work while
 * a transfer runs.
 */
#include "loader/core/loader_context.h"

#include "common/codepage.h"
#include "loader/catalogue/text_ids.h"

namespace vrx::core {

void Meter::Reset(int total) {
  total_ = total;
  done_ = 0;
  position_ = 0;
  if (auto* port = port_.load()) port->MeterPosition(0);
}

void Meter::Advance(int n) {
  int total = total_.load();
  // A meter that has not been reset has no total. Returning here also keeps the division below
  // from dividing by zero.
  if (total == 0) return;
  int done = done_ += n;
  // Widened before multiplying so that done*100 cannot overflow an int: 50 done of 200 gives 25.
  int pos = static_cast<int>(static_cast<long long>(done) * 100 / total);
  position_ = pos;
  if (auto* port = port_.load()) port->MeterPosition(pos);
}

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
  // Returns 1 while either the transfer flag or the comparison flag is set, after a warning when a
  // port is attached.
  if (!ctx.link.words.transferBusy.load() && !ctx.link.words.comparisonBusy.load()) return 0;
  if (ctx.port)
    ctx.port->Message(" " + ctx.GetText(text_id::kBusy) + "          ", platform::Buttons::Ok,
                      platform::Icon::Warning);
  return 1;
}

}  // namespace vrx::core
