#pragma once
// The start-up sequence with its windows: the classification dialog, the
// start-up mode dialog and the dialogs a mode opens (station definition,
// station selection, the parameter file dialog).
#include <QWidget>
#include <functional>

#include "loader/setup/startup_choices.h"

namespace vrx::core {
struct LoaderContext;
}

namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::setup::ui {

// The station definition dialog: QDialog::Accepted after it has set
// stationExists and the model codes, else QDialog::Rejected.
using StationDefinitionFn = std::function<int(QWidget* parent, core::LoaderContext& ctx)>;

// What the windows of the start-up need besides the context.
struct StartupFlowParts {
  // The station definition; empty: StationDefinitionDialog with every name empty
  // (RunStationDefinition).
  StationDefinitionFn runStationDefinition;
  // Starts the online start on the main window's transfer engine.
  std::function<void()> startOnlineTransfer;
};

// Runs the start-up sequence with its dialogs over parent, skipping those
// the preset answers. 0 when the program may go on, -1 when a dialog was
// cancelled.
int RunStartupFlow(core::LoaderContext& ctx, shell::ui::QtUserPort& port, QWidget* parent,
                   const StartupFlowParts& parts, const StartupPreset& preset = {});

}  // namespace vrx::setup::ui
