// vrxctl diff: two parameter files against each other (OLD.dat NEW.dat), or
// the modules against a file (FILE.dat) as a download would change them.
// Exit status 0 equal, 1 they differ, 3 not compared.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "common/codepage.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/output/parameter_diff.h"
#include "loader/transfer/transfer_engine.h"

namespace vrx::cli {

namespace {

// Exit status of diff when a station or the line could not be compared.
constexpr int kNotCompared = 3;

// Prints the differences, the parameter names in UTF-8; 0 equal, 1 differ.
int PrintDifferences(const core::LoaderContext& ctx,
                     const std::vector<output::ParameterDifference>& diffs) {
  const std::string codePage = CodePageOfLanguage(ctx.comSettings.language);
  for (const auto& d : diffs)
    std::printf("%s\n", ToUtf8(output::DifferenceLine(d), codePage).c_str());
  if (std::fflush(stdout) != 0) {
    std::cerr << "vrxctl: cannot write the differences: " << std::strerror(errno) << "\n";
    return kNotCompared;
  }
  return diffs.empty() ? 0 : 1;
}

// The stations --stations names (all without it).
bool DiffStations(const Options& o, std::array<bool, 33>& flags, std::string& error) {
  flags.fill(o.stations.empty());
  flags[0] = false;
  if (o.stations.empty()) return true;
  std::array<int, 33> wanted{};
  if (!ParseStations(o.stations, wanted, error)) return false;
  for (int s = 1; s <= 32; ++s)
    flags[static_cast<std::size_t>(s)] = wanted[static_cast<std::size_t>(s)] != 0;
  return true;
}

}  // namespace

int RunDiffFiles(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  std::array<bool, 33> only{};
  std::string error;
  if (!DiffStations(o, only, error)) return UsageError(error);
  const auto oldSet = OtherStore(ctx);
  if (!LoadSet(*oldSet, o.words[1]) || !LoadSet(ctx.store, o.words[2])) return kNotCompared;
  return PrintDifferences(ctx, output::DiffParameterSets(*oldSet, ctx.store, ctx.catalogue, &only));
}

int RunDiffModules(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  std::array<bool, 33> only{};
  std::string error;
  if (!DiffStations(o, only, error)) return UsageError(error);
  auto& modules = ctx.store;  // starts as the file; the upload puts the modules' values in
  const auto fileSet = OtherStore(ctx);
  if (!LoadSet(*fileSet, o.words[1]) || !LoadSet(modules, o.words[1])) return kNotCompared;
  std::array<bool, 33> compare{};
  int wanted = 0;
  bool complete = true;
  for (int s = 1; s <= 32; ++s) {
    if (!only[static_cast<std::size_t>(s)]) continue;
    if (modules.stationExists[s] == 0) {
      // Asked for by name but not in the file: said, not passed over.
      if (!o.stations.empty()) {
        std::cerr << "vrxctl: station " << s << " is not defined in " << o.words[1]
                  << "; it is not compared\n";
        complete = false;
      }
      continue;
    }
    compare[static_cast<std::size_t>(s)] = true;
    ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
    ++wanted;
  }
  if (wanted == 0) {
    std::cerr << "vrxctl: no station to compare: the file defines none of them\n";
    return kNotCompared;
  }
  transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  const int result = UploadSelected(ctx, engine);
  TellRefused(engine, "read, nor compared");
  complete = complete && result == 0 && ctx.link.words.transferError.lastError.load() == 0;
  if (!complete && result != 0 && result != 1)
    std::cerr << "vrxctl: reading the modules failed: " << LinkFailure(result) << "\n";
  for (int s = 1; s <= 32; ++s) {
    auto& flag = compare[static_cast<std::size_t>(s)];
    if (!flag) continue;
    if (ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] == 0) {
      std::cerr << "vrxctl: station " << s << " was not read; it is not compared\n";
      flag = false;
      complete = false;
      continue;
    }
    // The firmware the module has decides which registers count, on both sides.
    const auto& from = modules.Record(s);
    auto& to = fileSet->Record(s);
    std::copy(std::begin(from.versionCode), std::end(from.versionCode), std::begin(to.versionCode));
    to.versionValid = from.versionValid;
  }
  const int rc =
      PrintDifferences(ctx, output::DiffParameterSets(modules, *fileSet, ctx.catalogue, &compare));
  return complete ? rc : kNotCompared;
}

int RunDiffUsage(const CommandCall&) {
  return UsageError("diff needs OLD.dat NEW.dat, or FILE.dat");
}

}  // namespace vrx::cli
