#pragma once
// Following a command through to its end. Writing a non-zero value to one of
// a channel's four action triggers makes the module carry out an action and
// reset the register to 0 when it is done; a change that other parameters
// depend on makes it recalculate them. Either way the program then re-reads
// the station so that the store shows what the module holds.
//
// A CommandPoll is the core of one "Communication" dialog: a poll thread
// that reads the trigger until it is 0, then the station's re-read. The
// window (or vrxctl) only calls Tick every 500 ms, shows MessageLine, and
// calls Cancel.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vrx::catalogue {
struct SpecialRegs;
class TextTable;
}  // namespace vrx::catalogue
namespace vrx::link {
class Link;
}
namespace vrx::transfer {
class TransferEngine;
}

namespace vrx::editing {

inline constexpr int kCommandKinds = 4;      // the four action triggers of a channel
inline constexpr int kPollTimerMs = 500;     // the dialog's timer
inline constexpr int kPollFirstWaitMs = 50;  // before the first read
inline constexpr int kPollPeriodMs = 300;    // between reads while the command runs

// The poll record of one station, channel and command kind.
struct PollRecord {
  int station = 0;
  int channel = 0;
  int reg = 0;
};

enum class PollPhase { Polling, Rereading, Closed };

class CommandPolls;

class CommandPoll {
 public:
  // The caption text: a command (#123) or a re-read after a change (#119).
  int CaptionText() const { return captionText_; }
  int Station() const { return station_; }
  int Loop() const { return loop_; }
  int Kind() const { return kind_; }
  PollPhase Phase() const { return phase_; }

  // The dialog's message line: "<#123>(<station>-ch<channel + 1>)" for a
  // command, the caption itself for a re-read, text #119 once re-reading.
  std::string MessageLine(const catalogue::TextTable& texts) const;

  // The dialog opened: a command starts its poll thread, a re-read starts
  // the station's re-read. Called once.
  void Open();
  // The 500 ms timer: moves from polling to re-reading when the poll has
  // ended by itself, and to closed when the re-read has ended. Returns the
  // phase after the step.
  PollPhase Tick();
  // Cancel: stops the poll and any running re-read (CancelRequest), closed.
  void Cancel();

 private:
  friend class CommandPolls;
  CommandPoll(CommandPolls& owner, int captionText, int station, int loop, int kind,
              PollPhase phase);

  CommandPolls& owner_;
  int captionText_;
  int station_;
  int loop_;
  int kind_;
  PollPhase phase_;
  bool rereadStarted_ = false;
  std::string messageOverride_;
};

// The poll records, the poll threads (one per loop and command kind) and the
// creation of poll dialogs.
class CommandPolls {
 public:
  CommandPolls(link::Link& link, transfer::TransferEngine& engine,
               const catalogue::SpecialRegs& special);
  // Stops every poll thread and waits for it.
  ~CommandPolls();
  CommandPolls(const CommandPolls&) = delete;
  CommandPolls& operator=(const CommandPolls&) = delete;

  // Where a new poll goes: the window opens a modeless dialog for it;
  // vrxctl follows it itself. Without a receiver the poll is opened and
  // left to run unseen (it then never re-reads, as no timer ticks).
  std::function<void(std::shared_ptr<CommandPoll>)> show;

  // After a value was written: when online and the value is non-zero and
  // the register is one of the four action triggers of the channel of
  // loopOrChannel (taken modulo 4), records the poll, creates its dialog
  // and returns the command kind 0..3; otherwise -1.
  int CheckActionTrigger(int station, int loopOrChannel, int reg, std::uint16_t value);

  // A dialog that only re-reads the station (caption #119), after a change
  // that other parameters depend on.
  std::shared_ptr<CommandPoll> StartReread(int station, int loop);

  PollRecord Record(int station, int channel, int kind) const;
  // True while the poll thread of the loop and kind runs.
  bool PollRunning(int loop, int kind) const;
  // Whether a re-read of the station runs (its values are being replaced).
  bool RereadRunning(int station) const;

 private:
  friend class CommandPoll;
  struct PollThread {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
    std::shared_ptr<std::atomic<int>> stop;
  };
  void StartPollThread(int loop, int kind, int station, int reg);
  void StopPollThread(int loop, int kind);
  void Publish(const std::shared_ptr<CommandPoll>& poll);

  link::Link& link_;
  transfer::TransferEngine& engine_;
  const catalogue::SpecialRegs& special_;
  // Station 1..32 (0 spare) x channel x kind.
  std::array<std::array<std::array<PollRecord, kCommandKinds>, 4>, 33> records_{};
  mutable std::mutex threadsMutex_;  // guards threads_
  std::array<std::array<PollThread, kCommandKinds>, 128> threads_;
};

}  // namespace vrx::editing
