/*
 * Tests the trend sampler. ScaleSample turns a raw 16-bit register into a value by data type and
 * decimal point, and WriteSampleTick puts one tick of up to eight pen samples into the ring of a
 * shared TrendBuffer. The threads started through TrendSampler read pens over a fake line, log
 * each tick to a CSV file and mirror trend 1 into the default buffer. Each TrendFixture makes its
 * own runtime folder, fake line and shared blocks, so looped cases build a fixture inside the
 * loop. Tests wait for sampling by polling Running or Ticks, because a thread ends on its own
 * after its tick count or a stop.
 */
#include "loader/trend/trend_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "loader/catalogue/value_format.h"
#include "tests/loader/trend/trend_fixture.h"

namespace vrx::trend {
namespace {

using test::kDpReg;
using test::Row;
namespace type = catalogue::para_type;

// Splits text at CR LF pairs; a last piece without CR LF gets "<no CR LF>" appended, so a missing
// terminator fails the line comparisons instead of passing unseen.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST(ScaleSample, ByTypeAndDecimalPoint) {
  test::TrendFixture f;
  auto& store = f.ctx.store;
  store.stationExists[1] = 1;
  // Loop numbers run four per station, so loop 0 reads station 1's channel 1 register, loop 4
  // station 2's and loop 8 station 3's.
  store.StoreValue(1, kDpReg, 2);       // station 1, channel 1: two decimals
  store.MarkUnsupported(2, kDpReg, 1);  // station 2's firmware has no decimal point
  store.StoreValue(3, kDpReg, 65535);   // garbage in the register
  const catalogue::ValueContext v{store, f.ctx.catalogue.specialRegs};
  // The raw register holds two's complement; -10 is stored as 65526.
  const std::uint16_t minus10 = static_cast<std::uint16_t>(-10);
  struct Case {
    int loop, dataType, decimals;
    std::uint16_t raw;
    double want;
  } cases[] = {
      {0, type::Decimal, 1, minus10, -1.0},
      {0, type::Decimal, 0, minus10, -10.0},
      {0, type::Decimal, -3, 1234, 1234.0},            // no negative powers
      {0, type::RangeDecimal, 1, 1234, 12.34},         // the channel's decimal point, not the row's
      {4, type::RangeDecimal, 1, 1234, 123.4},         // unsupported: the row's decimals
      {8, type::RangeDecimal, 0, 1234, 1234.0 / 1e9},  // clamped to 9 decimals
      {0, type::SpanDecimal, 0, minus10, -0.1},
      {0, type::AlarmSetting, 0, 500, 5.0},
      {0, type::Unsigned, 3, minus10, 65526.0},
      {0, type::Hex, 3, 0x8000, 32768.0},
      // An input range (low -150.0 degC of an R thermocouple) is signed and
      // follows the channel's decimal point, as the sheet shows it.
      {0, type::ChannelDecimal, 1, static_cast<std::uint16_t>(-1500), -15.0},
      {4, type::ChannelDecimal, 1, static_cast<std::uint16_t>(-1500), -150.0},
  };
  // Decimal uses the row's decimals on a signed value, ignoring negative ones. RangeDecimal and
  // SpanDecimal take the channel's decimal point, 2 for station 1, so 1234 becomes 12.34. An
  // unsupported register falls back to the row's decimals, and 65535 is clamped to 9 places.
  // Unsigned and Hex ignore decimals.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ScaleSample(v, c.loop, c.raw, c.decimals, c.dataType), c.want)
        << "type " << c.dataType << " loop " << c.loop << " raw " << c.raw;
}

// The chart and the log of one tick show the same value of a pen.
TEST(TrendSampling, TheSampleIsTheValueTheLogShows) {
  // With the channel's decimal point 2 and the row's decimals 1, raw -1500 reads -150.0 by the row
  // and -15.00 by the channel, and 64036 unsigned.
  const std::uint16_t minus1500 = static_cast<std::uint16_t>(-1500);
  struct Case {
    int dataType;
    const char* logged;
    double sample;
  } cases[] = {
      {type::Decimal, "-150.0", -150.0},    {type::RangeDecimal, "-15.00", -15.0},
      {type::SpanDecimal, "-15.00", -15.0}, {type::ChannelDecimal, "-15.00", -15.0},
      {type::Unsigned, "64036", 64036.0},
  };
  for (const Case& c : cases) {
    test::TrendFixture f;
    f.slave.AddStation(1);
    f.slave.Set(1, 41024, minus1500);
    f.ctx.store.stationExists[1] = 1;
    f.ctx.store.StoreValue(1, kDpReg, 2);
    // Pen 1 of trend 1 reads register 41024 of station 1.
    f.SetPen(1, 0, 1, Row("RNGL", 41024, c.dataType, 1));
    std::vector<std::string> lines;
    f.Sampler().onLine = [&](int, const std::string& line) { lines.push_back(line); };
    f.RunTicks(1, 1);
    ASSERT_EQ(lines.size(), 1u) << "type " << c.dataType;
    // A log line is the time stamp followed by one field per pen, empty for pens that are not
    // defined.
    EXPECT_EQ(lines[0], std::string("2026/12/16 03:04:05,") + c.logged + ",,,,,,,,")
        << "type " << c.dataType;
    EXPECT_DOUBLE_EQ(f.feature->Blocks().TrendBufferOf(1)->pens[0].samples[0], c.sample)
        << "type " << c.dataType;
  }
}

TEST(TrendRing, WrapsAfter1100TicksAndHoldsTheCounts) {
  auto b = std::make_unique<TrendBuffer>();
  std::memset(static_cast<void*>(b.get()), 0, sizeof *b);
  // lastIndex -1 makes the first tick write slot 0.
  b->lastIndex = -1;
  b->pens[0].defined = b->pens[0].sampled = 1;
  b->pens[7].defined = b->pens[7].sampled = 1;
  b->pens[3].defined = 1;  // defined but not sampled: never written
  const double samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  bool failed[8] = {};
  // Each call returns the slot it wrote, here 0 through 1099.
  for (int t = 0; t < kRingSlots; ++t)
    ASSERT_EQ(WriteSampleTick(*b, "2026/12/16 03:04:05", samples, failed), t);
  EXPECT_EQ(b->lastIndex, 1099);
  // A pen's count caps at kRingSlots, 1100.
  EXPECT_EQ(b->sampleCounts[0], 1100);
  EXPECT_EQ(b->sampleCounts[7], 1100) << "pen 8 counts in its own entry";
  EXPECT_EQ(b->sampleCounts[3], 0);
  failed[0] = true;
  // The 1101st tick wraps to slot 0 and overwrites its time stamp; the counts are already at the
  // cap and stay there.
  EXPECT_EQ(WriteSampleTick(*b, "2026/12/16 03:04:06", samples, failed), 0) << "the 1101st";
  EXPECT_EQ(b->sampleCounts[0], 1100);
  EXPECT_EQ(b->sampleCounts[7], 1100);
  // A failed read stores kNoSample in the pen's slot instead of the sample.
  EXPECT_EQ(b->pens[0].samples[0], kNoSample) << "a failed read";
  EXPECT_EQ(b->pens[7].samples[0], 8.0);
  EXPECT_STREQ(b->timeStamps[0], "2026/12/16 03:04:06");
  // A pen that is defined but not sampled keeps the zero from the memset.
  EXPECT_EQ(b->pens[3].samples[5], 0.0);
}

TEST(TrendRing, AnIndexOrCountFromAnotherProgramIsChecked) {
  constexpr int kMax = std::numeric_limits<std::int32_t>::max();
  constexpr int kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t lastIndex, count;
    int wantIndex, wantCount;
  } cases[] = {
      {3, 0, 4, 1},       {1099, 1100, 0, 1100}, {kMax, kMax, 0, 1100},
      {kMin, kMin, 0, 1}, {-7, -7, 0, 1},        {5000, 5000, 0, 1100},
  };
  const double samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const bool failed[8] = {};
  for (const Case& c : cases) {
    auto b = std::make_unique<TrendBuffer>();
    b->pens[0].defined = b->pens[0].sampled = 1;
    b->lastIndex = c.lastIndex;
    b->sampleCounts[0] = c.count;
    EXPECT_EQ(WriteSampleTick(*b, "2026/12/16 03:04:05", samples, failed), c.wantIndex)
        << "lastIndex " << c.lastIndex;
    EXPECT_EQ(b->lastIndex, c.wantIndex) << "lastIndex " << c.lastIndex;
    EXPECT_EQ(b->sampleCounts[0], c.wantCount) << "count " << c.count;
  }
}

