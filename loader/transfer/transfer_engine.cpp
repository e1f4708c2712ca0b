#include "loader/transfer/transfer_engine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <tuple>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/link/link.h"
#include "loader/link/link_result.h"
#include "loader/link/serial_port.h"
#include "loader/link/station_io.h"

namespace vrx::transfer {

using catalogue::SpecialRegs;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

// A failure that leaves a station undone: anything but success and the
// refusals a module gives for registers it does not keep (which are not
// recorded as errors either).
bool Failed(int result) {
  return result != link::kLinkOk && result != link::kIllegalDataAddress &&
         result != link::kIllegalDataValue;
}

// A module's refusal of registers it does not keep (or of that value).
bool Refusal(int result) {
  return result == link::kIllegalDataAddress || result == link::kIllegalDataValue;
}

// The port is gone or cannot be opened: nothing more can go over it.
bool PortFailure(int result) {
  return result == link::kPortOpenFailed || result == link::kPortNotOpen;
}

std::string StationTag(int shown) {
  return "(ST=" + std::to_string(shown) + ")";
}

Answer Tell(platform::UserPort* port, const std::string& text, Buttons buttons, Icon icon) {
  if (!port) return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
  return port->Message(text, buttons, icon);
}

// "%2d" numbers joined by ",".
std::string StationList(const std::vector<int>& stations) {
  std::string out;
  for (int s : stations) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d", s);
    if (!out.empty()) out += ",";
    out += buf;
  }
  return out;
}

int SelectedCount(const link::TransferWords& words) {
  int n = 0;
  for (const auto& s : words.transferSelection) n += s.load() != 0;
  return n;
}

bool Selected(const link::TransferWords& words, int station) {
  return words.transferSelection[station - 1].load() != 0;
}

// The special registers a download sends first, one group of 4 channel
// registers per role, in this order; the meter advances 20 per group.
constexpr int kPreparedRoles[] = {
    SpecialRegs::InputType,      SpecialRegs::Unit,           SpecialRegs::DecimalPoint,
    SpecialRegs::RangeHigh,      SpecialRegs::RangeLow,       SpecialRegs::ValueLimitHigh,
    SpecialRegs::ValueLimitLow,  SpecialRegs::AlarmType1,     SpecialRegs::AlarmType1 + 1,
    SpecialRegs::AlarmType1 + 2, SpecialRegs::AlarmType1 + 3, SpecialRegs::AlarmType1 + 4};
constexpr int kPreparedGroupUnits = 20;

void Deselect(link::TransferWords& words, int station) {
  words.transferSelection[station - 1] = 0;
}

// The stations of the flags, as the reports list them: "\nST=" and the
// stations 1..16, then "\nST=" and 17..32, each part only when not empty.
std::string StationLists(const std::array<bool, link::kStationCount + 1>& flags) {
  std::vector<int> low, high;
  for (int s = 1; s <= link::kStationCount; ++s)
    if (flags[s]) (s <= 16 ? low : high).push_back(s);
  std::string text;
  for (const auto* list : {&low, &high})
    if (!list->empty()) text += "\nST=" + StationList(*list);
  return text;
}

}  // namespace

std::vector<RefusedRun> JoinedRuns(std::vector<RefusedRun> runs) {
  std::sort(runs.begin(), runs.end(), [](const RefusedRun& a, const RefusedRun& b) {
    return std::tie(a.station, a.firstRegister) < std::tie(b.station, b.firstRegister);
  });
  std::vector<RefusedRun> out;
  for (const RefusedRun& r : runs) {
    if (!out.empty() && out.back().station == r.station && out.back().result == r.result &&
        out.back().firstRegister + out.back().count == r.firstRegister) {
      out.back().count += r.count;
      continue;
    }
    out.push_back(r);
  }
  return out;
}

