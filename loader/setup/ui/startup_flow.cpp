/*
 * Connects the Qt dialogs to the StartupCallbacks of the start-up sequence and runs
 * RunStartupSequence, which decides when each one opens. While the mode dialog's exec runs,
 * modeDialog points to it. Dialogs opened from its OK handler then get it as parent, and
 * showReceiving can write to its status line. The callbacks capture locals by reference, so they
 * are valid only during RunStartupSequence.
 */
#include "loader/setup/ui/startup_flow.h"

#include <QDialog>
#include <QPointer>
#include <filesystem>

#include "loader/app/loader_context.h"
#include "loader/setup/ui/ccstset_dlg2.h"
#include "loader/setup/ui/cinit_mode_dlg.h"
#include "loader/setup/ui/cinit_select_dlg.h"
#include "loader/setup/ui/cst_set_dlg.h"
#include "loader/transfer/parameter_file.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::setup::ui {

int RunStartupFlow(core::LoaderContext& ctx, shell::ui::QtUserPort& port, QWidget* parent,
                   const StartupFlowParts& parts, const StartupPreset& preset) {
  // The dialogs a mode opens belong to the mode dialog while it is open.
  QPointer<CINIT_ModeDlg> modeDialog;
  // Falls back to the caller's parent whenever no mode dialog is open.
  auto owner = [&]() -> QWidget* { return modeDialog ? modeDialog.data() : parent; };

  StartupCallbacks dialogs;
  dialogs.chooseClassification = [&] { return RunClassificationDialog(ctx, port, parent); };
  dialogs.runModeDialog = [&](const std::function<bool(const ModeChoice&)>& ok) {
    CINIT_ModeDlg dlg(ctx, port, ok, parent);
    // The pointer is set only for the length of exec and reset afterwards, because dlg is
    // destroyed when the lambda returns.
    modeDialog = &dlg;
    const bool accepted = dlg.exec() == QDialog::Accepted;
    modeDialog = nullptr;
    return accepted;
  };
  // A station definition function given in parts replaces the default RunStationDefinition.
  const StationDefinitionFn define =
      parts.runStationDefinition ? parts.runStationDefinition
                                 : StationDefinitionFn([](QWidget* p, core::LoaderContext& c) {
                                     return RunStationDefinition(p, c);
                                   });
  dialogs.defineStations = [&] { return define(owner(), ctx) == QDialog::Accepted; };
  dialogs.selectStations = [&](StationFlags& flags) {
    // The flags are copied into the dialog's own type and copied back only when it succeeds, so a
    // cancel leaves the caller's flags unchanged.
    CCStSetDlg2::Flags f{};
    std::copy(flags.begin(), flags.end(), f.begin());
    if (!RunStationSelection(ctx, port, f, owner())) return false;
    std::copy(f.begin(), f.end(), flags.begin());
    return true;
  };
  dialogs.chooseParameterFile = [&]() -> std::string {
    const transfer::ParameterFileKind kind = transfer::ParameterFileKindOf(ctx.classification());
    const std::string chosen = port.ChooseOpenFile({}, kind.filter, ctx.paths.workDir);
    // An empty choice means no file was picked and is passed on as it is.
    if (chosen.empty()) return chosen;
    std::error_code ec;
    // The path is made absolute; if that fails, the error code is set and the empty result is
    // returned.
    return std::filesystem::absolute(chosen, ec).string();
  };
  dialogs.showReceiving = [&] {
    // This has an effect only while the mode dialog is open; otherwise the call does nothing.
    if (modeDialog) modeDialog->ShowReceiving();
  };
  dialogs.startOnlineTransfer = parts.startOnlineTransfer;
  return RunStartupSequence(ctx, dialogs, preset);
}

}  // namespace vrx::setup::ui