TEST(TrendRing, AGroupWithoutPensMovesTheIndexOnly) {
  auto b = std::make_unique<TrendBuffer>();
  std::memset(static_cast<void*>(b.get()), 0, sizeof *b);
  b->lastIndex = 1099;
  const double samples[8] = {};
  const bool failed[8] = {};
  // The index still moves from 1099 to 0 when no pen is defined.
  EXPECT_EQ(WriteSampleTick(*b, "2026/12/16 03:04:05", samples, failed), 0);
  EXPECT_EQ(b->lastIndex, 0);
  EXPECT_STREQ(b->timeStamps[0], "") << "no pen, no stamp";
}

TEST(TrendSampling, LogsThreeHeaderLinesAndOneLinePerTick) {
  test::TrendFixture f;
  f.slave.AddStation(1);
  f.slave.Set(1, 31001, 1234);                            // PV
  f.slave.Set(1, 31003, static_cast<std::uint16_t>(-5));  // MV, one decimal
  f.ctx.store.stationExists[1] = 1;
  f.ctx.store.StoreValue(1, kDpReg, 1);
  f.ctx.store.StoreValue(1, test::kUnitReg, 1);
  f.SetPen(1, 0, 1, Row("PV", 31001, type::RangeDecimal, 0));
  f.SetPen(1, 2, 1, Row("MV", 31003, type::Decimal, 1, "%"));
  // Only station 1 was added to the fake line, so pen 6's reads go unanswered.
  f.SetPen(1, 5, 2, Row("PV", 31001, type::RangeDecimal, 0));  // station 2 does not answer
  std::vector<std::string> printed;
  f.Sampler().onLine = [&](int trend, const std::string& line) {
    EXPECT_EQ(trend, 1);
    printed.push_back(line);
  };
  f.RunTicks(1, 3);

  // The log is named for copy 1 and trend 1.
  const auto lines = Lines(vrx::test::ReadFileBytes(f.tmp / "DATA/DataTrend1_1.csv"));
  // Three header lines, then one line per tick.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "St-(Ch),1-(1),,1-(1),,,2-(1),,,");
  EXPECT_EQ(lines[1], "Item,PV,,MV,,,PV,,,");
  // Station 1's unit register holds 1, giving "degF"; station 2 has no stored unit and gets the
  // first unit text, "degC".
  EXPECT_EQ(lines[2], "Unit,degF,,%,,,degC,,,") << "station 2's unit register is unknown";
  for (int i = 3; i < 6; ++i) {
    // PV raw 1234 with the channel's decimal point 1 gives 123.4; MV raw -5 with one decimal gives
    // -0.5; pen 6 logs an empty field.
    EXPECT_EQ(lines[i], "2026/12/16 03:04:05,123.4,,-0.5,,,,,,");
    // Every tick line keeps nine commas, so a failed pen still has its field.
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 9);
  }
  EXPECT_EQ(printed.size(), 3u);

  const TrendBuffer& b = *f.feature->Blocks().TrendBufferOf(1);
  EXPECT_EQ(b.headerReady, 1);
  EXPECT_STREQ(b.groupName, "Oven 1");
  EXPECT_EQ(b.lastIndex, 2);
  EXPECT_DOUBLE_EQ(b.pens[0].samples[2], 123.4);
  EXPECT_DOUBLE_EQ(b.pens[2].samples[0], -0.5);
  // A failed read still counts toward the pen's sample count, which reaches 3.
  EXPECT_EQ(b.pens[5].samples[1], kNoSample) << "the silent station's pen";
  EXPECT_EQ(b.pens[1].defined, 0);
  EXPECT_EQ(b.pens[1].samples[0], kNoSample);
  // A RangeDecimal pen records the channel's decimal point, not the row's 0.
  EXPECT_EQ(b.pens[0].decimals, 1);
  EXPECT_STREQ(b.pens[2].unitText, "%");
  EXPECT_EQ(b.sampleCounts[5], 3);
  EXPECT_EQ(b.sampleCounts[1], 0);
  EXPECT_STREQ(b.timeStamps[2], "2026/12/16 03:04:05");
  EXPECT_EQ(std::memcmp(f.feature->Blocks().DefaultBuffer()->pens, b.pens, sizeof b.pens), 0)
      << "trend 1 is mirrored into the default buffer";
  // The port is opened and closed once per tick.
  EXPECT_EQ(f.line->Opens(), f.line->Closes()) << "the port is closed after every tick";
  EXPECT_EQ(f.line->Opens(), 3);
}

