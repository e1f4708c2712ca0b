#pragma once
// The start-up sequence: which module classification this run works with
// (the classification dialog), its definition tables, and how the station
// image is filled (the start-up mode dialog): initial values, a parameter
// file, or the modules' data (the online start). It fills the context of
// the whole program; the dialogs are callbacks (setup/startup_choices.h).
#include "loader/setup/startup_choices.h"

namespace vrx::core {
struct LoaderContext;
}

namespace vrx::setup {

// The OK of the start-up mode dialog for the classification the catalogue
// was loaded for. Stays (without a message of its own) when the station
// definition, the station selection or the file choice is cancelled, when
// no station is defined and when the file cannot be loaded (the load's
// failure is told with text 102). Every mode leaves the program offline.
ModeOkResult ModeDialogOk(core::LoaderContext& ctx, const ModeChoice& choice,
                          const StartupCallbacks& dialogs);

// The whole sequence: presets the hidden flags of the tree, reads the
// online flag setting and the settings, runs the classification dialog,
// loads the classification's definition tables, runs the start-up mode
// dialog and reads the view flag file. 0 when the program may go on, -1
// when the engineer cancelled a dialog.
int RunStartupSequence(core::LoaderContext& ctx, const StartupCallbacks& dialogs,
                       const StartupPreset& preset = {});

}  // namespace vrx::setup
