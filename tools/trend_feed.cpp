// vrx-trend-feed: a development tool that fills a shared trend buffer with
// moving values of its own, so that vrx-trend can be tried and shown before
// (or without) the loader's sampling. It writes the block the way the
// loader does: a whole tick prepared in a private copy, then copied over.
//   vrx-trend-feed [--name BLOCK | --copy D --trend N] [--pens N] [--history N]
//                  [--ticks N] [--interval MS] [--japanese] [--group TEXT]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "common/codepage.h"
#include "common/trend_buffer.h"
#include "platform/runtime_dir.h"
#include "platform/shared_block.h"

namespace {

using vrx::trend::TrendBuffer;

struct PenSpec {
  const char* item;
  const char* itemJa;
  const char* unit;
  const char* unitJa;
  double min, max;
  int decimals;
};

// Scales and names of a plausible process: temperatures, output, flow, and
// one pen with a range large enough for the thousands labels.
const PenSpec kPens[8] = {
    {"PV Loop 1", "測定値 ループ1", "degC", "℃", 0, 400, 1},
    {"SV Loop 1", "設定値 ループ1", "degC", "℃", 0, 400, 1},
    {"MV Loop 1", "操作量 ループ1", "%", "%", 0, 100, 1},
    {"PV Loop 2", "測定値 ループ2", "degC", "℃", -50, 150, 2},
    {"Flow total", "積算流量", "L", "L", 0, 200000, 0},
    {"Heater current", "ヒータ電流", "A", "A", 0, 50, 2},
    {"Pressure", "圧力", "kPa", "kPa", 0, 1000, 0},
    {"PV Loop 3", "測定値 ループ3", "degC", "℃", 0, 400, 1},
};

void PutText(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Pen k's value at tick t: slow waves; pen 3 runs out of its scale now and
// then, pen 2 has a failed read every 97 ticks.
double ValueAt(int k, long t) {
  const PenSpec& s = kPens[k];
  const double span = s.max - s.min;
  if (k == 1 && t % 97 == 50) return vrx::trend::kNoSample;
  double phase = t / (20.0 + 7.0 * k);
  double v = 0.5 + 0.35 * std::sin(phase) + 0.1 * std::sin(phase * 3.1 + k);
  if (k == 2) v = 0.5 + 0.7 * std::sin(phase);
  if (k == 4) v = std::fmod(t * 0.004, 1.0);
  return s.min + v * span;
}

std::string StampNow(long offsetSeconds) {
  std::time_t now = std::time(nullptr) + offsetSeconds;
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

int Usage() {
  std::fputs(
      "Usage: vrx-trend-feed [--name BLOCK | --copy D --trend N] [--pens N] [--history N]\n"
      "                      [--ticks N] [--interval MS] [--japanese] [--group TEXT]\n"
      "Development tool: fills a shared trend buffer with moving values of its own.\n"
      "  --name BLOCK   block name (default LDTrendBuffer)\n"
      "  --copy D       loader copy digit (0 = first copy) with --trend N: VRXLD<D>_LDTrBuf<N>\n"
      "  --pens N       pens in use, 1..8 (default 4)\n"
      "  --history N    samples written at once before the ticks (default 0)\n"
      "  --ticks N      ticks to write, then exit (default 0: until killed)\n"
      "  --interval MS  time between ticks (default 1000)\n"
      "  --japanese     names and units in Japanese (CP932), as language 0 writes them\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = vrx::trend::kDefaultBufferName;
  std::string copy;
  int trendNo = 0;
  int pens = 4;
  long history = 0;
  long ticks = 0;
  int interval = 1000;
  bool japanese = false;
  std::string group;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--japanese") {
      japanese = true;
    } else if ((a == "--name" || a == "--copy" || a == "--trend" || a == "--pens" ||
                a == "--history" || a == "--ticks" || a == "--interval" || a == "--group") &&
               (v = next())) {
      if (a == "--name") name = v;
      if (a == "--copy") copy = v;
      if (a == "--trend") trendNo = std::atoi(v);
      if (a == "--pens") pens = std::atoi(v);
      if (a == "--history") history = std::atol(v);
      if (a == "--ticks") ticks = std::atol(v);
      if (a == "--interval") interval = std::atoi(v);
      if (a == "--group") group = v;
    } else {
      return Usage();
    }
  }
  if (pens < 1 || pens > 8 || interval < 1) return Usage();
  if (trendNo >= 1 && trendNo <= 3)
    name = vrx::trend::TrendBufferName(copy == "0" ? "" : copy, std::to_string(trendNo));
  if (group.empty()) group = japanese ? "乾燥炉 温度" : "Dryer temperatures";

  const vrx::platform::RuntimeDirResult rt = vrx::platform::EnsureRuntimeDir();
  if (rt.error) {
    std::fprintf(stderr, "vrx-trend-feed: %s\n", rt.message.c_str());
    return 1;
  }
  vrx::platform::SharedBlock block;
  if (int e = block.Create(rt.path, name, vrx::trend::kTrendBufferSize)) {
    std::fprintf(stderr, "vrx-trend-feed: cannot open block %s: %s\n", name.c_str(),
                 std::strerror(e));
    return 1;
  }
  auto* shared = static_cast<TrendBuffer*>(block.Data());
  const std::string cp = japanese ? "CP932" : "CP1252";

  // Prepared like the start of sampling: headers, empty rings, no sample.
  auto work = std::make_unique<TrendBuffer>();
  std::memcpy(work.get(), shared, sizeof(TrendBuffer));
  PutText(work->groupName, sizeof work->groupName, vrx::FromUtf8(group, cp));
  for (int k = 0; k < 8; ++k) {
    auto& p = work->pens[k];
    const PenSpec& s = kPens[k];
    p.defined = p.sampled = k < pens;
    p.station = k / 4;
    p.channel = k % 4;
    p.decimals = s.decimals;
    p.scaleMax = s.max;
    p.scaleMin = s.min;
    PutText(p.itemName, sizeof p.itemName, vrx::FromUtf8(japanese ? s.itemJa : s.item, cp));
    PutText(p.unitText, sizeof p.unitText, vrx::FromUtf8(japanese ? s.unitJa : s.unit, cp));
    for (double& d : p.samples) d = vrx::trend::kNoSample;
    work->sampleCounts[k] = 0;
  }
  std::memset(work->timeStamps, 0, sizeof work->timeStamps);
  work->lastIndex = -1;
  work->headerReady = 1;
  std::memcpy(shared, work.get(), sizeof(TrendBuffer));

  long t = 0;
  auto tick = [&](long stampOffset) {
    const int next = work->lastIndex + 1 >= vrx::trend::kRingSlots ? 0 : work->lastIndex + 1;
    for (int k = 0; k < 8; ++k) {
      if (!work->pens[k].defined || !work->pens[k].sampled) continue;
      work->pens[k].samples[next] = ValueAt(k, t);
      if (work->sampleCounts[k] < vrx::trend::kRingSlots) ++work->sampleCounts[k];
    }
    PutText(work->timeStamps[next], vrx::trend::kStampSize, StampNow(stampOffset));
    work->lastIndex = next;
    ++t;
  };
  for (long h = history; h > 0; --h) tick(-h);
  work->viewerOpen = shared->viewerOpen;  // the viewer's word stays the viewer's
  std::memcpy(shared, work.get(), sizeof(TrendBuffer));
  std::printf("%s: %d pens, %ld samples\n", name.c_str(), pens, history);
  std::fflush(stdout);
  for (long n = 0; ticks == 0 || n < ticks; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    tick(0);
    work->viewerOpen = shared->viewerOpen;
    std::memcpy(shared, work.get(), sizeof(TrendBuffer));
  }
  return 0;
}