// What another program may do to the shared blocks while a trend samples:
// a loader that starts clears them, anything else may scribble on them.
TEST(TrendSampling, KeepsThePensItStartedWithWhateverTheBlockHolds) {
  struct Case {
    const char* what;
    int fill;  // the byte every shared buffer is filled with after tick 1
  } cases[] = {{"cleared", 0}, {"scribbled on", 0x7F}, {"all ones", 0xFF}};
  for (const Case& c : cases) {
    test::TrendFixture f;
    f.slave.AddStation(1);
    f.slave.Set(1, 31001, 1234);
    f.slave.Set(1, 31003, static_cast<std::uint16_t>(-5));
    f.SetPen(1, 0, 1, Row("PV", 31001, type::Decimal, 0));
    f.SetPen(1, 2, 1, Row("MV", 31003, type::Decimal, 1, "%"));
    std::vector<std::string> printed;
    TrendBlocks& blocks = f.feature->Blocks();
    f.Sampler().onLine = [&](int, const std::string& line) {
      printed.push_back(line);
      // Only after the first tick are the three shared buffers overwritten and the viewer flag
      // set.
      if (printed.size() != 1) return;
      for (TrendBuffer* b : {blocks.TrendBufferOf(1), blocks.DefaultBuffer(), blocks.Scratch()})
        std::memset(static_cast<void*>(b), c.fill, sizeof *b);
      blocks.TrendBufferOf(1)->viewerOpen = 1;  // a viewer opened meanwhile
    };
    f.RunTicks(1, 3);
    ASSERT_EQ(printed.size(), 3u) << c.what;
    for (const std::string& line : printed)
      EXPECT_EQ(line, "2026/12/16 03:04:05,1234,,-0.5,,,,,,") << c.what;
    const TrendBuffer& b = *blocks.TrendBufferOf(1);
    // After three ticks the index and counts are as if the buffers had never been overwritten.
    EXPECT_EQ(b.lastIndex, 2) << c.what;
    EXPECT_EQ(b.sampleCounts[0], 3) << c.what;
    EXPECT_EQ(b.pens[0].defined, 1) << c.what;
    EXPECT_EQ(b.pens[1].defined, 0) << c.what;
    EXPECT_STREQ(b.pens[2].unitText, "%") << c.what;
    EXPECT_DOUBLE_EQ(b.pens[2].samples[1], -0.5) << c.what;
    EXPECT_STREQ(b.groupName, "Oven 1") << c.what;
    EXPECT_EQ(b.viewerOpen, 1) << c.what << ": the viewer's flag is not the sampler's";
    EXPECT_EQ(std::memcmp(blocks.DefaultBuffer()->pens, b.pens, sizeof b.pens), 0) << c.what;
  }
}

