#pragma once
// The commands of vrxctl, one file each (cli/<name>_command.cpp). Each gets
// the context the start-up prepared and the command line, and returns the
// exit status: 0 done, 1 refused or failed (said on stderr), 2 a wrong
// command line. diff has its own: 1 the sets differ, 3 not compared.
#include <vector>

#include "cli/vrxctl_options.h"

namespace vrx::core {
struct LoaderContext;
}
namespace vrx::catalogue {
struct TableFault;
}

namespace vrx::cli {

struct CommandCall {
  core::LoaderContext& ctx;
  const Options& options;
  // What is wrong with the tables, told already; empty for the commands
  // that do not read them.
  const std::vector<catalogue::TableFault>& tableFaults;
};

int RunRead(const CommandCall& call);
int RunWrite(const CommandCall& call);
int RunList(const CommandCall& call);
int RunUpload(const CommandCall& call);
int RunDownload(const CommandCall& call);
int RunDiffFiles(const CommandCall& call);    // diff OLD.dat NEW.dat
int RunDiffModules(const CommandCall& call);  // diff FILE.dat
int RunDiffUsage(const CommandCall& call);    // diff with any other number of files
int RunInit(const CommandCall& call);
int RunStatus(const CommandCall& call);
int RunSet(const CommandCall& call);
int RunGet(const CommandCall& call);
int RunCopyChannel(const CommandCall& call);
int RunCopyStation(const CommandCall& call);
int RunMoveStation(const CommandCall& call);
int RunTrend(const CommandCall& call);

}  // namespace vrx::cli
