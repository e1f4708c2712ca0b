// vrxctl download FILE.dat --stations LIST: a parameter file into the
// modules.
#include <array>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/transfer/transfer_engine.h"

namespace vrx::cli {

int RunDownload(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  if (o.words.size() != 2) return UsageError("download needs FILE.dat");
  if (o.stations.empty()) return UsageError("download needs --stations LIST");
  std::array<int, 33> wanted{};
  std::string error;
  if (!ParseStations(o.stations, wanted, error)) return UsageError(error);
  // A file that cannot be loaded ends the command with 1, not a usage error.
  if (!LoadSet(ctx.store, o.words[1])) return 1;
  // Each listed station s marks transferSelection[s-1]. The first listed station the file does not
  // define stops the command as a usage error before anything is sent.
  for (int s = 1; s <= 32; ++s) {
    if (!wanted[static_cast<std::size_t>(s)]) continue;
    if (!ctx.store.stationExists[s])
      return UsageError("station " + std::to_string(s) + " is not defined in " + o.words[1]);
    ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
  }
  transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  engine.StartTransfer(transfer::TransferMode::Download);
  const int rc = TransferResult(ctx, engine.WaitTransfer(), "download", wanted);
  // A module that refused registers does not hold the set that was sent.
  const bool refused = TellRefused(engine, "written");
  // A nonzero status from TransferResult wins; only a clean transfer is turned into 1 when a
  // module refused registers.
  return rc != 0 ? rc : refused ? 1 : 0;
}

}  // namespace vrx::cli