// A viewer started without arguments follows one trend: the first copy's
// trend 1. A further copy's trend 1 leaves the default buffer as it is.
TEST(TrendSampling, OnlyTheFirstCopyMirrorsTrend1IntoTheDefaultBuffer) {
  struct Case {
    const char* instance;
    bool mirrors;
  } cases[] = {{"VRX loader", true}, {"VRX loader1", false}, {"VRX loader3", false}};
  for (const Case& c : cases) {
    test::TrendFixture f(c.instance);
    f.slave.AddStation(1);
    f.slave.Set(1, 31001, 1234);
    f.SetPen(1, 0, 1, Row("PV", 31001, type::Decimal, 0));
    TrendBuffer& d = *f.feature->Blocks().DefaultBuffer();
    // These fields play a default buffer written by another copy of the program, so a copy that
    // must not mirror leaves them as set.
    std::strcpy(d.groupName, "First copy");  // what the first copy wrote
    d.headerReady = 1;
    d.lastIndex = 41;
    f.RunTicks(1, 2);
    const TrendBuffer& b = *f.feature->Blocks().TrendBufferOf(1);
    ASSERT_EQ(b.lastIndex, 1) << c.instance;
    // Only an instance name without a trailing digit mirrors trend 1 into the default buffer.
    if (c.mirrors) {
      EXPECT_STREQ(d.groupName, "Oven 1");
      EXPECT_EQ(d.lastIndex, 1);
      EXPECT_EQ(std::memcmp(d.pens, b.pens, sizeof b.pens), 0);
    } else {
      EXPECT_STREQ(d.groupName, "First copy") << c.instance;
      EXPECT_EQ(d.lastIndex, 41) << c.instance;
      EXPECT_EQ(d.pens[0].defined, 0) << c.instance;
    }
  }
}

