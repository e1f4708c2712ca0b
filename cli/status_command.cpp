// vrxctl status: the module status screen's poll, one line per bar.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "loader/app/loader_context.h"
#include "loader/monitor/module_status.h"

namespace vrx::cli {

int RunStatus(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  if (o.words.size() != 1)
    return UsageError("status takes no arguments; name the stations with --stations");
  // Both arrays are indexed by station number 1..32, leaving slot 0 unused; without --stations
  // every station is polled.
  std::array<int, 33> wanted{};
  std::string error;
  if (!ParseStations(o.stations.empty() ? "1-32" : o.stations, wanted, error))
    return UsageError(error);
  std::array<bool, 33> stations{};
  for (int s = 1; s <= 32; ++s)
    stations[static_cast<std::size_t>(s)] = wanted[static_cast<std::size_t>(s)] != 0;
  const monitor::ModuleStatus status =
      monitor::PollModules(ctx.link, ctx.store, ctx.catalogue, stations);
  // The monitor has already reported the port's reason, so only the exit status is set.
  if (status.result != 0) return 1;  // the port's reason is on stderr already
  bool all = true;
  // Only the slots Bars returns are printed, each as its station address, model code and status
  // words.
  for (int slot : status.Bars()) {
    const monitor::ModuleSlot& m = status.modules[static_cast<std::size_t>(slot)];
    // A station that did not answer still gets a line, with "-" for its model code, but it makes
    // the exit status 1 even when the others printed.
    if (!m.answered) {
      all = false;
      std::printf("%d\t-\tno answer\n", m.address);
      continue;
    }
    std::string values;
    for (std::uint16_t v : m.status) values += (values.empty() ? "" : " ") + std::to_string(v);
    std::printf("%d\t%s\t%s\n", m.address, monitor::ModelCodeText(m).c_str(), values.c_str());
  }
  if (std::fflush(stdout) != 0)
    return Refused(std::string("cannot write the status: ") + std::strerror(errno));
  // A failed flush is reported before the answer check, so it always yields the Refused status.
  return all ? 0 : 1;
}

}  // namespace vrx::cli
