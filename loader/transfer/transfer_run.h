#pragma once
// One upload or download on the caller's thread: it holds "COM_HANDLE" and
// the port for the whole transfer, checks that every module is the model the
// store describes, and moves the registers the planner names, marking every
// register as transferred or failed. The same run re-reads one station after
// a parameter change.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "loader/base/meter.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/transfer/run_planner.h"
#include "platform/user_port.h"

namespace vrx::transfer {

inline constexpr int kModelCells = 13;          // cells of the model code read from a module
inline constexpr int kPrepareRegister = 40114;  // written with 1 before a download
inline constexpr int kScanStation = 63;         // the address the station scan talks to
inline constexpr std::uint16_t kScanCommand = 0xF864;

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

// Whether an upload first offers the parameter file backup.
enum class BackupOffer { Ask, Skip };

class TransferRun {
 public:
  // Everything the run works with outlives it. It tells the user and reads
  // its texts through the link's surroundings.
  TransferRun(link::Link& link, catalogue::StationStore& store, catalogue::Catalogue& catalogue,
              core::Meter& meter);
  TransferRun(const TransferRun&) = delete;
  TransferRun& operator=(const TransferRun&) = delete;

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

  // The body of the transfer thread: takes the line, opens the port, runs
  // the transfer (after the station scan of an online start) and closes the
  // port again.
  int TransferThread(TransferMode mode, BackupOffer backup = BackupOffer::Ask);
  // assumedAll: an online start that took every station as defined; its
  // identity refresh then decides stationExists.
  int RunTransfer(TransferMode mode, bool assumedAll = false,
                  BackupOffer backup = BackupOffer::Ask);
  // The phases of a transfer on an open line: the model check, the identity
  // refresh, the blocks and the reports.
  int TransferAll(TransferMode mode, bool assumedAll = false);
  // The writes a download makes before the blocks: the preparation register
  // of every selected station, then the special registers of the control
  // positions.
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
  using StationFlags = std::array<bool, link::kStationCount + 1>;
  using DefinedStations = decltype(catalogue::StationStore::stationExists);
  // What the checks before the blocks found.
  struct CheckOutcome {
    int result = -1;             // of the last identity read
    bool stationFailed = false;  // the identity refresh lost a station
    StationFlags answered{};     // defined stations that answered it
  };

  // After an online start: the stations whose definition it changed.
  void ReportDefinedStationsChanged(const DefinedStations& before);
  // The phases of TransferAll.
  void BeginRun();
  void CheckModels(CheckOutcome& outcome);
  void CompareModel(int station, std::span<const std::uint16_t, kModelCells> read, bool com);
  void RefreshIdentities(TransferMode mode, bool assumedAll, CheckOutcome& outcome);
  void MoveBlocks(TransferMode mode, TransferMode effective);
  int EndRun(TransferMode effective, const CheckOutcome& outcome);
  int ReportUndone(TransferMode effective, int result);

  // The steps of TransferStation and DownloadPrepare.
  void WritePrepared(int station, const RunStep& step);
  // Reads or writes the run's registers and marks them; the link result.
  int MoveRun(TransferMode mode, int station, const RunStep& step);
  // A step that sends nothing only marks the store (and a register the
  // firmware lacks counts on the meter as one done).
  void MarkWithoutTraffic(int station, const RunStep& step);

  // A line that goes away ends the traffic; the stations it leaves undone
  // are reported once at the end instead of one "no answer" box each. True
  // (and the station noted undone and deselected) when it has gone.
  bool LineGoneFor(int station);
  // The open port found its device gone. Only for the thread that holds
  // "COM_HANDLE" for the whole transfer.
  bool LineGone() const;
  void ComputeTransferWeight(TransferMode mode);
  void NoteRefusal(int station, int firstRegister, int count, int result);
  void ShowStatus();
  void Sleep(int ms);
  platform::UserPort* Port() const;
  std::string Text(int n) const;

  link::Link& link_;
  catalogue::StationStore& store_;
  catalogue::Catalogue& catalogue_;
  core::Meter& meter_;
  std::atomic<int> stationsStarted_{-1};
  // Stations the running transfer left undone (a failed run or preparation
  // write, a stop before the end, a lost line). Touched by the transfer
  // thread only.
  StationFlags incomplete_{};
  // Filled by the transfer thread, read by whoever waited for it.
  mutable std::mutex refusedMutex_;  // guards refused_
  std::vector<RefusedRun> refused_;
  int transferWeight_ = 1;
};

}  // namespace vrx::transfer