std::string RefusedRunLines(const std::vector<RefusedRun>& runs) {
  std::string text;
  for (std::size_t i = 0; i < runs.size();) {
    const int station = runs[i].station;
    int total = 0;
    std::string ranges;
    for (; i < runs.size() && runs[i].station == station; ++i) {
      const RefusedRun& r = runs[i];
      total += r.count;
      if (!ranges.empty()) ranges += ", ";
      ranges += std::to_string(r.firstRegister);
      if (r.count > 1) ranges += "-" + std::to_string(r.firstRegister + r.count - 1);
    }
    char head[16];
    std::snprintf(head, sizeof head, "\nST=%2d: ", station);
    text += head + std::to_string(total) + " (" + ranges + ")";
  }
  return text;
}

std::string TransferStatusText(const link::Link& link) {
  using link::TransferState;
  std::string text = link.onlineFlag == 1 ? "Online:" : "Offline:";
  const TransferState state = link.words.transferState.load();
  if (state == TransferState::Checking) text += " Connect Station";
  if (state == TransferState::Uploading) text += " UpLoad ";
  if (state == TransferState::Downloading) text += " DownLoad ";
  const auto& error = link.words.transferError;
  const bool failed =
      state != TransferState::Idle ? error.runningError.load() != 0 : error.lastError.load() != 0;
  if (failed) text += " " + link.Surroundings().texts.GetText(text_id::kTransferError);
  return text;
}

TransferEngine::TransferEngine(link::Link& link, catalogue::StationStore& store,
                               catalogue::Catalogue& catalogue, core::Meter& meter)
    : link_(link), store_(store), catalogue_(catalogue), meter_(meter) {
  for (auto& r : rereadResults_) r = -1;
}

platform::UserPort* TransferEngine::Port() const {
  return link_.Surroundings().port;
}

std::string TransferEngine::Text(int n) const {
  return link_.Surroundings().texts.GetText(n);
}

TransferEngine::~TransferEngine() {
  StopThread(transferWorker_);
  std::lock_guard lock(rereadMutex_);
  for (auto& w : rereadWorkers_) StopThread(w);
}

void TransferEngine::NoteRefusal(int station, int firstRegister, int count, int result) {
  std::lock_guard lock(refusedMutex_);
  refused_.push_back({station, firstRegister, count, result});
}

bool TransferEngine::ModuleLacks(int station, int reg) const {
  return store_.ModuleKindOf(station) == catalogue::kKindB &&
         store_.classification() == catalogue::Classification::ControllerSystem &&
         catalogue_.usageMaps.TwoLoopLacks(reg);
}

std::vector<RefusedRun> TransferEngine::RefusedRuns() const {
  std::lock_guard lock(refusedMutex_);
  return JoinedRuns(refused_);
}

void TransferEngine::Sleep(int ms) {
  link_.Clock().SleepMs(static_cast<std::uint32_t>(ms));
}

bool TransferEngine::LineGone() const {
  return link_.portHandle && link_.portHandle->LineGone();
}

void TransferEngine::ShowStatus() {
  if (auto* port = Port()) port->StatusText(TransferStatusText(link_));
}

