/*
 * Follows a written action trigger through to its end and then has the station re-read.
 * CheckActionTrigger or StartReread builds a CommandPoll and hands it to the show receiver, or
 * opens it directly when there is none. Open starts a poll thread that reads the trigger register
 * until it reads 0. Tick then starts the station's re-read, and moves to Closed once the engine
 * reports that re-read finished. Poll threads live in a mutex-guarded slot per loop and kind, each
 * with shared done and stop flags that both the thread and the dialog read.
 */
#include "loader/editing/command_poll.h"

#include <cstdio>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_table.h"
#include "loader/link/link.h"
#include "loader/transfer/transfer_engine.h"

namespace vrx::editing {

namespace {
inline constexpr int kCommandCaption = 123;  // "Executing command"
inline constexpr int kRereadCaption = 119;   // "Communicating with the modules..."
}  // namespace

CommandPoll::CommandPoll(CommandPolls& owner, int captionText, int station, int loop, int kind,
                         PollPhase phase)
    : owner_(owner),
      captionText_(captionText),
      station_(station),
      loop_(loop),
      kind_(kind),
      phase_(phase) {}

std::string CommandPoll::MessageLine(const catalogue::TextTable& texts) const {
  // A reread dialog, or a command that is already re-reading, shows text #119 alone.
  if (phase_ != PollPhase::Polling || captionText_ != kCommandCaption)
    return texts.GetText(kRereadCaption);
  char tail[32];
  // The channel is loop % 4 + 1, so station 3 on loop 9 gives "(3-ch2)".
  std::snprintf(tail, sizeof tail, "(%d-ch%d)", station_, loop_ % 4 + 1);
  return texts.GetText(kCommandCaption) + tail;
}

void CommandPoll::Open() {
  if (phase_ == PollPhase::Polling) {
    // Looks up the trigger register that CheckActionTrigger stored, keyed by channel loop % 4.
    const PollRecord r = owner_.Record(station_, loop_ % 4, kind_);
    owner_.StartPollThread(loop_, kind_, r.station, r.reg);
  } else if (phase_ == PollPhase::Rereading) {
    owner_.engine_.StartStationReread(station_);
  }
}

PollPhase CommandPoll::Tick() {
  if (phase_ == PollPhase::Polling) {
    std::shared_ptr<std::atomic<int>> stop;
    bool running = false;
    {
      std::lock_guard lock(owner_.threadsMutex_);
      const auto& t = owner_.threads_[loop_][kind_];
      stop = t.stop;
      // A slot with no done flag counts as not running.
      running = t.done && !t.done->load();
    }
    // A poll stopped through its stop flag leaves the phase at Polling and starts no re-read; only
    // a poll that ended by itself moves on.
    if (!running && !(stop && stop->load() != 0)) {
      phase_ = PollPhase::Rereading;
      // One re-read per station: when one runs already, this dialog waits
      // for that one.
      owner_.engine_.StartStationReread(station_);
    }
  } else if (phase_ == PollPhase::Rereading) {
    if (!owner_.engine_.StationRereadRunning(station_)) phase_ = PollPhase::Closed;
  }
  return phase_;
}

void CommandPoll::Cancel() {
  owner_.link_.words.cancelRequest = 1;
  // Only command dialogs own a poll thread; a re-read dialog only raises the link's cancel word.
  if (captionText_ == kCommandCaption) owner_.StopPollThread(loop_, kind_);
  phase_ = PollPhase::Closed;
}

CommandPolls::CommandPolls(link::Link& link, transfer::TransferEngine& engine,
                           const catalogue::SpecialRegs& special)
    : link_(link), engine_(engine), special_(special) {}

CommandPolls::~CommandPolls() {
  for (auto& loop : threads_)
    for (auto& t : loop)
      if (t.stop) *t.stop = 1;
  // The jthreads join as the array goes; each ends at its next check of the
  // stop flag, at most one link transaction later.
}

int CommandPolls::CheckActionTrigger(int station, int loopOrChannel, int reg, std::uint16_t value) {
  if (link_.onlineFlag.load() != 1 || value == 0) return -1;
  // Stations outside 1..32 would fall outside records_ and the 128 loops.
  if (station < 1 || station > 32 || loopOrChannel < 0 || reg == 0) return -1;
  const int channel = loopOrChannel % 4;
  int kind = -1;
  // The first kind whose trigger matches wins, and the loop condition stops the scan there.
  for (int n = 0; n < kCommandKinds && kind < 0; ++n)
    if (special_.ActionTrigger(n + 1, channel) == reg) kind = n;
  if (kind < 0) return -1;
  records_[station][channel][kind] = PollRecord{station, channel, reg};
  // The loop comes from station and channel, not from loopOrChannel: station 5, channel 2 gives
  // loop 18.
  const int loop = (station - 1) * 4 + channel;
  Publish(std::shared_ptr<CommandPoll>(
      new CommandPoll(*this, kCommandCaption, station, loop, kind, PollPhase::Polling)));
  return kind;
}

std::shared_ptr<CommandPoll> CommandPolls::StartReread(int station, int loop) {
  std::shared_ptr<CommandPoll> poll(
      new CommandPoll(*this, kRereadCaption, station, loop, 0, PollPhase::Rereading));
  Publish(poll);
  return poll;
}

void CommandPolls::Publish(const std::shared_ptr<CommandPoll>& poll) {
  if (show)
    show(poll);
  else
    poll->Open();
}

PollRecord CommandPolls::Record(int station, int channel, int kind) const {
  // Out-of-range keys give an all-zero record instead of indexing past records_.
  if (station < 1 || station > 32 || channel < 0 || channel > 3 || kind < 0 ||
      kind >= kCommandKinds)
    return {};
  return records_[station][channel][kind];
}

bool CommandPolls::PollRunning(int loop, int kind) const {
  if (loop < 0 || loop >= 128 || kind < 0 || kind >= kCommandKinds) return false;
  std::lock_guard lock(threadsMutex_);
  const auto& t = threads_[loop][kind];
  return t.done && !t.done->load();
}

bool CommandPolls::RereadRunning(int station) const {
  return engine_.StationRereadRunning(station);
}

void CommandPolls::StopPollThread(int loop, int kind) {
  std::lock_guard lock(threadsMutex_);
  auto& t = threads_[loop][kind];
  if (t.stop) *t.stop = 1;
}

void CommandPolls::StartPollThread(int loop, int kind, int station, int reg) {
  std::jthread previous;
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto stop = std::make_shared<std::atomic<int>>(0);
  {
    std::lock_guard lock(threadsMutex_);
    auto& t = threads_[loop][kind];
    // A new command on the same trigger replaces the old poll.
    if (t.stop) *t.stop = 1;
    // The old thread is moved out so that the join below waits outside the mutex, letting
    // PollRunning and Tick go on meanwhile.
    previous = std::move(t.thread);
    // New flags go in before the thread exists, so Tick already sees a poll that is not done.
    t.done = done;
    t.stop = stop;
  }
  if (previous.joinable()) previous.join();
  std::jthread thread([this, station, reg, done, stop] {
    platform::Clock& clock = link_.Clock();
    // The first read comes 50 ms after start; later reads come 300 ms apart while the value stays
    // non-zero.
    clock.SleepMs(kPollFirstWaitMs);
    while (stop->load() == 0 && link_.onlineFlag.load() == 1) {
      std::uint16_t value = 0;
      const int rc = link::ReadOneRegister(link_, station, reg, value);
      // Without a port there is nothing to poll; trying again at once would
      // only repeat the port's message.
      if (rc == link::kPortOpenFailed || rc == link::kPortNotOpen) break;
      if (rc != link::kLinkOk) continue;  // a failed read is repeated at once
      // 0 means the module finished the action, so the thread marks itself done.
      if (value == 0) break;
      clock.SleepMs(kPollPeriodMs);
    }
    *done = true;
  });
  // The lock is taken again because the slot's flags may already have been replaced by another
  // start.
  std::lock_guard lock(threadsMutex_);
  threads_[loop][kind].thread = std::move(thread);
}

}  // namespace vrx::editing
