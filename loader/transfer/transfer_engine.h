#pragma once
// Upload and download: a worker thread that holds "COM_HANDLE" and the port
// for the whole transfer, checks that every module is the model the store
// describes, and moves the registers the usage maps name in runs of at most
// 16, skipping what the station's firmware lacks and marking every register
// as transferred or failed. The same engine re-reads one station after a
// parameter change.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/core/meter.h"
#include "loader/link/link.h"
#include "platform/user_port.h"

namespace vrx::transfer {

// Modes of StartTransfer / TransferThread / TransferStation.
enum class TransferMode : int {
  Upload = 0,
  Download = 1,
  OnlineStart = 2,
  Reread = 10,  // TransferStation only: a read without the first marking
};

enum class RegisterSpace { Holding, Input };

inline constexpr int kModelCells = 13;          // cells of the model code read from a module
inline constexpr int kMaxRun = 16;              // registers of one request
inline constexpr int kRangeSize = 10000;        // registers of one space
inline constexpr int kPrepareRegister = 40114;  // written with 1 before a download
inline constexpr int kExclusionAlarmType = 46;  // alarm types above this have no setpoints to send
inline constexpr int kScanStation = 63;         // the address the station scan talks to
inline constexpr std::uint16_t kScanCommand = 0xF864;

// The link part of the status line: "Online:"/"Offline:", the transfer
// phase, and text #121 while an error stands.
std::string TransferStatusText(const link::Link& link);

// Registers a module refused to move (exception 2 or 3: it does not keep
// them, or not that value). No line error, but not transferred either: they
// stay marked failed ("-" on the sheet) and are told after the transfer.
struct RefusedRun {
  int station = 0;
  int firstRegister = 0;
  int count = 0;
  int result = 0;  // the link result of the refusal
};

// Joins runs of one station and refusal that follow each other.
std::vector<RefusedRun> JoinedRuns(std::vector<RefusedRun> runs);
// "\nST=%2d: n (first-last, ...)" per station, the count of its refused
// registers and their ranges.
std::string RefusedRunLines(const std::vector<RefusedRun>& runs);

class TransferEngine {
 public:
  // Everything the engine works with outlives it. It tells the user and
  // reads its texts through the link's surroundings.
  TransferEngine(link::Link& link, catalogue::StationStore& store, catalogue::Catalogue& catalogue,
                 core::Meter& meter);
  // Stops every worker (cancel, then a bounded wait, then the join).
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // The backup offered before an upload: the parameter file save dialog.
  // Unset = no backup is made.
  std::function<int()> saveParameterFile;
  // Set by the start-up flow for an online start; cleared when the transfer
  // thread ends.
  std::atomic<int> onlineStartMarker{0};
  // The online start assumed all 32 stations (no connection specification):
  // only those that answer stay defined. Otherwise the engineer named the
  // connected stations, and they stay whether they answer or not.
  std::atomic<bool> assumedAllStations{false};

  // Cancels and stops a running transfer thread, then starts TransferThread(mode).
  void StartTransfer(TransferMode mode);
  // The online start of the start-up flow: the marker set, then
  // StartTransfer(OnlineStart).
  void StartOnlineStart(bool assumedAll);
  // true while the transfer thread has not ended.
  bool TransferRunning() const;
  // Waits for the transfer thread to end; the result of its TransferThread
  // (-1 when none ran).
  int WaitTransfer();

  // The second form of the transfer thread, for the comparison with the
  // modules: an upload (cancelling a running transfer first) that sets a
  // done flag the comparison polls and keeps its result for it. The thread
  // asks for a higher scheduling priority; without the right to raise it
  // (the usual desktop case) it runs at the normal one. It offers no backup:
  // the comparison puts the PC's data back itself.
  void StartComparisonUpload();
  bool ComparisonDone() const { return comparisonDone_.load(); }
  int ComparisonResult() const { return comparisonResult_.load(); }
  // The comparison's time limit ran out: cancel and stop the thread.
  void StopComparison();

  // Starts a re-read of the station's holding registers unless one runs.
  // false when one was running already.
  bool StartStationReread(int station);
  // Waits for the station's re-read to end.
  void WaitStationReread(int station);
  // True while the station's re-read runs.
  bool StationRereadRunning(int station);
  // The result of the station's last re-read (0 success, -1 before any).
  int RereadResult(int station) const;

  // The bodies, callable on the caller's thread.
  int TransferThread(TransferMode mode);
  // assumedAll: an online start that took every station as defined; its
  // identity refresh then decides stationExists.
  int RunTransfer(TransferMode mode, bool assumedAll = false);
  int TransferAll(TransferMode mode, bool assumedAll = false);
  void DownloadPrepare();
  int TransferStation(TransferMode mode, int station, RegisterSpace space);
  int ReadStationIdentity(int station, std::span<std::uint16_t, kModelCells> out);
  // The station scan of the online start. With a scan register a module can
  // have (30001..49999) it asks address 63 which stations are connected and
  // keeps only those of the stations defined before (and the extra station
  // it names); with any other register it sends nothing and changes
  // nothing. Either way it then selects the defined stations.
  int StationScan();

  // Meter units of one station: the average over the selected stations of
  // the registers their usage maps name, plus a download's preparation.
  int TransferWeight() const { return transferWeight_; }
  // Stations started in the running transfer (-1 before the first).
  int StationsStarted() const { return stationsStarted_.load(); }
  // What the modules refused in the last upload or download (joined runs).
  std::vector<RefusedRun> RefusedRuns() const;

 private:
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // StopThread: sets CancelRequest unless the worker has ended, and joins
  // it. Workers end at their next check of CancelRequest (at most one link
  // transaction later), so the join is bounded by the link's time-outs.
  void StopThread(Worker& worker);
  // Stops the transfer thread (if any) and runs body as the new one.
  void StartWorker(std::function<int()> body);
  // The open port found its device gone. Only for the thread that holds
  // "COM_HANDLE" for the whole transfer.
  bool LineGone() const;
  void ComputeTransferWeight(TransferMode mode);
  void ShowStatus();
  void Sleep(int ms);
  platform::UserPort* Port() const;
  std::string Text(int n) const;

  link::Link& link_;
  catalogue::StationStore& store_;
  catalogue::Catalogue& catalogue_;
  core::Meter& meter_;
  Worker transferWorker_;
  std::atomic<int> transferResult_{-1};
  std::atomic<bool> comparisonDone_{false};
  // False while the comparison's upload runs: no backup question.
  std::atomic<bool> offerBackup_{true};
  std::atomic<int> comparisonResult_{-1};
  std::mutex rereadMutex_;  // guards rereadWorkers_
  std::array<Worker, 33> rereadWorkers_;
  std::array<std::atomic<int>, 33> rereadResults_{};
  std::atomic<int> stationsStarted_{-1};
  // Stations the running transfer left undone (a failed run or preparation
  // write, a stop before the end, a lost line). Touched by the transfer
  // thread only.
  std::array<bool, 33> incomplete_{};
  // Filled by the transfer thread, read by whoever waited for it.
  mutable std::mutex refusedMutex_;  // guards refused_
  std::vector<RefusedRun> refused_;
  void NoteRefusal(int station, int firstRegister, int count, int result);
  // A register the station's module does not have at all: the channels 3
  // and 4 of a two-loop module carry only the rows whose channel count
  // reaches them.
  bool ModuleLacks(int station, int reg) const;
  int transferWeight_ = 1;
};

}  // namespace vrx::transfer
