#pragma once
// The one start-up of the loader's core, shared by the program and by the
// command-line tool: where the files are, the settings, the text table, the
// catalogue of the classification and an empty station store.
#include <optional>
#include <string>
#include <vector>

#include "loader/catalogue/classification.h"
#include "loader/core/loader_context.h"

namespace vrx::core {

struct StartupRequest {
  std::string workdir;          // --workdir; empty: chosen (see working_folder.h)
  std::string currentDir;       // the process's current folder, for that choice
  std::optional<int> language;  // overrides the setting for this run only
  catalogue::Classification classification = catalogue::Classification::ControllerSystem;
  // The first copy of the program shares its text table with later copies
  // and Trend; a command-line tool reads its own and shares nothing.
  bool publishTexts = true;
  // Where the settings file is; empty: the user's standard settings file.
  std::string settingsPath;
};

struct StartupResult {
  int error = 0;        // 0: the context is ready
  std::string message;  // why not, for the user
  // What the user should know although the context is ready (a settings
  // file that is not read), one message each.
  std::vector<std::string> warnings;
};

// Fills ctx: the runtime folder (unless set), the program and table
// folders, the working folder (unless set: chosen; one given in the request
// must exist; file/ and DATA/ are created and seeded with the installed
// tables when new), the settings (with the language override), the text table, the
// catalogue of the classification (tables that cannot be read leave parts of
// it empty, as the loading rules say) and the empty store. Nothing is sent
// on the line.
StartupResult StartUp(LoaderContext& ctx, const StartupRequest& request);

}  // namespace vrx::core
