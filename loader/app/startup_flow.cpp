/*
 * Builds the start-up's dialog callbacks from Qt dialogs and hands them to RunStartupSequence,
 * which decides when each one runs. The mode dialog is tracked in a QPointer while it is
 * executing, so the dialogs opened from its OK (station definition, station selection) get it as
 * their parent; otherwise they open over parent. All callbacks capture this function's locals by
 * reference and are handed only to RunStartupSequence within this call. The station definition can
 * be replaced through parts, and the online start comes from parts unchanged.
 */
#include "loader/app/startup_flow.h"

#include <QDialog>
#include <QPointer>
#include <filesystem>

#include "loader/app/loader_context.h"
#include "loader/app/startup_sequence.h"
#include "loader/setup/ui/classification_dialog.h"
#include "loader/setup/ui/startup_mode_dialog.h"
#include "loader/setup/ui/station_definition_dialog.h"
#include "loader/setup/ui/station_selection_dialog.h"
#include "loader/transfer/parameter_file.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::setup::ui {

int RunStartupFlow(core::LoaderContext& ctx, shell::ui::QtUserPort& port, QWidget* parent,
                   const StartupFlowParts& parts, const StartupPreset& preset) {
  // The dialogs a mode opens belong to the mode dialog while it is open.
  QPointer<StartupModeDialog> modeDialog;
  // The parent for dialogs opened by a mode: the mode dialog while it runs, else the caller's
  // window.
  auto owner = [&]() -> QWidget* { return modeDialog ? modeDialog.data() : parent; };

  StartupCallbacks dialogs;
  dialogs.chooseClassification = [&] {
    return RunClassificationDialog(ctx.textTable, port, parent);
  };
  dialogs.runModeDialog = [&](const std::function<bool(const ModeChoice&)>& ok) {
    // The dialog's OK runs ok (the sequence's ModeDialogOk check) and, going by the sequence,
    // closes only when ok returns true.
    StartupModeDialog dlg(ctx.textTable, port, ctx.classification(), ok, parent);
    // Set before exec so that callbacks fired from inside the dialog's OK see it; cleared after
    // exec, before the dialog goes out of scope.
    modeDialog = &dlg;
    const bool accepted = dlg.exec() == QDialog::Accepted;
    modeDialog = nullptr;
    return accepted;
  };
  // Without a supplied definition, the standard station definition dialog runs over the given
  // parent and the context's store.
  const StationDefinitionFn define =
      parts.runStationDefinition ? parts.runStationDefinition
                                 : StationDefinitionFn([&port](QWidget* p, core::LoaderContext& c) {
                                     return RunStationDefinition(p, c.textTable, port, c.store);
                                   });
  dialogs.defineStations = [&] { return define(owner(), ctx) == QDialog::Accepted; };
  // The dialog works on its own flag array; the caller's flags change only when the selection is
  // accepted, so a cancel leaves them as they were.
  dialogs.selectStations = [&](StationFlags& flags) {
    StationSelectionDialog::Flags f{};
    std::copy(flags.begin(), flags.end(), f.begin());
    if (!RunStationSelection(ctx.textTable, port, f, owner())) return false;
    std::copy(f.begin(), f.end(), flags.begin());
    return true;
  };
  // An empty path means the file dialog was cancelled. With the error_code overload, a path that
  // cannot be made absolute becomes an empty string, which the sequence also treats as no file.
  dialogs.chooseParameterFile = [&]() -> std::string {
    const transfer::ParameterFileKind kind = transfer::ParameterFileKindOf(ctx.classification());
    const std::string chosen = port.ChooseOpenFile({}, kind.filter, ctx.paths.workDir);
    if (chosen.empty()) return chosen;
    std::error_code ec;
    return std::filesystem::absolute(chosen, ec).string();
  };
  // With a preset mode no mode dialog is open, so nothing is shown.
  dialogs.showReceiving = [&] {
    if (modeDialog) modeDialog->ShowReceiving();
  };
  dialogs.startOnlineTransfer = parts.startOnlineTransfer;
  return RunStartupSequence(ctx, dialogs, preset);
}

}  // namespace vrx::setup::ui