void TransferEngine::StopThread(Worker& worker) {
  if (!worker.thread.joinable()) return;
  // Cooperative: the worker ends at its next look at CancelRequest, at most
  // one link transaction later; nothing is killed.
  if (!(worker.done && worker.done->load())) link_.words.cancelRequest = 1;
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
    offerBackup_ = false;
    const int result = TransferThread(TransferMode::Upload);
    offerBackup_ = true;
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
    // StationRereadWorker
    link_.words.cancelRequest = 0;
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

int TransferEngine::TransferThread(TransferMode mode) {
  auto& store = store_;
  // An online start that found a station not defined reports what changed;
  // one that assumed all stations keeps only those that answer.
  std::array<std::uint8_t, link::kStationCount + 1> kept{};
  bool keep = false;
  const bool assumedAll = mode == TransferMode::OnlineStart && assumedAllStations.load();
  if (mode == TransferMode::OnlineStart) {
    for (int s = 1; s <= link::kStationCount; ++s) keep = keep || store.stationExists[s] != 1;
    if (keep) kept = store.stationExists;
  }
  link_.words.cancelRequest = 0;
  int result = -1;
  {
    link::ComHandleGuard guard(link_);
    if (!link_.portHandle) {
      result = link::OpenLinkPort(link_);
      if (result != 0) {
        // An online start that only assumed the stations heard from none:
        // none stays defined, as when none answers.
        if (assumedAll) {
          store.stationExists.fill(0);
          store.RebuildLoopLists();
          if (auto* port = Port()) port->RefreshTree();
        }
        onlineStartMarker = 0;
        return result;
      }
    }
    if (mode == TransferMode::OnlineStart) {
      StationScan();
      if (link_.words.cancelRequest.load() != 0) {
        Tell(Port(), Text(text_id::kScanCancelled), Buttons::Ok, Icon::Information);
      } else {
        result = RunTransfer(TransferMode::OnlineStart, assumedAll);
      }
    } else {
      result = RunTransfer(mode, false);
    }
    if (auto* port = Port()) port->RefreshTree();
    store.RebuildLoopLists();
    if (auto* port = Port()) {
      port->RefreshTree();
      port->RefreshSheet();
    }
    if (link_.portHandle) link::ClosePort(link_);
  }
  if (keep) {
    std::string list;
    for (int s = 1; s <= link::kStationCount; ++s)
      if (kept[s] != store.stationExists[s]) list += std::to_string(s) + ",";
    if (!list.empty())
      Tell(Port(), Text(text_id::kDefinedStationsChanged) + "=" + list, Buttons::Ok,
           Icon::Information);
  }
  onlineStartMarker = 0;
  return result;
}

void TransferEngine::ComputeTransferWeight(TransferMode mode) {
  // The meter units of the selected stations on average, so that the block
  // transfer fills the meter as it ends: the registers the usage maps of
  // each station's kind name (holding, and input when reading), plus the
  // 12 groups of 20 a download prepares on a control position.
  const auto& maps = catalogue_.usageMaps;
  const bool writing = mode == TransferMode::Download;
  long total = 0;
  int stations = 0;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(link_.words, s)) continue;
    const int kind = catalogue::KindIndexOf(store_.classification(), store_.Record(s).modelCode[3]);
    long units = 0;
    for (int d = 0; d < kRangeSize; ++d)
      units += (maps.holdingKind[kind][d] != 0) + (!writing && maps.inputUsed[kind][d] != 0);
    if (writing && s <= 16 && !catalogue::IsCommunication(store_.classification()))
      units += static_cast<long>(std::size(kPreparedRoles)) * kPreparedGroupUnits;
    total += units;
    ++stations;
  }
  transferWeight_ =
      stations > 0 ? std::max(1, static_cast<int>((total + stations - 1) / stations)) : 1;
}

int TransferEngine::RunTransfer(TransferMode mode, bool assumedAll) {
  if (mode == TransferMode::OnlineStart) Sleep(300);
  int result = -1;
  if (mode == TransferMode::Upload) {
    if (offerBackup_.load() &&
        Tell(Port(), Text(text_id::kBackupQuestion), Buttons::OkCancel, Icon::Question) ==
            Answer::Ok &&
        saveParameterFile)
      saveParameterFile();
    result = TransferAll(TransferMode::Upload);
  } else {
    result = TransferAll(mode, assumedAll);
  }
  meter_.Advance(transferWeight_);
  meter_.Reset(0);
  return result;
}

int TransferEngine::ReadStationIdentity(int station, std::span<std::uint16_t, kModelCells> out) {
  Sleep(10);
  const int reg = catalogue_.specialRegs.Reg(SpecialRegs::ModelCodeRegister, 0);
  const int r = link::LinkRead(link_, station, 2 * kModelCells, out, reg);
  if (r != link::kLinkOk) {
    std::fill(out.begin(), out.end(), std::uint16_t{0});
    return r;
  }
  std::uint16_t version[4] = {};
  return link::ReadVersion(link_, store_, station, version);
}

