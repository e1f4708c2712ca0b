#pragma once
// The sampling engine: one thread per trend (1..3) reads the registers of
// up to eight pens once per cycle, writes the samples into the trend's
// shared buffer for the viewer and appends a line to the trend's log file.
//
// A thread keeps the pens, the rows and the buffer it started with: the
// shared buffers are its output, never read back.
//
// Locks: a thread holds "MUTEX_TREND" for a whole tick and, inside it,
// "COM_HANDLE" for the serial exchange; it holds nothing while it sleeps.
// Every user of both takes them in that order. Stopping is cooperative:
// the flags are read after each tick and between short slices of the
// sleep, so a stop never waits longer than one tick.
#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common/trend_buffer.h"
#include "loader/catalogue/para_def.h"
#include "loader/trend/trend_blocks.h"
#include "loader/trend/trend_definition.h"

namespace vrx::catalogue {
class Catalogue;
class StationStore;
class TextTable;
struct SpecialRegs;
struct ValueContext;
}  // namespace vrx::catalogue
namespace vrx::link {
class Link;
}
namespace vrx::platform {
class Clock;
class NamedLock;
}  // namespace vrx::platform

namespace vrx::trend {

inline constexpr int kSlots = 12;           // thread table slots; 1..3 are used
inline constexpr int kLogHeaderPens = 107;  // texts of the three header lines: 107, 108, 109
inline constexpr std::uint32_t kStopSliceMs = 100;

// ScaleSample: the engineering value of a raw word for the buffer. Type 0:
// signed, divided by 10^decimals; types 1, 7, 8 and 10: signed, divided by
// 10^(the channel's decimal point, or decimals where that register is
// unsupported); every other type: the word unsigned, unscaled.
double ScaleSample(const catalogue::ValueContext& values, int loop, std::uint16_t raw, int decimals,
                   int dataType);

// The log file of a trend: DATA/DataTrend<copy>_<trend>.csv.
std::string TrendLogName(int copyNumber, int trend);

// One tick written into a buffer: the next ring index, the sample of every
// defined and sampled pen (kNoSample where failed[k]) with the stamp, the
// counts held at kRingSlots; lastIndex moves also when no pen is sampled.
// An index or a count outside the ring, as another program may leave them,
// starts at slot 0 and count 0. Returns the index written.
int WriteSampleTick(TrendBuffer& buffer, const char* stamp, const double* samples,
                    const bool* failed);

// Prepares a buffer for a group: headers of the configured pens, the group
// name and headerReady once a pen was written; then an empty ring.
void PrepareBuffer(TrendBuffer& buffer, const TrendGroup& group, const catalogue::ParaDef* rows,
                   const catalogue::ValueContext& values, const catalogue::SpecialRegs& special);

// The three header lines of the log, each ended by CR LF.
std::string LogHeader(const TrendBuffer& buffer, const TrendGroup& group,
                      const catalogue::TextTable& texts);

struct SamplerSurroundings {
  link::Link& link;
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;
  const catalogue::TextTable& texts;
  platform::NamedLock& mutexTrend;  // "MUTEX_TREND", open
  TrendBlocks& blocks;
  platform::Clock& clock;
  std::string dataDir;     // DATA/ of the working folder
  std::string runtimeDir;  // where the sampling locks live; empty: none
};

// How a sampling thread ended.
enum class SamplingEnd { Stopped, StoppedByAll, PortFailed, SampledElsewhere, Counted };

class TrendSampler {
 public:
  explicit TrendSampler(SamplerSurroundings env);
  ~TrendSampler();
  TrendSampler(const TrendSampler&) = delete;
  TrendSampler& operator=(const TrendSampler&) = delete;

  // The definition set of trend 1..3 (0 counts as 1). A running thread
  // copied what it needs at its start; change a set only while its trend
  // does not sample.
  TrendDefinitionSet& Set(int trend);

  // StartSampling: starts the thread of the trend unless one runs. maxTicks
  // > 0 ends it after that many ticks. Returns 0 when started, 1 when one
  // runs already, -1 when the trend's buffer is missing.
  int StartSampling(int trend, int maxTicks = 0);
  // RequestStop: the trend's thread ends after its current tick. After
  // Esc (stopAll) every thread is stopped and waited for.
  void RequestStop(int trend);
  // Esc: every running thread ends after its current tick.
  void StopAll() { stopAll_ = 1; }
  // StopAllSampling (exit): closes the port under both locks, then ends
  // every thread and waits for it (at most one tick).
  void StopAllSampling();

  bool Running(int trend) const;
  int StopAllFlag() const { return stopAll_.load(); }
  // Ticks run by the trend's current or last thread.
  int Ticks(int trend) const;
  // Values read for pen 0..7 by the trend's current or last thread (reads
  // that failed do not count).
  int PenValues(int trend, int pen) const;
  std::string LogFilePath(int trend) const;
  int CopyNumberOfLogs() const { return CopyNumber(env_.blocks.Digit()); }

  // The local time of a tick (a test puts in its own).
  std::function<std::tm()> localTime;
  // Called from the sampling thread, under "MUTEX_TREND": each data line
  // as logged (without CR LF), and the end of a thread.
  std::function<void(int trend, const std::string& line)> onLine;
  std::function<void(int trend, SamplingEnd how)> onEnded;

 private:
  struct Slot {
    std::jthread thread;
    std::atomic<bool> running{false};
    std::atomic<int> ticks{0};
    std::array<std::atomic<int>, kPens> penValues{};
  };
  void Run(int trend, int maxTicks);
  bool StopWanted(int trend) const;
  void JoinAll();

  SamplerSurroundings env_;
  std::array<TrendDefinitionSet, kTrends + 1> sets_;
  std::array<Slot, kSlots> slots_;
  std::array<std::atomic<int>, kSlots + 1> stopRequest_{};
  std::atomic<int> stopAll_{0};
  std::mutex startMutex_;  // StartSampling and the joins, from the GUI thread
};

}  // namespace vrx::trend
