// vrxctl write STATION REGISTER VALUE... [--verify]: registers straight to
// the module.
#include <algorithm>
#include <iostream>
#include <regex>
#include <span>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "loader/app/loader_context.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"

namespace vrx::cli {

namespace {

// Digits with an optional sign, or 0x and hexadecimal digits: a number,
// though maybe not one that fits.
bool LooksLikeNumber(const std::string& word) {
  static const std::regex kNumber("[-+]?[0-9]+|0[xX][0-9a-fA-F]+");
  return std::regex_match(word, kNumber);
}

// Reads the registers just written back: a module can end up holding
// another value than it echoed (a command it has already ended, a later
// write whose recalculation changed it). 0, or 1 after naming each.
int VerifyWritten(core::LoaderContext& ctx, int station, long reg,
                  const std::vector<std::uint16_t>& written) {
  std::vector<std::uint16_t> held(written.size());
  for (std::size_t done = 0; done < written.size();) {
    const std::size_t n = std::min<std::size_t>(16, written.size() - done);
    const long at = reg + static_cast<long>(done);
    const int r =
        link::LinkRead(ctx.link, station, static_cast<int>(2 * n),
                       std::span<std::uint16_t>(held.data() + done, n), static_cast<int>(at));
    if (r != 0) return Failed(r, "reading back register " + std::to_string(at));
    done += n;
  }
  int rc = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (held[i] == written[i]) continue;
    std::cerr << "vrxctl: register " << reg + static_cast<long>(i) << " of station " << station
              << " holds " << held[i] << " after " << written[i]
              << " was written: the module did not keep the value\n";
    rc = 1;
  }
  return rc;
}

}  // namespace

int RunWrite(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const std::vector<std::string>& w = call.options.words;
  if (w.size() < 4) return UsageError("write needs STATION REGISTER VALUE...");
  auto station = Number(w[1], 1, 32);
  auto reg = Number(w[2], 40001, 49999);
  if (!station) return UsageError("STATION must be 1..32");
  if (!reg) return UsageError("REGISTER must be a holding register 40001..49999");
  std::vector<std::uint16_t> values;
  for (std::size_t i = 3; i < w.size(); ++i) {
    auto v = Number(w[i], -32768, 65535);
    if (!v && LooksLikeNumber(w[i]))
      return UsageError("VALUE " + w[i] + " is not a 16-bit number: out of range -32768..65535");
    if (!v) return UsageError("VALUE " + w[i] + " is not a 16-bit number");
    values.push_back(static_cast<std::uint16_t>(*v));
  }
  if (*reg + static_cast<long>(values.size()) - 1 > 49999)
    return UsageError("the values run past register 49999");
  link::ComHandleGuard lock(ctx.link);
  for (std::size_t done = 0; done < values.size();) {
    const std::size_t n = std::min<std::size_t>(16, values.size() - done);
    const int r = link::LinkWrite(ctx.link, static_cast<int>(*station), static_cast<int>(2 * n),
                                  std::span<const std::uint16_t>(values.data() + done, n),
                                  static_cast<int>(*reg + static_cast<long>(done)));
    if (r != 0)
      return Failed(r, "writing register " + std::to_string(*reg + static_cast<long>(done)));
    done += n;
  }
  return call.options.verify ? VerifyWritten(ctx, static_cast<int>(*station), *reg, values) : 0;
}

}  // namespace vrx::cli