int TransferEngine::TransferAll(TransferMode mode, bool assumedAll) {
  auto& store = store_;
  auto& link = link_.words;
  // An online start moves data as an upload does.
  const TransferMode effective =
      mode == TransferMode::Download ? TransferMode::Download : TransferMode::Upload;
  const bool com = catalogue::IsCommunication(store_.classification());

  link_.words.transferBusy = 1;
  link.transferError.runningError = 0;
  link.transferError.lastError = 0;
  {
    std::lock_guard lock(refusedMutex_);
    refused_.clear();
  }
  int result = -1;
  link.transferState = link::TransferState::Checking;
  ShowStatus();
  meter_.Reset(64);

  // A line that goes away ends the traffic; the stations it leaves undone
  // are reported once at the end instead of one "no answer" box each.
  incomplete_.fill(false);
  auto lineGoneFor = [&](int s) {
    if (!LineGone()) return false;
    incomplete_[s] = true;
    Deselect(link_.words, s);
    return true;
  };

  // Model check.
  if (mode == TransferMode::Upload || mode == TransferMode::Download) {
    for (int s = 1; s <= link::kStationCount; ++s) {
      meter_.Advance(1);
      if (!Selected(link_.words, s)) {
        meter_.Advance(2 * s);
        continue;
      }
      if (lineGoneFor(s)) continue;
      const int shown = com && s == 1 ? 128 : s;
      std::array<std::uint16_t, kModelCells> read{};
      result = ReadStationIdentity(s, read);
      if (lineGoneFor(s)) continue;
      if (result != link::kLinkOk) {
        Tell(Port(), Text(text_id::kNoResponse) + StationTag(shown), Buttons::Ok, Icon::Warning);
        Deselect(link_.words, s);
        continue;
      }
      const auto& stored = store.Record(s).modelCode;
      unsigned mismatch = 0;
      bool storedEmpty = true;
      for (int k = 0; k < kModelCells; ++k) {
        if (read[k] != stored[k]) mismatch |= 1u << k;
        storedEmpty = storedEmpty && stored[k] == 0;
      }
      const unsigned fatalMask = com && s == 1 ? 0x1Fu : 0x0Fu;
      if (mismatch & fatalMask) {
        Tell(Port(),
             Text(storedEmpty ? text_id::kStationNotDefined : text_id::kModelMismatch) +
                 StationTag(shown),
             Buttons::Ok, Icon::Warning);
        Deselect(link_.words, s);
      } else if (store_.classification() == catalogue::Classification::ControllerSystem &&
                 stored[3] != 'E' && (mismatch & 0x70u)) {
        std::string text;
        for (int bit = 4; bit <= 6; ++bit)
          if (mismatch & (1u << bit))
            text += Text(text_id::kModelPositionDiffers + bit) + StationTag(s) + "\n";
        text += Text(text_id::kModelDiffersQuestion);
        if (Tell(Port(), text, Buttons::YesNo, Icon::Warning) != Answer::Yes)
          Deselect(link_.words, s);
      }
      meter_.Advance(1);
    }
  }

  // Identity refresh.
  meter_.Reset(64);
  bool stationFailed = false;
  std::array<bool, link::kStationCount + 1> answered{};
  if (effective == TransferMode::Upload) {
    for (int s = 1; s <= link::kStationCount; ++s) {
      if (!Selected(link_.words, s)) continue;
      if (lineGoneFor(s)) continue;
      meter_.Advance(1);
      std::array<std::uint16_t, kModelCells> read{};
      result = ReadStationIdentity(s, read);
      if (lineGoneFor(s)) continue;
      std::copy(read.begin(), read.end(), store.Record(s).modelCode);
      if (result == link::kLinkOk) {
        if (store.stationExists[s] == 1) answered[s] = true;
        meter_.Advance(1);
      } else {
        // A station an online start only assumed is no fault of its own when
        // it is silent: the list of the stations that answered says it once
        // instead of one box for each empty position of the line.
        if (!(mode == TransferMode::OnlineStart && assumedAll))
          Tell(Port(), Text(text_id::kNoResponse) + StationTag(s), Buttons::Ok, Icon::Warning);
        stationFailed = true;
        Deselect(link_.words, s);
      }
    }
  }
  if (mode == TransferMode::OnlineStart && assumedAll)
    for (int s = 1; s <= link::kStationCount; ++s) store.stationExists[s] = answered[s] ? 1 : 0;

  // Block transfer.
  link.transferError.runningError = 0;
  link.transferError.lastError = 0;
  link.transferState = effective == TransferMode::Upload ? link::TransferState::Uploading
                                                         : link::TransferState::Downloading;
  ShowStatus();
  // The weight, from the stations the checks left selected.
  ComputeTransferWeight(mode);
  if (const int n = SelectedCount(link_.words); n > 0) meter_.Reset(n * transferWeight_);
  store.ClearUnsupported();
  if (effective == TransferMode::Download)
    DownloadPrepare();
  else
    store.RebuildLoopLists();
  stationsStarted_ = -1;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(link_.words, s)) continue;
    ++stationsStarted_;
    Sleep(10);
    TransferStation(effective, s, RegisterSpace::Holding);
    Sleep(10);
    if (effective == TransferMode::Upload)
      TransferStation(TransferMode::Upload, s, RegisterSpace::Input);
  }
  link.transferState = link::TransferState::Idle;
  meter_.Reset(0);

  if (effective == TransferMode::Upload) {
    if (stationFailed) {
      const std::string lists = StationLists(answered);
      Tell(Port(),
           lists.empty() ? Text(text_id::kNoStationResponded)
                         : Text(text_id::kSomeStationsSilent) + lists,
           Buttons::Ok, Icon::Information);
      result = 1;
    }
    store.ClearWriteMarks();
  }
  const int running = link.transferError.runningError.load();
  if (running != 0 && running != link::kIllegalDataAddress && running != link::kIllegalDataValue)
    link.transferError.lastError = running;

  // What was left undone: after a lost line always (the user has to know
  // that the store or the modules hold a part only), and after a download
  // also when it was cancelled or a run failed, since a module then holds
  // a mix of old and new values.
  const bool gone = LineGone();
  if (gone) {
    if (link.transferError.lastError.load() == 0) link.transferError.lastError = link::kPortNotOpen;
    result = link.transferError.lastError.load();
  }
  if (gone || effective == TransferMode::Download) {
    const std::string lists = StationLists(incomplete_);
    if (!lists.empty()) {
      std::string text = Text(text_id::kTransferIncomplete) + lists;
      if (gone) text += "\n" + link_.portHandle->LastError();
      Tell(Port(), text, Buttons::Ok, Icon::Warning);
      if (result == 0)
        result = link.transferError.lastError.load() != 0 ? link.transferError.lastError.load() : 1;
    }
  }
  // Refusals are no error of the line, yet those registers were not moved:
  // the user learns which, whatever else was said.
  if (const std::vector<RefusedRun> refused = RefusedRuns(); !refused.empty())
    Tell(Port(), Text(text_id::kRegistersRefused) + RefusedRunLines(refused), Buttons::Ok,
         Icon::Warning);
  link_.words.transferBusy = 0;
  link.transferState = link::TransferState::Idle;
  ShowStatus();
  return result;
}

