#pragma once
// vrxctl trend: the loader's trend sampling without a window.
#include "cli/vrxctl_options.h"

namespace vrx::core {
struct LoaderContext;
}

namespace vrx::cli {

// Samples group --group of trend --trend from DataTrendDefine.csv into the
// trend's shared buffer and log, printing each data line, until --count
// ticks were run or SIGINT/SIGTERM arrives. Returns the exit status.
int RunTrend(core::LoaderContext& ctx, const Options& o);

}  // namespace vrx::cli
