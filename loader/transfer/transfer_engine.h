#pragma once
// Upload and download on worker threads: the transfer thread (also the
// comparison's upload and the online start) and one re-read thread per
// station. The run itself is TransferRun's; the engine starts, cancels and
// joins the threads that carry it and keeps what they hand back to the
// windows (results and done flags).
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "loader/base/meter.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/transfer/run_planner.h"
#include "loader/transfer/transfer_run.h"

namespace vrx::transfer {

// The bodies of the threads (TransferThread, TransferStation, ...) stay
// callable on the caller's thread, as the command-line tool does.
class TransferEngine : public TransferRun {
 public:
  // Everything the engine works with outlives it.
  TransferEngine(link::Link& link, catalogue::StationStore& store, catalogue::Catalogue& catalogue,
                 core::Meter& meter);
  // Stops every worker (cancel, then a bounded wait, then the join).
  ~TransferEngine();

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

  link::TransferWords& words_;
  Worker transferWorker_;
  std::atomic<int> transferResult_{-1};
  std::atomic<bool> comparisonDone_{false};
  std::atomic<int> comparisonResult_{-1};
  std::mutex rereadMutex_;  // guards rereadWorkers_
  std::array<Worker, link::kStationCount + 1> rereadWorkers_;
  std::array<std::atomic<int>, link::kStationCount + 1> rereadResults_{};
};

}  // namespace vrx::transfer