void TransferEngine::DownloadPrepare() {
  if (catalogue::IsCommunication(store_.classification())) return;
  auto& store = store_;
  const auto& special = catalogue_.specialRegs;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(link_.words, s)) continue;
    const std::uint16_t one = 1;
    const int r = link::LinkWrite(link_, s, 2, std::span(&one, 1), kPrepareRegister);
    link::RecordLinkResult(link_, r);
    if (Failed(r)) incomplete_[s] = true;
    if (Refusal(r)) NoteRefusal(s, kPrepareRegister, 1, r);
  }
  for (int s = 1; s <= 16; ++s) {
    if (!Selected(link_.words, s)) continue;
    // The roles are the control list's: an analog module at a control
    // position gets only those of its own list (it has no others).
    const int kind = catalogue::KindIndexOf(store.classification(), store.Record(s).modelCode[3]);
    const auto& used = catalogue_.usageMaps.holdingKind[kind];
    for (int role : kPreparedRoles) {
      for (int ch = 0; ch < 4; ++ch) {
        const int reg = special.Reg(role, ch);
        if (reg == 0) continue;  // the tables name no register for this role
        if (reg < 40000 || reg > 49999 || used[reg - 40000] == 0) continue;
        std::uint16_t value = 0;
        store.ReadValue(s, reg, value);
        if (store.CheckVersion(s, reg) == 1 || ModuleLacks(s, reg)) {
          store.MarkUnsupported(s, reg, 1);
          continue;
        }
        const int r = link::LinkWrite(link_, s, 2, std::span(&value, 1), reg);
        if (r == link::kLinkOk)
          store.RecheckUnsupported(s, reg, 1);
        else
          store.MarkUnsupported(s, reg, 1);
        if (Failed(r)) incomplete_[s] = true;
        if (Refusal(r)) NoteRefusal(s, reg, 1, r);
      }
      meter_.Advance(kPreparedGroupUnits);
    }
  }
}

