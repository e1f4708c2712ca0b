// vrxctl get: parameters of one station and channel by identifier, shown as
// the sheet shows them, from a parameter file (offline) or from the module
// (online).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/parameter_request.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"
#include "loader/output/parameter_list.h"
#include "loader/transfer/transfer_engine.h"

namespace vrx::cli {

namespace {

namespace para_type = catalogue::para_type;

// The unit the sheet shows for the row on the loop, in the code page.
std::string UnitOf(const catalogue::ValueContext& values, int loop, const catalogue::ParaDef& row) {
  switch (row.dataType) {
    case para_type::Selection: return {};  // its text column holds option 0, not a unit
    case para_type::RangeDecimal:
    case para_type::SpanDecimal:
    case para_type::ChannelDecimal: return catalogue::SpecialOptionText(values, loop);
    case para_type::AlarmSetting:
      return catalogue::LimitsOf(values, loop, row).percent
                 ? "%"
                 : catalogue::SpecialOptionText(values, loop);
    default: return std::string(row.Text(0));
  }
}

}  // namespace

int RunGet(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  Request r;
  if (const int usage = ReadRequest(call.options, r)) return usage;
  std::vector<Parameter> params;
  std::unique_ptr<transfer::TransferEngine> engine;
  if (r.online) {
    engine =
        std::make_unique<transfer::TransferEngine>(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
    if (PrepareOnline(ctx, *engine, r, params) != 0) return 1;
  } else {
    if (!LoadSet(ctx.store, r.file)) return 1;
    if (!ctx.store.stationExists[r.at.station])
      return Refused("station " + std::to_string(r.at.station) + " is not defined in " + r.file);
    if (FindParameters(ctx, r, params) != 0) return 1;
  }
  const catalogue::ValueContext values{ctx.store, ctx.catalogue.specialRegs};
  for (const Parameter& p : params) {
    const std::string value =
        output::ShownValue(ctx.store, values, p.Station(), p.Channel(), p.reg, *p.row);
    const std::string unit = TrimRight(UnitOf(values, p.loop, *p.row));
    // The sheet leaves a cell blank for a selection outside its options.
    std::string line(p.row->Id());
    if (!value.empty()) line += " " + Utf8(ctx, value);
    if (!unit.empty()) line += " " + Utf8(ctx, unit);
    std::printf("%s\n", line.c_str());
  }
  if (std::fflush(stdout) != 0)
    return Refused(std::string("cannot write the values: ") + std::strerror(errno));
  return 0;
}

}  // namespace vrx::cli