TEST(TrendSampling, StartsAfreshWhateverTheBlockHeldBefore) {
  test::TrendFixture f;
  f.slave.AddStation(1);
  f.SetPen(1, 0, 1, Row("PV", 31001, type::Decimal, 0));
  TrendBuffer& b = *f.feature->Blocks().TrendBufferOf(1);
  std::memset(static_cast<void*>(&b), 0x7F, sizeof b);
  // Starting sampling with the viewer flag clear.
  b.viewerOpen = 0;
  f.RunTicks(1, 1);
  // The start resets the index, counts, undefined pens and time stamps whatever the buffer held.
  EXPECT_EQ(b.lastIndex, 0);
  EXPECT_EQ(b.sampleCounts[0], 1);
  EXPECT_EQ(b.sampleCounts[1], 0);
  EXPECT_EQ(b.pens[1].defined, 0);
  EXPECT_EQ(b.pens[1].samples[0], kNoSample);
  EXPECT_STREQ(b.timeStamps[1], "");
}

TEST(TrendSampling, AGroupWithAllPensUnusedLogsEmptyFields) {
  test::TrendFixture f;
  f.UnusePens(1);
  f.Sampler().Set(1).groups[0].cycleSeconds = 1;
  f.RunTicks(1, 2);
  const auto lines = Lines(vrx::test::ReadFileBytes(f.tmp / "DATA/DataTrend1_1.csv"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "St-(Ch),,,,,,,,,");
  // With every pen unused the log still gets header and tick lines made only of empty fields.
  EXPECT_EQ(lines[4], "2026/12/16 03:04:05,,,,,,,,,");
  const TrendBuffer& b = *f.feature->Blocks().TrendBufferOf(1);
  EXPECT_EQ(b.lastIndex, 1);
  // headerReady stays 0 and no request reaches the fake line.
  EXPECT_EQ(b.headerReady, 0) << "no pen, no header";
  EXPECT_STREQ(b.timeStamps[1], "");
  EXPECT_TRUE(f.slave.Requests().empty());
}

TEST(TrendSampling, TwoTrendsNeverInterleaveTheirTicks) {
  test::TrendFixture f;
  f.slave.AddStation(1);
  f.slave.AddStation(3);
  for (int k = 0; k < 3; ++k) {
    f.SetPen(1, k, 1, Row("PV", 31001, type::Decimal, 0));
    f.SetPen(2, k, 3, Row("PV", 31001, type::Decimal, 0));
  }
  ASSERT_EQ(f.Sampler().StartSampling(1, 40), 0);
  ASSERT_EQ(f.Sampler().StartSampling(2, 40), 0);
  while (f.Sampler().Running(1) || f.Sampler().Running(2)) std::this_thread::yield();
  const auto requests = f.slave.Requests();
  // Two trends with three pens each over 40 ticks make 240 reads.
  ASSERT_EQ(requests.size(), 240u);
  // Each tick is three reads of one station in a row.
  for (std::size_t i = 0; i < requests.size(); i += 3) {
    // Each group of three reads must go to one station, showing that a tick of one trend is never
    // split by the other.
    EXPECT_EQ(requests[i + 1].address, requests[i].address) << "request " << i;
    EXPECT_EQ(requests[i + 2].address, requests[i].address) << "request " << i;
  }
  EXPECT_TRUE(std::filesystem::exists(f.tmp / "DATA/DataTrend1_1.csv"));
  EXPECT_TRUE(std::filesystem::exists(f.tmp / "DATA/DataTrend1_2.csv"));
}

TEST(TrendSampling, EscapeStopsEveryTrendAfterItsTick) {
  test::TrendFixture f;
  f.slave.AddStation(1);
  f.SetPen(1, 0, 1, Row("PV", 31001, type::Decimal, 0));
  f.SetPen(3, 0, 1, Row("PV", 31001, type::Decimal, 0));
  std::vector<std::pair<int, SamplingEnd>> ended;
  std::mutex m;
  f.Sampler().onEnded = [&](int trend, SamplingEnd how) {
    std::lock_guard lock(m);
    ended.emplace_back(trend, how);
  };
  ASSERT_EQ(f.Sampler().StartSampling(1), 0);
  ASSERT_EQ(f.Sampler().StartSampling(3), 0);
  // A second start of a trend that is already running returns 1.
  EXPECT_EQ(f.Sampler().StartSampling(1), 1) << "one thread per trend";
  while (f.Sampler().Ticks(1) < 2 || f.Sampler().Ticks(3) < 2) std::this_thread::yield();
  // StopAll ends every running trend after its current tick, and each reports StoppedByAll.
  f.Sampler().StopAll();
  while (f.Sampler().Running(1) || f.Sampler().Running(3)) std::this_thread::yield();
  std::sort(ended.begin(), ended.end());
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0], std::make_pair(1, SamplingEnd::StoppedByAll));
  EXPECT_EQ(ended[1], std::make_pair(3, SamplingEnd::StoppedByAll));
  // A Stop pressed after Esc waits for the threads, which have ended.
  f.Sampler().RequestStop(1);
  // A start after the stop samples again, here for one tick.
  EXPECT_EQ(f.Sampler().StartSampling(1, 1), 0) << "a new start after Esc samples again";
  while (f.Sampler().Running(1)) std::this_thread::yield();
  EXPECT_EQ(f.Sampler().Ticks(1), 1);
}

