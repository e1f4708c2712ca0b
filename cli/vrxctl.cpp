// vrxctl: the loader's core from the command line. main prepares what every
// command needs (the context, the line options, the table check, the line
// lock) and runs the command the table names.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_files.h"
#include "cli/command_support.h"
#include "cli/command_table.h"
#include "cli/console_user_port.h"
#include "cli/vrxctl_options.h"
#include "common/version.h"
#include "loader/app/loader_context.h"
#include "loader/app/startup.h"
#include "loader/catalogue/table_check.h"
#include "loader/trend/trend_blocks.h"
#include "loader/trend/trend_sampler.h"

namespace {

using vrx::cli::Number;
using vrx::cli::Options;
using vrx::core::LoaderContext;

// Applies the line options over the stored settings.
bool ApplyLineOptions(const Options& o, LoaderContext& ctx, std::string& error) {
  auto& s = ctx.comSettings;
  if (!o.baud.empty()) {
    static const std::map<std::string, int> kBaud = {
        {"2400", 0},  {"4800", 1},   {"9600", 2},   {"19200", 3},  {"38400", 4},
        {"57600", 5}, {"115200", 6}, {"230400", 7}, {"460800", 8}, {"921600", 9}};
    auto it = kBaud.find(o.baud);
    if (it == kBaud.end()) return error = "--baud: no such rate " + o.baud, false;
    s.baudIndex = it->second;
  }
  if (!o.parity.empty()) {
    static const std::map<std::string, int> kParity = {{"none", 0}, {"odd", 1}, {"even", 2}};
    auto it = kParity.find(o.parity);
    if (it == kParity.end()) return error = "--parity takes none, odd or even", false;
    s.parityIndex = it->second;
  }
  if (!o.dataBits.empty()) {
    if (o.dataBits != "7" && o.dataBits != "8") return error = "--data-bits takes 7 or 8", false;
    s.dataBitsIndex = o.dataBits == "7" ? 0 : 1;
  }
  if (!o.stopBits.empty()) {
    static const std::map<std::string, int> kStop = {{"1", 0}, {"1.5", 1}, {"2", 2}};
    auto it = kStop.find(o.stopBits);
    if (it == kStop.end()) return error = "--stop-bits takes 1, 1.5 or 2", false;
    s.stopBitsIndex = it->second;
  }
  if (o.gateway) s.commandMode = 1;
  if (o.debug) s.debugMode = 1;
  if (!o.port.empty()) {
    if (o.port.size() > 3 && o.port.compare(0, 3, "com") == 0) {
      auto n = Number(o.port.substr(3), 1, 255);
      if (!n) return error = "--port comN needs a number", false;
      s.comNo = static_cast<int>(*n);
    } else {
      ctx.link.portOverride = o.port;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = vrx::cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::fputs(vrx::cli::UsageText(), stdout);
    return 0;
  }
  if (parsed.version) {
    std::printf("vrxctl %s\n", vrx::kVersion);
    return 0;
  }
  if (!parsed.error.empty()) return vrx::cli::UsageError(parsed.error);
  const Options& o = parsed.options;
  const vrx::cli::Command* command = vrx::cli::FindCommand(o.words);
  if (!command) return vrx::cli::UsageError("unknown command " + o.words[0]);
  std::string error;

  auto ctx = std::make_unique<LoaderContext>();
  vrx::cli::ConsoleUserPort port(o.policy);
  ctx->SetUserPort(&port);
  vrx::core::StartupRequest request;
  request.workdir = o.workdir;
  std::error_code ec;
  request.currentDir = std::filesystem::current_path(ec).string();
  request.language = o.language;
  if (o.classification)
    request.classification = vrx::catalogue::ClassificationOf(*o.classification);
  // The tool reads the table of its folder itself and publishes nothing for
  // the program's copies.
  request.publishTexts = false;
  const vrx::core::StartupResult started = vrx::core::StartUp(*ctx, request);
  if (started.error) {
    std::cerr << "vrxctl: " << started.message << "\n";
    return 1;
  }
  for (const std::string& warning : started.warnings) std::cerr << "vrxctl: " << warning << "\n";
  if (!ApplyLineOptions(o, *ctx, error)) return vrx::cli::UsageError(error);
  // What is wrong with the tables is told once per table before it shows in
  // a result.
  std::vector<vrx::catalogue::TableFault> tableFaults;
  if (command->checksTables)
    tableFaults = vrx::catalogue::CheckTables(ctx->catalogue, ctx->textTable);
  for (const auto& fault : tableFaults) std::cerr << "vrxctl: " << fault.Text() << "\n";
  // No command writes over a file it reads.
  const std::string trendLog =
      ctx->DataDir() + "/" +
      vrx::trend::TrendLogName(vrx::trend::CopyNumber(""), o.trend.value_or(1));
  if (const std::string clash =
          vrx::cli::OverwrittenInput(o.words[0], vrx::cli::FilesOf(o, trendLog));
      !clash.empty())
    return vrx::cli::UsageError(clash);
  if (command->lineLock == vrx::cli::LineLock::BeforeRun && vrx::cli::OpenLineLock(*ctx) != 0)
    return 1;
  return command->run({*ctx, o, tableFaults});
}
