#pragma once
// vrxctl set and get: parameters of one station and channel by identifier,
// in a parameter file (offline) or in the module (online). set goes through
// the editor the sheet's value input uses, so a value is checked, marked and
// followed up exactly as when it is typed into the sheet.
#include "cli/vrxctl_options.h"

namespace vrx::core {
struct LoaderContext;
}

namespace vrx::cli {

// Exit status: 0 done, 1 refused or failed (said on stderr), 2 wrong command
// line. Online they open the line lock themselves.
int RunSet(core::LoaderContext& ctx, const Options& o);
int RunGet(core::LoaderContext& ctx, const Options& o);

}  // namespace vrx::cli