int TransferEngine::TransferStation(TransferMode mode, int station, RegisterSpace space) {
  if (station < 1 || station > link::kStationCount) return -1;
  auto& store = store_;
  const auto& special = catalogue_.specialRegs;
  const auto& maps = catalogue_.usageMaps;
  const bool writing = mode == TransferMode::Download;

  // Setpoints of alarms whose type has none are not sent.
  std::vector<int> excluded;
  for (int alarm = 1; alarm <= 5; ++alarm)
    for (int ch = 0; ch < 4; ++ch) {
      std::uint16_t type = 0;
      store.ReadValue(station, special.AlarmType(alarm, ch), type);
      if (type > kExclusionAlarmType) {
        excluded.push_back(special.AlarmValue(alarm, ch));
        excluded.push_back(special.AlarmValueH(alarm, ch));
      }
    }

  link_.words.currentStation =
      catalogue::IsCommunication(store_.classification()) && station == 1 ? 128 : station;
  const bool holding = space == RegisterSpace::Holding;
  const int base = holding ? catalogue::kFirstHoldingRegister : catalogue::kFirstInputRegister;
  std::uint16_t* image =
      store.Record(station).registerImage + (base - catalogue::kFirstInputRegister);
  const int kind =
      catalogue::KindIndexOf(store_.classification(), store.Record(station).modelCode[3]);
  const auto& map = holding ? maps.holdingKind[kind] : maps.inputUsed[kind];
  const bool checkExcluded = writing && kind == 0 && !excluded.empty();
  auto isExcluded = [&](int reg) {
    return checkExcluded && std::find(excluded.begin(), excluded.end(), reg) != excluded.end();
  };

  if (mode == TransferMode::Upload || mode == TransferMode::Download)
    store.MarkUnsupported(station, base, kRangeSize);

  int result = -1;
  int firstFailure = 0;  // of a re-read: its first line error
  int d = 0;
  // A re-read takes "COM_HANDLE" per transaction only, so it leaves the
  // port alone between them.
  const bool transfer = mode != TransferMode::Reread;
  while (link_.words.cancelRequest.load() == 0 && !(transfer && LineGone()) && d < kRangeSize) {
    // What the module does not have is marked failed without traffic, as a
    // register its firmware lacks: asked for in a run, it would make the
    // module refuse the registers beside it too.
    if (map[d] != 0 && ModuleLacks(station, base + d)) {
      store.MarkUnsupported(station, base + d, 1);
      ++d;
      continue;
    }
    if (map[d] != 0 && isExcluded(base + d)) {
      store.RecheckUnsupported(station, base + d, 1);
      ++d;
      continue;
    }
    int run = 0;
    while (run < kMaxRun && d + run < kRangeSize && map[d + run] != 0 &&
           !isExcluded(base + d + run) && !ModuleLacks(station, base + d + run))
      ++run;
    if (run == 0) {
      ++d;
      continue;
    }
    int cut = 0;
    while (cut < run && store.CheckVersion(station, base + d + cut) == 0) ++cut;
    if (cut == 0) {
      store.MarkUnsupported(station, base + d, 1);
      run = 1;
    } else {
      run = cut;
      if (writing) {
        Sleep(50);
        result = link::LinkWrite(link_, station, 2 * run,
                                 std::span<const std::uint16_t>(image + d, run), base + d);
      } else {
        result = link::LinkRead(link_, station, 2 * run, std::span<std::uint16_t>(image + d, run),
                                base + d);
      }
      if (result == link::kLinkOk)
        store.RecheckUnsupported(station, base + d, run);
      else
        store.MarkUnsupported(station, base + d, run);
      if (transfer && Failed(result)) incomplete_[station] = true;
      if (transfer && Refusal(result)) NoteRefusal(station, base + d, run, result);
      if (Failed(result) && firstFailure == 0) firstFailure = result;
    }
    d += run;
    meter_.Advance(run);
    // Without a port every further run fails the same way, and each would
    // tell it again.
    if (PortFailure(result)) break;
  }
  // Stopped early (cancelled, or the line went away): the rest is not done.
  if (transfer && std::any_of(map.begin() + d, map.end(), [](auto used) { return used != 0; }))
    incomplete_[station] = true;
  link_.words.currentStation = 0;
  // A re-read tells whether the whole station was read: its first line
  // error, else -1 when it was stopped before the end.
  if (!transfer) return firstFailure != 0 ? firstFailure : d < kRangeSize ? -1 : 0;
  return result;
}

