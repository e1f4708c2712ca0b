#pragma once
// What copy-channel, copy-station and move-station share: the utility
// dialog's copies and the station move on a parameter file. The checks are
// the loader's; the file keeps every byte the operation does not change.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "loader/utility/station_copy.h"

namespace vrx::cli {

// The numbers after FILE.dat, each within its range; nullopt after the
// usage error, whose exit status is then in status.
std::optional<std::vector<int>> CopyNumbers(const Options& o, std::size_t count, const char* usage,
                                            const std::vector<std::pair<long, long>>& ranges,
                                            const std::vector<const char*>& names, int& status);

// 0 in the controller system; 1 after saying that copies are made there
// only.
int RefuseOutsideControllerSystem(const core::LoaderContext& ctx);

// Says why the loader refuses the copy, in its words where it has them;
// returns 1.
int RefuseCopy(const core::LoaderContext& ctx, utility::CopyCheck check);

}  // namespace vrx::cli
