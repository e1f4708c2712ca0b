// vrxctl init --out FILE.dat: the initial value start-up written to a
// parameter file.
#include <iostream>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/table_check.h"
#include "loader/setup/initial_values.h"
#include "loader/transfer/parameter_file.h"

namespace vrx::cli {

int RunInit(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  if (o.words.size() != 1)
    return UsageError("init takes no file argument; name the file with --out");
  if (o.out.empty()) return UsageError("init needs --out FILE.dat");
  const bool com = catalogue::IsCommunication(ctx.classification());
  setup::StationCodes codes;
  if (com) {
    if (!o.stations.empty())
      return UsageError(
          "init takes no --stations in the communication classifications: station 1 is the "
          "communication module");
  } else {
    if (o.stations.empty()) return UsageError("init needs --stations STATION=MODEL_CODE,...");
    std::string error;
    if (!setup::ParseStationCodes(o.stations, codes, error))
      return UsageError("--stations: " + error);
    if (const std::string why = setup::StationCodesProblem(codes); !why.empty())
      return Refused(why + "; nothing was written");
  }
  // A file without the defaults would look like an initial set and is not
  // one: tables that cannot be read, or lack rows, were named above.
  for (const auto& fault : call.tableFaults)
    if (fault.table == catalogue::TableFault::Table::Definitions)
      return Refused("the factory defaults come from these tables; nothing was written");
  setup::FillInitialValues(ctx.store, ctx.catalogue, ctx.comSettings.language,
                           com ? nullptr : &codes);
  const auto saved = transfer::WriteParameterFile(ctx.store, o.out);
  if (saved.result < 0) return Refused(saved.message);
  return 0;
}

}  // namespace vrx::cli
