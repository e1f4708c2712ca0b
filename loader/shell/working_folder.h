#pragma once
// The working folder holds file/ (the language folders with the tables) and
// DATA/ (logs, trend files, lists). It is --workdir when given, else the
// current folder when it has file/, else $XDG_DATA_HOME/vrx-loader (or
// ~/.local/share/vrx-loader), which is seeded from the installed tables.
#include <string>

namespace vrx::shell {

struct WorkingFolderResult {
  int error = 0;        // 0 ok
  std::string path;     // absolute
  std::string message;  // readable reason when error != 0
};

// Chooses the working folder. cliWorkdir may be empty.
std::string ChooseWorkingFolder(const std::string& cliWorkdir, const std::string& currentDir);

// Makes sure the folder exists with file/ and DATA/, and copies every
// installed table that the working folder lacks (a user's own edits and files
// are never overwritten). shareDir may be empty or missing (nothing to copy).
WorkingFolderResult PrepareWorkingFolder(const std::string& workDir, const std::string& shareDir);

// The installed tables: $VRX_SHARE_DIR, else <binDir>/../share/vrx-loader.
std::string InstalledShareDir(const std::string& binDir);

}  // namespace vrx::shell
