#pragma once
// The files of a command line: the ones the command reads and the ones it
// writes, in one place for every command. No command writes over a file it
// reads (the parameter file a list is made from, the set a trend takes its
// units from). The edits (set FILE.dat, copy-channel, copy-station,
// move-station) replace the file they read on purpose; an --out that names
// that file is the same edit. They hold the file's edit lock from reading it
// to replacing it.
#include <string>
#include <vector>

#include "cli/vrxctl_options.h"
#include "platform/clock.h"
#include "platform/file_edit_lock.h"

namespace vrx::cli {

struct CommandFile {
  std::string role;  // how the message names it: "--pdf", "the trend log", ...
  std::string path;
};

struct CommandFiles {
  std::vector<CommandFile> reads;
  std::vector<CommandFile> writes;
};

// The files the command of o reads and writes; trendLog is the log a trend
// command writes.
CommandFiles FilesOf(const Options& o, const std::string& trendLog);

// The wrong command line when a file written is one that is read (the same
// file after links are followed), else empty.
std::string OverwrittenInput(const std::string& command, const CommandFiles& files);

// How long an edit waits for another edit of its file unless --lock-wait
// says otherwise.
inline constexpr int kDefaultLockWaitSeconds = 10;

// Takes the edit locks of the file an edit reads and of its --out. Returns
// 0, or 1 after saying on stderr why not (nothing is written then).
int LockForEdit(const Options& o, const std::string& file, const std::string& runtimeDir,
                platform::Clock& clock, platform::FileEditLock& lock);

}  // namespace vrx::cli
