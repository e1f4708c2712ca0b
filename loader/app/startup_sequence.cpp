/*
 * Drives the start-up: RunStartupSequence loads settings, takes the classification from the preset
 * or dialog, loads that classification's tables, then asks ModeDialogOk to fill the station image,
 * first from a preset mode and then from the mode dialog. ModeDialogOk clears versions and
 * unsupported marks and dispatches to one handler per mode; each handler answers Stay (the mode
 * dialog stays open for another choice) or Close. The handlers write the shared context: the
 * station store, the link words and online flag, and the startup record. Any missing callback
 * counts as a cancel.
 */
#include "loader/app/startup_sequence.h"

#include <algorithm>
#include <cctype>

#include "loader/app/loader_context.h"
#include "loader/base/com_settings.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/editing/view_flags.h"
#include "loader/transfer/parameter_file_reader.h"

namespace vrx::setup {

using catalogue::Classification;
using catalogue::kStations;

namespace {

// Communication classifications skip station definition, and codes stays null. Otherwise codes
// come from a preset choice or, when the definition dialog is accepted, stay null after the dialog
// has filled the store.
ModeOkResult InitialValueStartup(core::LoaderContext& ctx, const ModeChoice& choice,
                                 const StartupCallbacks& dialogs) {
  auto& store = ctx.store;
  const bool com = catalogue::IsCommunication(ctx.classification());
  const StationCodes* codes = nullptr;
  if (!com) {
    if (choice.stations) {
      codes = &*choice.stations;
    } else if (!dialogs.defineStations || !dialogs.defineStations()) {
      return ModeOkResult::Stay;
    }
  }
  // No station defined: nothing to fill, and the engineer chooses again.
  if (!FillInitialValues(store, ctx.catalogue, ctx.comSettings.language, codes))
    return ModeOkResult::Stay;
  return ModeOkResult::Close;
}

ModeOkResult FileStartup(core::LoaderContext& ctx, const ModeChoice& choice,
                         const StartupCallbacks& dialogs) {
  // A preset file wins; only an empty one opens the file dialog, and an empty answer stays.
  std::string path = choice.file;
  if (path.empty() && dialogs.chooseParameterFile) path = dialogs.chooseParameterFile();
  if (path.empty()) return ModeOkResult::Stay;
  const transfer::ParameterFileLoad load = transfer::LoadParameterFile(ctx.store, path);
  // A negative load result is a failure; the message needs a user port and is skipped without one,
  // but the mode stays either way.
  if (load.result < 0) {
    if (ctx.port)
      ctx.port->Message(ctx.GetText(text_id::kFileFailed), platform::Buttons::Ok,
                        platform::Icon::Error);
    return ModeOkResult::Stay;
  }
  // Loop lists are rebuilt only after a successful load, from the freshly loaded store.
  ctx.store.RebuildLoopLists();
  return ModeOkResult::Close;
}

// Chooses which stations exist: communication has station 1 only; a connection specification takes
// the preset or selected flags; otherwise every station is assumed present and the startup record
// notes that.
ModeOkResult ModuleDataStartup(core::LoaderContext& ctx, const ModeChoice& choice,
                               const StartupCallbacks& dialogs) {
  auto& store = ctx.store;
  if (catalogue::IsCommunication(ctx.classification())) {
    store.stationExists.fill(0);
    store.stationExists[1] = 1;
  } else if (choice.connectionSpecification) {
    // The engineer ticks the connected stations; none is preset.
    StationFlags flags{};
    if (choice.connected) {
      flags = *choice.connected;
    } else if (!dialogs.selectStations || !dialogs.selectStations(flags)) {
      return ModeOkResult::Stay;
    }
    // Flags are indexed from 0 and stations from 1: flags[0] is station 1, flags[kStations - 1]
    // the last station.
    for (int s = 1; s <= kStations; ++s) store.stationExists[s] = flags[s - 1] ? 1 : 0;
  } else {
    for (int s = 1; s <= kStations; ++s) store.stationExists[s] = 1;
    ctx.startup.assumeAllStations = 1;
  }
  if (dialogs.showReceiving) dialogs.showReceiving();
  // The transfer selection is 0-based as well and mirrors stationExists, so the online start reads
  // exactly the stations chosen above.
  for (int s = 1; s <= kStations; ++s)
    ctx.link.words.transferSelection[s - 1] = store.stationExists[s] ? 1 : 0;
  // The receiving state is shown before the transfer is started, and the online flag is cleared
  // after it has been started.
  if (dialogs.startOnlineTransfer) dialogs.startOnlineTransfer();
  ctx.link.onlineFlag = 0;
  ctx.startup.startupMode = static_cast<int>(StartupMode::ModuleData);
  return ModeOkResult::Close;
}

}  // namespace

// Runs for every OK, including one that ends in Stay, so a retried choice starts from cleared
// versions and cleared unsupported marks.
ModeOkResult ModeDialogOk(core::LoaderContext& ctx, const ModeChoice& choice,
                          const StartupCallbacks& dialogs) {
  // Versions are read again from the modules whatever fills the image.
  ctx.store.ClearUnsupported();
  for (int s = 1; s <= kStations; ++s) ctx.store.Record(s).ForgetVersion();
  switch (choice.mode) {
    case StartupMode::InitialValues:
      ctx.link.onlineFlag = 0;
      ctx.startup.startupMode = static_cast<int>(StartupMode::InitialValues);
      return InitialValueStartup(ctx, choice, dialogs);
    case StartupMode::ParameterFile:
      ctx.link.onlineFlag = 0;
      ctx.startup.startupMode = static_cast<int>(StartupMode::ParameterFile);
      return FileStartup(ctx, choice, dialogs);
    case StartupMode::ModuleData: return ModuleDataStartup(ctx, choice, dialogs);
  }
  // Reached only for a mode value outside the three enumerators, which keeps the dialog open.
  return ModeOkResult::Stay;
}

int RunStartupSequence(core::LoaderContext& ctx, const StartupCallbacks& dialogs,
                       const StartupPreset& preset) {
  // The hidden tree flags are preset first, so that the view flag file read at the end overrides
  // them.
  ctx.viewFlags.Preset();
  // Without a settings store, the online flag and the settings keep the values the context already
  // holds.
  if (ctx.settingsStore) {
    ctx.link.onlineFlag = core::ReadOnlineFlag(*ctx.settingsStore);
    core::LoadSettings(ctx);
  }

  std::optional<int> picked = preset.classification;
  if (!picked && dialogs.chooseClassification) picked = dialogs.chooseClassification();
  // A cancelled dialog gives no value; an out-of-range index such as 4 (kClassificationCount) also
  // ends the start-up with -1.
  if (!picked || *picked < 0 || *picked >= catalogue::kClassificationCount) return -1;

  // A table that cannot be opened leaves part of the catalogue empty; the
  // start-up goes on.
  ctx.catalogue.SetLanguageDir(ctx.LanguageDir());
  ctx.catalogue.LoadForClassification(catalogue::ClassificationOf(*picked), ctx.textTable);

  // A preset mode is tried once; if it stays, the mode dialog opens, and whatever the failed
  // preset already cleared or filled remains.
  bool chosen = preset.mode && ModeDialogOk(ctx, *preset.mode, dialogs) == ModeOkResult::Close;
  if (!chosen) {
    if (!dialogs.runModeDialog) return -1;
    chosen = dialogs.runModeDialog([&](const ModeChoice& choice) {
      return ModeDialogOk(ctx, choice, dialogs) == ModeOkResult::Close;
    });
    if (!chosen) return -1;
  }

  // The view flag file is read from the chosen language folder only after a mode has closed; its
  // result is not checked.
  editing::ReadViewFlags(ctx.LanguageDir() + "/" + editing::kViewFlagFile, ctx.viewFlags);
  return 0;
}

}  // namespace vrx::setup
