/*
 * Maps a command line to its table row. The name, together with the number of words after it,
 * selects how the line lock is opened, whether table faults are reported first, and which function
 * runs. FindCommand takes the first row that fits, so the diff rows for one and two files must
 * stay ahead of diff's catch-all row.
 */
#include "cli/command_table.h"

namespace vrx::cli {

namespace {

// clang-format off
constexpr Command kCommands[] = {
    // name           arguments       line lock             tables  run
    {"read",          kAnyArguments,  LineLock::BeforeRun,  false,  RunRead},
    {"write",         kAnyArguments,  LineLock::BeforeRun,  false,  RunWrite},
    {"upload",        kAnyArguments,  LineLock::BeforeRun,  true,   RunUpload},
    {"download",      kAnyArguments,  LineLock::BeforeRun,  true,   RunDownload},
    {"status",        kAnyArguments,  LineLock::BeforeRun,  true,   RunStatus},
    {"diff",          1,              LineLock::BeforeRun,  true,   RunDiffModules},
    {"diff",          2,              LineLock::None,       true,   RunDiffFiles},
    {"diff",          kAnyArguments,  LineLock::None,       true,   RunDiffUsage},
    {"set",           kAnyArguments,  LineLock::InCommand,  true,   RunSet},
    {"get",           kAnyArguments,  LineLock::InCommand,  true,   RunGet},
    {"trend",         kAnyArguments,  LineLock::InCommand,  true,   RunTrend},
    {"list",          kAnyArguments,  LineLock::None,       true,   RunList},
    {"init",          kAnyArguments,  LineLock::None,       true,   RunInit},
    {"copy-channel",  kAnyArguments,  LineLock::None,       true,   RunCopyChannel},
    {"copy-station",  kAnyArguments,  LineLock::None,       true,   RunCopyStation},
    {"move-station",  kAnyArguments,  LineLock::None,       true,   RunMoveStation},
};
// clang-format on

}  // namespace

std::span<const Command> Commands() {
  return kCommands;
}

const Command* FindCommand(const std::vector<std::string>& words) {
  if (words.empty()) return nullptr;
  // This counts the words after the name: "diff a.dat b.dat" gives 2 and picks the two-file row,
  // while "diff" alone gives 0 and falls to the usage row.
  const int arguments = static_cast<int>(words.size()) - 1;
  for (const Command& c : kCommands)
    if (c.name == words[0] && (c.arguments == kAnyArguments || c.arguments == arguments)) return &c;
  // An unknown name, or a name with no row that fits, yields nullptr.
  return nullptr;
}

}  // namespace vrx::cli
