#include "loader/trend/trend_sampler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/catalogue/value_format.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "platform/clock.h"
#include "platform/named_lock.h"

namespace vrx::trend {

namespace {

void CopyCut(char* dst, std::size_t capacity, std::string_view src) {
  const std::size_t n = std::min(src.size(), capacity - 1);
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, capacity - n);
}

std::tm SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

// A header text followed by "," unless it has a comma of its own.
std::string HeaderLead(const catalogue::TextTable& texts, int n) {
  std::string s = texts.GetText(n);
  if (s.find(',') == std::string::npos) s += ',';
  return s;
}

void ClearRing(TrendBuffer& b) {
  b.lastIndex = -1;
  std::memset(b.timeStamps, 0, sizeof b.timeStamps);
  for (auto& pen : b.pens) std::fill(std::begin(pen.samples), std::end(pen.samples), kNoSample);
}

// Writes the sampler's own buffer into a shared one, all but viewerOpen:
// that word belongs to the viewer protocol, and a sampler that wrote it
// back could undo a viewer's close.
void Publish(TrendBuffer& shared, const TrendBuffer& own) {
  constexpr std::size_t from = offsetof(TrendBuffer, headerReady);
  std::memcpy(reinterpret_cast<char*>(&shared) + from, reinterpret_cast<const char*>(&own) + from,
              sizeof own - from);
}

// Appends to the log; a file that cannot be opened loses the line.
void AppendLine(const std::string& path, const std::string& text) {
  if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

}  // namespace

double ScaleSample(const catalogue::ValueContext& values, int loop, std::uint16_t raw, int decimals,
                   int dataType) {
  namespace t = catalogue::para_type;
  const auto signedRaw = static_cast<double>(static_cast<std::int16_t>(raw));
  auto pow10 = [](int d) {
    double p = 1;
    for (int i = 0; i < std::clamp(d, 0, catalogue::kDecimalsLimit); ++i) p *= 10;
    return p;
  };
  switch (dataType) {
    case t::Decimal: return signedRaw / pow10(decimals);
    case t::RangeDecimal:
    case t::SpanDecimal:
    case t::AlarmSetting:
    // An input range (type 10) is signed too: a range low of -150.0 degC is
    // the word for -1500 with one decimal, as the sheet and the log show it.
    case t::ChannelDecimal: return signedRaw / pow10(catalogue::DecimalsOf(values, loop, decimals));
    default: return static_cast<double>(raw);
  }
}

std::string TrendLogName(int copyNumber, int trend) {
  return "DataTrend" + std::to_string(copyNumber) + "_" + std::to_string(trend) + ".csv";
}

int WriteSampleTick(TrendBuffer& buffer, const char* stamp, const double* samples,
                    const bool* failed) {
  // The index and the counts may be any word another program left there.
  const int last = buffer.lastIndex;
  const int i = last >= 0 && last < kRingSlots - 1 ? last + 1 : 0;
  for (int k = 0; k < kPenCount; ++k) {
    TrendPen& pen = buffer.pens[k];
    if (pen.defined == 0 || pen.sampled == 0) continue;
    pen.samples[i] = failed[k] ? kNoSample : samples[k];
    CopyCut(buffer.timeStamps[i], kStampSize, stamp);
    // One count per pen (the eight entries belong to pens 1..8).
    const int counted = std::clamp(buffer.sampleCounts[k], 0, kRingSlots);
    buffer.sampleCounts[k] = std::min(counted + 1, kRingSlots);
  }
  buffer.lastIndex = i;
  return i;
}

void PrepareBuffer(TrendBuffer& b, const TrendGroup& g, const catalogue::ParaDef* rows,
                   const catalogue::ValueContext& values, const catalogue::SpecialRegs& special) {
  for (int k = 0; k < kPenCount; ++k) {
    TrendPen& pen = b.pens[k];
    if (g.penUnused[k] == 1) {
      // Never sampled, whatever an earlier run left in the header.
      pen.defined = pen.sampled = 0;
      continue;
    }
    const catalogue::ParaDef& row = rows[k];
    CopyCut(b.groupName, kNameSize, g.groupName);
    pen.station = g.station[k];
    pen.channel = g.channel[k];
    CopyCut(pen.itemName, kNameSize, g.itemName[k]);
    pen.scaleMin = g.scaleMin[k];
    pen.scaleMax = g.scaleMax[k];
    pen.dataType = row.dataType;
    const int loop = g.station[k] * 4 + g.channel[k];
    // The types scaled by the channel's decimal point are shown with it.
    pen.decimals = PenDecimals(values, loop, row);
    std::string unit(row.Text(0));
    if (row.dataType == catalogue::para_type::RangeDecimal) {
      std::uint16_t u = 0;
      const int reg = special.Reg(catalogue::SpecialRegs::Unit, g.channel[k]);
      if (values.store.ReadValue(g.station[k] + 1, reg, u) == 1 || u > 3) u = 0;
      unit = special.unitTexts[u].data();
    }
    CopyCut(pen.unitText, kUnitSize, unit);
    pen.defined = pen.sampled = g.penUnused[k] == 0 ? 1 : 0;
    b.headerReady = 1;
  }
  ClearRing(b);
}

std::string LogHeader(const TrendBuffer& b, const TrendGroup& g,
                      const catalogue::TextTable& texts) {
  std::string out = HeaderLead(texts, kLogHeaderPens);
  char cell[32];
  for (int k = 0; k < kPenCount; ++k) {
    if (g.penUnused[k] == 0) {
      std::snprintf(cell, sizeof cell, "%d-(%d)", g.station[k] + 1, g.channel[k] + 1);
      out += cell;
    }
    out += ',';
  }
  out += "\r\n" + HeaderLead(texts, kLogHeaderPens + 1);
  for (int k = 0; k < kPenCount; ++k) {
    if (g.penUnused[k] == 0) out += b.pens[k].itemName;
    out += ',';
  }
  out += "\r\n" + HeaderLead(texts, kLogHeaderPens + 2);
  for (int k = 0; k < kPenCount; ++k) {
    if (g.penUnused[k] == 0) out += b.pens[k].unitText;
    out += ',';
  }
  return out + "\r\n";
}

TrendSampler::TrendSampler(SamplerSurroundings env) : env_(std::move(env)) {
  localTime = SystemLocalTime;
}

TrendSampler::~TrendSampler() {
  stopAll_ = 1;
  for (auto& f : stopRequest_) f = 1;
  JoinAll();
}

TrendDefinitionSet& TrendSampler::Set(int trend) {
  if (trend < 1 || trend > kTrends) trend = 1;
  return sets_[static_cast<std::size_t>(trend)];
}

bool TrendSampler::Running(int trend) const {
  if (trend < 1 || trend > kTrends) trend = 1;
  return slots_[static_cast<std::size_t>(trend)].running.load();
}

int TrendSampler::Ticks(int trend) const {
  if (trend < 1 || trend > kTrends) trend = 1;
  return slots_[static_cast<std::size_t>(trend)].ticks.load();
}

int TrendSampler::PenValues(int trend, int pen) const {
  if (trend < 1 || trend > kTrends) trend = 1;
  if (pen < 0 || pen >= kPens) return 0;
  return slots_[static_cast<std::size_t>(trend)].penValues[static_cast<std::size_t>(pen)].load();
}

std::string TrendSampler::LogFilePath(int trend) const {
  if (trend < 1 || trend > kTrends) trend = 1;
  return env_.dataDir + "/" + TrendLogName(CopyNumberOfLogs(), trend);
}

int TrendSampler::StartSampling(int trend, int maxTicks) {
  if (trend < 1 || trend > kTrends) trend = 1;
  if (!env_.blocks.TrendBufferOf(trend) || !env_.blocks.Scratch()) return -1;
  std::lock_guard lock(startMutex_);
  Slot& slot = slots_[static_cast<std::size_t>(trend)];
  if (slot.running.load()) return 1;
  if (slot.thread.joinable()) slot.thread.join();  // ended; its handle goes
  slot.running = true;
  slot.ticks = 0;
  for (auto& n : slot.penValues) n = 0;
  stopRequest_[static_cast<std::size_t>(trend)] = 0;
  slot.thread = std::jthread([this, trend, maxTicks] { Run(trend, maxTicks); });
  return 0;
}

void TrendSampler::RequestStop(int trend) {
  if (trend < 1 || trend > kTrends) trend = 1;
  if (stopAll_.load() != 1) {
    stopRequest_[static_cast<std::size_t>(trend)] = 1;
    return;
  }
  for (auto& f : stopRequest_) f = 1;
  JoinAll();
}

void TrendSampler::StopAllSampling() {
  {
    platform::NamedLockGuard trendLock(env_.mutexTrend);
    link::ComHandleGuard comLock(env_.link);
    if (env_.link.portHandle) link::ClosePort(env_.link);
  }
  stopAll_ = 1;
  for (auto& f : stopRequest_) f = 1;
  JoinAll();
}

void TrendSampler::JoinAll() {
  std::lock_guard lock(startMutex_);
  for (Slot& slot : slots_)
    if (slot.thread.joinable()) slot.thread.join();
}

bool TrendSampler::StopWanted(int trend) const {
  return stopAll_.load() != 0 || stopRequest_[static_cast<std::size_t>(trend)].load() != 0;
}

void TrendSampler::Run(int trend, int maxTicks) {
  Slot& slot = slots_[static_cast<std::size_t>(trend)];
  const catalogue::ValueContext values{env_.store, env_.catalogue.specialRegs};
  auto end = [&](SamplingEnd how) {
    platform::NamedLockGuard trendLock(env_.mutexTrend);
    if (stopAll_.load() == 1) {
      for (auto& f : stopRequest_) f = 1;
      if (how == SamplingEnd::Stopped) how = SamplingEnd::StoppedByAll;
    }
    if (onEnded) onEnded(trend, how);
    slot.running = false;
  };

  // One program samples a trend into its buffer and log at a time.
  platform::NamedLock sampling;
  if (!env_.runtimeDir.empty() &&
      (sampling.Open(env_.runtimeDir, SamplingLockName(env_.blocks.Digit(), trend)) != 0 ||
       !sampling.TryLock())) {
    end(SamplingEnd::SampledElsewhere);
    return;
  }
  struct Release {
    platform::NamedLock& lock;
    ~Release() { lock.Close(); }
  } release{sampling};

  // What the thread samples, taken once: the dialog's handlers that change
  // the set are greyed while it runs. Its buffer is its own as well and is
  // only written out: another program may write any byte of the shared
  // blocks at any time.
  TrendGroup group;
  std::array<catalogue::ParaDef, kPens> rows;
  auto own = std::make_unique<TrendBuffer>();  // zeroed, as a start wants it
  const std::string logPath = LogFilePath(trend);
  {
    platform::NamedLockGuard trendLock(env_.mutexTrend);
    TrendDefinitionSet& set = Set(trend);
    const int g = std::clamp(set.selectedGroup, 0, kGroups - 1);
    group = set.groups[static_cast<std::size_t>(g)];
    for (int k = 0; k < kPens; ++k) rows[static_cast<std::size_t>(k)] = set.PenDef(g, k);
    ::mkdir(env_.dataDir.c_str(), 0755);
    std::remove(logPath.c_str());
    PrepareBuffer(*own, group, rows.data(), values, env_.catalogue.specialRegs);
    AppendLine(logPath, LogHeader(*own, group, env_.texts));
    stopAll_ = 0;
    stopRequest_[static_cast<std::size_t>(trend)] = 0;
    Publish(*env_.blocks.TrendBufferOf(trend), *own);
    // A viewer started without arguments follows the first copy's trend 1.
    if (TrendBuffer* d = env_.blocks.DefaultBufferToWrite(); trend == 1 && d) Publish(*d, *own);
  }
  const std::uint32_t cycle = static_cast<std::uint32_t>(std::clamp(group.cycleSeconds, 1, 60));

  SamplingEnd how = SamplingEnd::Stopped;
  // Ticks keep to the cycle: each is due a cycle after the one before,
  // however long the waits for the locks and the exchange took.
  std::uint64_t due = env_.clock.TickCount();
  while (stopAll_.load() == 0) {
    const std::uint64_t next = due + cycle * 1000u;
    {
      platform::NamedLockGuard trendLock(env_.mutexTrend);
      std::array<std::uint16_t, kPens> raw{};
      std::array<bool, kPens> failed{};
      std::array<double, kPens> samples{};
      char stamp[kStampSize];
      {
        link::ComHandleGuard comLock(env_.link);
        bool opened = false;
        if (!env_.link.portHandle) {
          if (link::OpenLinkPort(env_.link) != 0) {
            how = SamplingEnd::PortFailed;
            break;
          }
          opened = true;
        }
        const std::tm t = localTime();
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d",
                      (t.tm_year + 1900) % 10000, std::clamp(t.tm_mon + 1, 0, 99),
                      std::clamp(t.tm_mday, 0, 99), std::clamp(t.tm_hour, 0, 99),
                      std::clamp(t.tm_min, 0, 99), std::clamp(t.tm_sec, 0, 99));
        for (int k = 0; k < kPens; ++k) {
          const auto i = static_cast<std::size_t>(k);
          const TrendPen& pen = own->pens[k];
          if (pen.defined == 0 || pen.sampled == 0) continue;
          env_.clock.SleepMs(10);
          const int ch = std::clamp(group.channel[k], 0, 3);
          const int rc =
              link::ReadOneRegister(env_.link, group.station[k] + 1, rows[i].reg[ch], raw[i]);
          failed[i] = rc != link::kLinkOk;
          if (rc != link::kLinkOk) continue;
          samples[i] = ScaleSample(values, group.station[k] * 4 + group.channel[k], raw[i],
                                   pen.decimals, pen.dataType);
          ++slot.penValues[i];
        }
        if (opened && env_.link.portHandle) link::ClosePort(env_.link);
      }
      WriteSampleTick(*own, stamp, samples.data(), failed.data());
      std::string line = std::string(stamp) + ",";
      for (int k = 0; k < kPens; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const TrendPen& pen = own->pens[k];
        if (group.penUnused[k] != 1 && pen.defined != 0 && pen.sampled != 0 && !failed[i])
          line += catalogue::FormatValue(values, group.station[k] * 4 + group.channel[k], raw[i],
                                         rows[i]);
        line += ',';
      }
      AppendLine(logPath, line + "\r\n");
      Publish(*env_.blocks.TrendBufferOf(trend), *own);
      if (TrendBuffer* d = env_.blocks.DefaultBufferToWrite(); trend == 1 && d) Publish(*d, *own);
      const int ticks = ++slot.ticks;
      if (onLine) onLine(trend, line);
      if (stopAll_.load() == 1)
        for (auto& f : stopRequest_) f = 1;
      if (maxTicks > 0 && ticks >= maxTicks) {
        how = SamplingEnd::Counted;
        break;
      }
      if (stopRequest_[static_cast<std::size_t>(trend)].load() == 1) break;
    }
    // The sleep is cut into slices so that a stop is seen within one.
    std::uint64_t now = env_.clock.TickCount();
    for (; now < next && !StopWanted(trend); now = env_.clock.TickCount())
      env_.clock.SleepMs(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(next - now, kStopSliceMs)));
    // A tick that overran its cycle by a whole cycle starts the count anew
    // rather than running the missed ticks back to back.
    due = now >= next + cycle * 1000u ? now : next;
    if (StopWanted(trend)) break;
  }
  end(how);
}

}  // namespace vrx::trend
