#pragma once
// Which command a command line names, and what the tool prepares before it
// runs: the line lock for a command that talks to the modules, the check of
// the tables for one that reads them.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace vrx::cli {

// Who opens the line lock ("COM_HANDLE") for a command.
enum class LineLock {
  None,       // the command works on files only and never opens the line
  BeforeRun,  // opened, with the tool put online, before the command runs
  InCommand,  // the command opens it itself once it knows it uses the line:
              // set and get after reading their arguments (a station with no
              // file means the module), trend after its trend locks
};

// A row of the command table. diff has a row per form: its number of
// arguments decides whether it reads the modules.
struct Command {
  std::string_view name;
  int arguments;  // the words after the name this row is for; kAnyArguments
  LineLock lineLock;
  bool checksTables;  // the tables' faults are told before it runs
  int (*run)(const CommandCall& call);
};

inline constexpr int kAnyArguments = -1;

// Every row, in the order FindCommand tries them.
std::span<const Command> Commands();

// The first row with the name words[0] whose arguments fit; nullptr when
// none does.
const Command* FindCommand(const std::vector<std::string>& words);

}  // namespace vrx::cli