int TransferEngine::StationScan() {
  auto& store = store_;
  const auto& special = catalogue_.specialRegs;
  const int scanReg = special.Reg(SpecialRegs::ScanRegister, 0);
  const int maskReg = special.Reg(SpecialRegs::ScanMaskRegister, 0);
  const int extraReg = special.Reg(SpecialRegs::ScanExtraRegister, 0);
  int result = -1;
  // A register outside the modules' ranges can never be read: nothing is
  // sent and the defined stations stay as they are.
  if (scanReg >= 30001 && scanReg <= 49999) {
    std::uint16_t old = 0;
    result = link::LinkRead(link_, kScanStation, 2, std::span(&old, 1), scanReg);
    if (result == link::kLinkOk) {
      if (old != kScanCommand) {
        const std::uint16_t command = kScanCommand;
        link::LinkWrite(link_, kScanStation, 2, std::span(&command, 1), scanReg);
      }
      std::uint16_t mask[2] = {};
      std::uint16_t extra = 0;
      result = link::LinkRead(link_, kScanStation, 4, std::span(mask, 2), maskReg);
      const int extraResult =
          link::LinkRead(link_, kScanStation, 2, std::span(&extra, 1), extraReg);
      if (old != kScanCommand) link::LinkWrite(link_, kScanStation, 2, std::span(&old, 1), scanReg);
      if (result == link::kLinkOk) {
        const std::uint32_t bits = mask[0] | (static_cast<std::uint32_t>(mask[1]) << 16);
        const auto before = store.stationExists;
        for (int s = 1; s <= link::kStationCount; ++s)
          store.stationExists[s] = before[s] == 1 && (bits >> (s - 1)) & 1u ? 1 : 0;
        if (extraResult == link::kLinkOk && extra >= 1 && extra <= link::kStationCount &&
            before[extra] == 1)
          store.stationExists[extra] = 1;
      }
    }
  }
  // The online start transfers the defined stations.
  for (int s = 1; s <= link::kStationCount; ++s)
    link_.words.transferSelection[s - 1] = store.stationExists[s] == 1 ? 1 : 0;
  return result;
}

}  // namespace vrx::transfer
