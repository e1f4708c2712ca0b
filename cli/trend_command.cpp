// vrxctl trend: the loader's trend sampling without a window. Samples group
// --group of trend --trend from DataTrendDefine.csv into the trend's shared
// buffer and log, printing each data line, until --count ticks were run or
// SIGINT/SIGTERM arrives.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "common/codepage.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/trend/trend_feature.h"
#include "platform/named_lock.h"
#include "platform/regular_file.h"

namespace vrx::cli {

namespace {

std::atomic<int> gStopSignal{0};

extern "C" void OnStopSignal(int) {
  gStopSignal = 1;
}

// The file's bytes; a file that is there but cannot be read is said.
std::string ReadAll(const std::string& path, bool& found) {
  std::string bytes;
  const int e = platform::ReadRegularFile(path, bytes);
  found = e == 0;
  if (e != 0 && e != ENOENT)
    std::cerr << "vrxctl: cannot read " << path << ": " << platform::FileErrorText(path, e) << "\n";
  return bytes;
}

// The decimal point and unit of each configured pen's channel, read from
// the modules as an upload would: a register the module refuses is marked
// unsupported. False when a station does not answer at all.
bool ReadPenChannels(core::LoaderContext& ctx, const trend::TrendGroup& group) {
  using catalogue::SpecialRegs;
  bool complete = true;
  link::ComHandleGuard lock(ctx.link);
  for (int k = 0; k < trend::kPens; ++k) {
    if (group.penUnused[k] != 0) continue;
    const int station = group.station[k] + 1;
    ctx.store.stationExists[static_cast<std::size_t>(station)] = 1;
    for (int row : {SpecialRegs::DecimalPoint, SpecialRegs::Unit}) {
      const int reg = ctx.catalogue.specialRegs.Reg(row, group.channel[k]);
      if (reg == 0) continue;
      std::uint16_t value = 0;
      const int rc = link::ReadOneRegister(ctx.link, station, reg, value);
      if (rc == link::kLinkOk) {
        ctx.store.StoreValue(station, reg, value);
      } else if (rc < -11) {
        ctx.store.MarkUnsupported(station, reg, 1);  // refused by the module
      } else {
        std::cerr << "vrxctl: station " << station << " does not answer (register " << reg
                  << "): result " << rc << ": " << link::LinkResultText(rc) << "\n";
        complete = false;
      }
    }
  }
  return complete;
}

// Names on stderr each configured pen that never got a value in the run.
// True when there was one: the run then failed, whatever it printed.
bool ReportPensWithoutValue(const trend::TrendSampler& sampler, int trendNo,
                            const trend::TrendGroup& group, const std::string& codePage) {
  bool any = false;
  for (int k = 0; k < trend::kPens; ++k) {
    if (group.penUnused[k] != 0 || sampler.PenValues(trendNo, k) > 0) continue;
    std::cerr << "vrxctl: pen " << k + 1 << " (station " << group.station[k] + 1 << " channel "
              << group.channel[k] + 1 << ", " << ToUtf8(group.itemName[k], codePage)
              << ") got no value in " << sampler.Ticks(trendNo) << " tick(s)\n";
    any = true;
  }
  return any;
}

}  // namespace

int RunTrend(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  if (o.words.size() != 1) return UsageError("trend takes no arguments");
  const int trendNo = o.trend.value_or(1);
  const int groupNo = o.group.value_or(1);
  const int count = o.count.value_or(0);

  bool found = false;
  const std::string definePath = ctx.LanguageDir() + "/" + trend::kTrendDefineFile;
  const std::string defineText = ReadAll(definePath, found);
  if (!found) {
    std::cerr << "vrxctl: " << definePath << " cannot be read\n";
    return 1;
  }
  trend::TrendDefinitionSet set;
  trend::ReadTrendDefinitions(defineText, ctx.textTable.GetFixedText(trend::kUnusedItemText), set);
  set.selectedGroup = groupNo - 1;
  const std::string addCont = ReadAll(ctx.LanguageDir() + "/AddContList.csv", found);
  trend::LoadPenDefinitions(ctx.catalogue, addCont, set);
  const trend::TrendGroup& group = set.groups[static_cast<std::size_t>(groupNo - 1)];
  for (int k = 0; k < trend::kPens; ++k) {
    if (group.penUnused[k] == 0 && set.penFlags[static_cast<std::size_t>((groupNo - 1) * 8 + k)])
      std::cerr << "vrxctl: pen " << k + 1 << ": the item is not in AddContList.csv; its reads "
                << "will fail\n";
    if (!group.keptLine[static_cast<std::size_t>(k)].empty())
      std::cerr << "vrxctl: pen " << k + 1 << ": station " << trend::KeptPenField(group, k, 1)
                << " channel " << trend::KeptPenField(group, k, 2)
                << " cannot exist; the pen is not sampled\n";
  }

  // The buffers and locks of the first loader copy.
  const std::string& run = ctx.paths.runtimeDir;
  {
    platform::NamedLock sampling;
    if (sampling.Open(run, trend::SamplingLockName("", trendNo)) != 0) {
      std::cerr << "vrxctl: cannot open the trend lock in " << run << "\n";
      return 1;
    }
    if (!sampling.TryLock()) {
      std::cerr << "vrxctl: trend " << trendNo
                << " is sampled by a running loader or another vrxctl; not started\n";
      return 1;
    }
    sampling.Close();
  }
  if (int e = ctx.sync.mutexTrend.Open(run, core::kMutexTrendName)) {
    std::cerr << "vrxctl: cannot open MUTEX_TREND: " << std::strerror(e) << "\n";
    return 1;
  }
  if (OpenLineLock(ctx) != 0) return 1;

  if (!o.file.empty()) {
    if (!LoadSet(ctx.store, o.file)) return 1;
  } else if (!ReadPenChannels(ctx, group)) {
    std::cerr << "vrxctl: the decimal point or unit of a pen is unknown; its values are shown "
                 "with the row's decimals\n";
  }

  trend::TrendFeature feature(core::TrendSurroundingsOf(ctx));
  trend::TrendBlocks& blocks = feature.Blocks();
  if (blocks.Create(run, "") != 0) {
    std::cerr << "vrxctl: the trend blocks cannot be made: " << blocks.Error() << "\n";
    return 1;
  }
  // The sampling thread starts the buffer afresh once it holds the trend.
  trend::TrendSampler& sampler = feature.Sampler();
  sampler.Set(trendNo) = set;
  const std::string codePage = CodePageOfLanguage(ctx.comSettings.language);
  sampler.onLine = [&](int, const std::string& line) {
    std::printf("%s\n", ToUtf8(line, codePage).c_str());
    std::fflush(stdout);
  };
  std::atomic<int> ended{-1};
  sampler.onEnded = [&](int, trend::SamplingEnd how) { ended = static_cast<int>(how); };

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::cerr << "vrxctl: trend " << trendNo << " group " << groupNo << " ("
            << ToUtf8(group.groupName, codePage) << ") every " << std::max(group.cycleSeconds, 1)
            << " s into " << sampler.LogFilePath(trendNo) << " and "
            << trend::TrendBufferName("", std::to_string(trendNo)) << "\n";
  if (sampler.StartSampling(trendNo, count) != 0) return 1;
  bool asked = false;
  while (sampler.Running(trendNo)) {
    if (gStopSignal.load() && !asked) {
      sampler.RequestStop(trendNo);
      asked = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  feature.StopAllSampling();
  feature.ReleaseBlocks();
  switch (static_cast<trend::SamplingEnd>(ended.load())) {
    case trend::SamplingEnd::Counted:
    case trend::SamplingEnd::Stopped:
    case trend::SamplingEnd::StoppedByAll:
      return ReportPensWithoutValue(sampler, trendNo, group, codePage) ? 1 : 0;
    case trend::SamplingEnd::SampledElsewhere:
      std::cerr << "vrxctl: trend " << trendNo
                << " is sampled by a running loader or another vrxctl\n";
      return 1;
    case trend::SamplingEnd::PortFailed:
    default: return 1;
  }
}

}  // namespace vrx::cli
