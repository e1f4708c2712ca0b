// vrxctl read STATION REGISTER [COUNT]: registers straight from the module.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "loader/app/loader_context.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"

namespace vrx::cli {

int RunRead(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const std::vector<std::string>& w = call.options.words;
  // The command word itself counts as the first word, so three words read one register and a
  // fourth gives COUNT.
  if (w.size() < 3 || w.size() > 4) return UsageError("read needs STATION REGISTER [COUNT]");
  auto station = Number(w[1], 1, 32);
  auto reg = Number(w[2], 30001, 49999);
  auto count = w.size() == 4 ? Number(w[3], 1, 1000) : std::optional<long>(1);
  if (!station) return UsageError("STATION must be 1..32");
  // 40000 passes the Number bounds but lies between the input registers (up to 39999) and the
  // holding registers (from 40001), so it is refused here.
  if (!reg || *reg == 40000)
    return UsageError("REGISTER must be 30001..39999 (input) or 40001..49999 (holding)");
  const long last = *reg < 40000 ? 39999 : 49999;
  // A COUNT that does not parse is refused here too; for example, REGISTER 39990 with COUNT 20
  // ends at 40009, past 39999, so it is refused.
  if (!count || *reg + *count - 1 > last)
    return UsageError("COUNT must be 1..1000 and stay within the input or the holding registers");
  std::vector<std::uint16_t> values(static_cast<std::size_t>(*count));
  // The guard is held across every chunk, so the whole read is one use of the line.
  link::ComHandleGuard lock(ctx.link);
  for (long done = 0; done < *count;) {
    // Registers are read in chunks of at most 16, with the length given as 2*n; COUNT 40 reads 16,
    // 16, then 8, each chunk starting at *reg + done.
    const long n = std::min<long>(16, *count - done);
    const int r =
        link::LinkRead(ctx.link, static_cast<int>(*station), static_cast<int>(2 * n),
                       std::span<std::uint16_t>(values.data() + done, static_cast<std::size_t>(n)),
                       static_cast<int>(*reg + done));
    // The first failing chunk ends the command and nothing is printed.
    if (r != 0) return Failed(r, "reading register " + std::to_string(*reg + done));
    done += n;
  }
  for (long i = 0; i < *count; ++i)
    std::printf("%ld %u\n", *reg + i, values[static_cast<std::size_t>(i)]);
  return 0;
}

}  // namespace vrx::cli