TEST(TrendSampling, ExitStopsTheThreadsAndClosesThePort) {
  test::TrendFixture f;
  f.slave.AddStation(1);
  f.SetPen(2, 0, 1, Row("PV", 31001, type::Decimal, 0));
  f.Sampler().Set(2).groups[0].cycleSeconds = 60;
  ASSERT_EQ(f.Sampler().StartSampling(2), 0);
  while (f.Sampler().Ticks(2) < 1) std::this_thread::yield();
  // The exit holds the port open as a transfer would have left it.
  {
    // The guard keeps the port open within this block, as a transfer would leave it.
    link::ComHandleGuard hold(f.ctx.link);
    ASSERT_EQ(link::OpenLinkPort(f.ctx.link), 0);
  }
  // Stopping all sampling must end the thread and close the port.
  f.feature->StopAllSampling();
  EXPECT_FALSE(f.Sampler().Running(2));
  EXPECT_FALSE(f.ctx.link.portHandle);
  EXPECT_EQ(f.Sampler().StopAllFlag(), 1);
}

TEST(TrendSampling, APortThatCannotOpenEndsTheThreadWithText100) {
  test::TrendFixture f;
  // Makes every open of the fake port fail, so sampling ends before its first tick.
  f.line->FailOpen(EBUSY, "/dev/ttyFAKE0 is in use");
  f.SetPen(1, 0, 1, Row("PV", 31001, type::Decimal, 0));
  SamplingEnd how = SamplingEnd::Stopped;
  f.Sampler().onEnded = [&](int, SamplingEnd h) { how = h; };
  ASSERT_EQ(f.Sampler().StartSampling(1), 0);
  while (f.Sampler().Running(1)) std::this_thread::yield();
  EXPECT_EQ(how, SamplingEnd::PortFailed);
  ASSERT_FALSE(f.user.Messages().empty());
  // The message begins with text 100 of the table.
  EXPECT_EQ(f.user.Messages()[0].text.rfind("Cannot open the COM port.", 0), 0u);
  EXPECT_EQ(f.Sampler().Ticks(1), 0);
}

