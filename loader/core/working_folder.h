#pragma once
// The working folder holds file/ (the language folders with the tables) and
// DATA/ (logs, trend files, lists). It is --workdir when given (a folder
// that exists), else the current folder when it has file/, else
// $XDG_DATA_HOME/vrx-loader (or ~/.local/share/vrx-loader), which is made
// and seeded from the installed tables.
#include <string>

namespace vrx::core {

struct WorkingFolderResult {
  int error = 0;        // 0 ok
  std::string path;     // absolute
  std::string message;  // readable reason when error != 0
};

// Chooses the working folder. cliWorkdir may be empty.
std::string ChooseWorkingFolder(const std::string& cliWorkdir, const std::string& currentDir);

// A working folder the user named (--workdir) must exist already: a name
// typed wrong would otherwise leave a new folder filled with tables. error
// ENOENT or ENOTDIR with the message for the user, else 0. The default
// folder is made and seeded as needed.
WorkingFolderResult CheckGivenWorkingFolder(const std::string& workDir);

// Makes sure the folder exists with file/ and DATA/, and copies every
// installed table that the working folder lacks (a user's own edits and files
// are never overwritten). shareDir may be empty or missing (nothing to copy).
WorkingFolderResult PrepareWorkingFolder(const std::string& workDir, const std::string& shareDir);

// The installed tables: $VRX_SHARE_DIR, else <binDir>/../share/vrx-loader.
std::string InstalledShareDir(const std::string& binDir);

}  // namespace vrx::core
