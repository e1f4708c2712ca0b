#include "loader/transfer/transfer_engine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace vrx::transfer {

TransferEngine::TransferEngine(link::Link& link, catalogue::StationStore& store,
                               catalogue::Catalogue& catalogue, core::Meter& meter)
    : TransferRun(link, store, catalogue, meter), words_(link.words) {
  for (auto& r : rereadResults_) r = -1;
}

TransferEngine::~TransferEngine() {
  StopThread(transferWorker_);
  std::lock_guard lock(rereadMutex_);
  for (auto& w : rereadWorkers_) StopThread(w);
}

void TransferEngine::StopThread(Worker& worker) {
  if (!worker.thread.joinable()) return;
  // Cooperative: the worker ends at its next look at CancelRequest, at most
  // one link transaction later; nothing is killed.
  if (!(worker.done && worker.done->load())) words_.cancelRequest = 1;
  worker.thread.join();
  worker.done.reset();
}

void TransferEngine::StartWorker(std::function<int()> body) {
  StopThread(transferWorker_);
  auto done = std::make_shared<std::atomic<bool>>(false);
  transferWorker_.done = done;
  transferResult_ = -1;
  transferWorker_.thread = std::jthread([this, body = std::move(body), done] {
    transferResult_ = body();
    *done = true;
  });
}

void TransferEngine::StartTransfer(TransferMode mode) {
  StartWorker([this, mode] { return TransferThread(mode); });
}

void TransferEngine::StartOnlineStart(bool assumedAll) {
  assumedAllStations = assumedAll;
  onlineStartMarker = 1;
  StartTransfer(TransferMode::OnlineStart);
}

void TransferEngine::StartComparisonUpload() {
  comparisonDone_ = false;
  comparisonResult_ = -1;
  StartWorker([this] {
    // A lower nice value for this thread only; refused without the right.
    errno = 0;
    [[maybe_unused]] const int refused =
        setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), getpriority(PRIO_PROCESS, 0) - 5);
    const int result = TransferThread(TransferMode::Upload, BackupOffer::Skip);
    comparisonResult_ = result;
    comparisonDone_ = true;
    return result;
  });
}

void TransferEngine::StopComparison() {
  StopThread(transferWorker_);
}

bool TransferEngine::TransferRunning() const {
  return transferWorker_.thread.joinable() &&
         !(transferWorker_.done && transferWorker_.done->load());
}

int TransferEngine::WaitTransfer() {
  if (transferWorker_.thread.joinable()) transferWorker_.thread.join();
  return transferResult_.load();
}

bool TransferEngine::StartStationReread(int station) {
  if (station < 1 || station > link::kStationCount) return false;
  std::lock_guard lock(rereadMutex_);
  Worker& w = rereadWorkers_[station];
  if (w.thread.joinable()) {
    if (w.done && !w.done->load()) return false;
    w.thread.join();
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  w.done = done;
  rereadResults_[station] = -1;
  w.thread = std::jthread([this, station, done] {
    words_.cancelRequest = 0;
    rereadResults_[station] =
        TransferStation(TransferMode::Reread, station, RegisterSpace::Holding);
    *done = true;
  });
  return true;
}

bool TransferEngine::StationRereadRunning(int station) {
  if (station < 1 || station > link::kStationCount) return false;
  std::lock_guard lock(rereadMutex_);
  const Worker& w = rereadWorkers_[station];
  return w.thread.joinable() && w.done && !w.done->load();
}

int TransferEngine::RereadResult(int station) const {
  if (station < 1 || station > link::kStationCount) return -1;
  return rereadResults_[station].load();
}

void TransferEngine::WaitStationReread(int station) {
  if (station < 1 || station > link::kStationCount) return;
  std::lock_guard lock(rereadMutex_);
  Worker& w = rereadWorkers_[station];
  if (w.thread.joinable()) w.thread.join();
}

}  // namespace vrx::transfer
