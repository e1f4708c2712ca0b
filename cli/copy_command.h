#pragma once
// vrxctl copy-channel, copy-station and move-station: the utility dialog's
// copies and the station move on a parameter file. The checks are the
// loader's; the file keeps every byte the operation does not change.
#include "cli/vrxctl_options.h"

namespace vrx::core {
struct LoaderContext;
}

namespace vrx::cli {

// Exit status: 0 done, 1 refused or failed (said on stderr, nothing
// written), 2 wrong command line.
int RunCopyChannel(core::LoaderContext& ctx, const Options& o);
int RunCopyStation(core::LoaderContext& ctx, const Options& o);
int RunMoveStation(core::LoaderContext& ctx, const Options& o);

}  // namespace vrx::cli