TEST(TrendSampling, ATrendSampledByAnotherProgramIsRefused) {
  test::TrendFixture f;
  f.SetPen(2, 0, 1, Row("PV", 31001, type::Decimal, 0));
  platform::NamedLock other;  // as vrxctl holds it for trend 2
  // Another holder of trend 2's sampling lock, under the name for the copy without a digit.
  ASSERT_EQ(other.Open(f.ctx.paths.runtimeDir, SamplingLockName("", 2)), 0);
  SamplingEnd how = SamplingEnd::Stopped;
  f.Sampler().onEnded = [&](int, SamplingEnd h) { how = h; };
  std::thread holder([&] {
    other.Lock();
    // The start itself succeeds; only the thread finds the lock held and ends.
    ASSERT_EQ(f.Sampler().StartSampling(2), 0);
    while (f.Sampler().Running(2)) std::this_thread::yield();
    other.Unlock();
  });
  holder.join();
  EXPECT_EQ(how, SamplingEnd::SampledElsewhere);
  // A refused trend creates no log.
  EXPECT_FALSE(std::filesystem::exists(f.tmp / "DATA/DataTrend1_2.csv"));
}

TEST(TrendSampling, ALogHeldByAnotherProgramLosesLinesNotSamples) {
  test::TrendFixture f;
  f.slave.AddStation(1);
  f.SetPen(1, 0, 1, Row("PV", 31001, type::Decimal, 0));
  // A folder where the log should be: the file cannot be opened.
  std::filesystem::create_directory(f.tmp / "DATA/DataTrend1_1.csv");
  std::filesystem::create_directory(f.tmp / "DATA/DataTrend1_1.csv/x");
  f.RunTicks(1, 2);
  EXPECT_EQ(f.feature->Blocks().TrendBufferOf(1)->lastIndex, 1);
  // Samples still reach the buffer; 31001.0 is what the fake station answers for the register
  // 31001, which the test never set.
  EXPECT_DOUBLE_EQ(f.feature->Blocks().TrendBufferOf(1)->pens[0].samples[1], 31001.0);
}

TEST(TrendLogName, CopyDigitAndTrend) {
  // Copy number 1 belongs to an empty digit; digit "1" gives copy 2.
  EXPECT_EQ(TrendLogName(CopyNumber(""), 2), "DataTrend1_2.csv");
  EXPECT_EQ(TrendLogName(CopyNumber(InstanceDigit("VRX loader1")), 3), "DataTrend2_3.csv");
  EXPECT_EQ(InstanceDigit("VRX loader"), "");
  // An instance name ending in 4 gets no digit, like one with none.
  EXPECT_EQ(InstanceDigit("VRX loader4"), "");
}

}  // namespace
}  // namespace vrx::trend

namespace vrx::trend {
namespace {

TEST(TrendSampling, TicksKeepToTheCycle) {
  test::TrendFixture f;
  f.slave.AddStation(1);
  f.SetPen(1, 0, 1, Row("PV", 31001, type::Decimal, 0));
  f.SetPen(1, 1, 1, Row("MV", 31003, type::Decimal, 0));
  f.Sampler().Set(1).groups[0].cycleSeconds = 2;
  std::vector<std::uint64_t> at;
  // Records the fake clock, in milliseconds, at each logged line.
  f.Sampler().onLine = [&](int, const std::string&) { at.push_back(f.clock.TickCount()); };
  f.RunTicks(1, 4);
  ASSERT_EQ(at.size(), 4u);
  for (std::size_t i = 1; i < at.size(); ++i)
    EXPECT_EQ(at[i] - at[i - 1], 2000u) << "the exchange's time is part of the cycle";
  EXPECT_GE(at[0], 20u) << "two pens, 10 ms before each read";
}

}  // namespace
}  // namespace vrx::trend
