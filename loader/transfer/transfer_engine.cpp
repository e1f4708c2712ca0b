#include "loader/transfer/transfer_engine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_io.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/link/link_result.h"
#include "loader/link/serial_port.h"
#include "loader/shell/loader_context.h"

namespace vrx::transfer {

using catalogue::SpecialRegs;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

bool ComClassification(int classification) {
  return classification >= 1 && classification <= 3;
}

// A failure that leaves a station undone: anything but success and the
// refusals a module gives for registers it does not keep (which are not
// recorded as errors either).
bool Failed(int result) {
  return result != link::kLinkOk && result != link::kIllegalDataAddress &&
         result != link::kIllegalDataValue;
}

std::string StationTag(int shown) {
  return "(ST=" + std::to_string(shown) + ")";
}

Answer Tell(shell::LoaderContext& ctx, const std::string& text, Buttons buttons, Icon icon) {
  if (!ctx.port) return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
  return ctx.port->Message(text, buttons, icon);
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

int SelectedCount(const shell::LoaderContext& ctx) {
  int n = 0;
  for (const auto& s : ctx.link.transferSelection) n += s.load() != 0;
  return n;
}

bool Selected(const shell::LoaderContext& ctx, int station) {
  return ctx.link.transferSelection[station - 1].load() != 0;
}

// The special registers a download sends first, one group of 4 channel
// registers per role, in this order; the meter advances 20 per group.
constexpr int kPreparedRoles[] = {
    SpecialRegs::InputType,      SpecialRegs::Unit,           SpecialRegs::DecimalPoint,
    SpecialRegs::RangeHigh,      SpecialRegs::RangeLow,       SpecialRegs::ValueLimitHigh,
    SpecialRegs::ValueLimitLow,  SpecialRegs::AlarmType1,     SpecialRegs::AlarmType1 + 1,
    SpecialRegs::AlarmType1 + 2, SpecialRegs::AlarmType1 + 3, SpecialRegs::AlarmType1 + 4};
constexpr int kPreparedGroupUnits = 20;

void Deselect(shell::LoaderContext& ctx, int station) {
  ctx.link.transferSelection[station - 1] = 0;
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

int KindIndexOf(int classification, std::uint16_t kindLetter) {
  if (ComClassification(classification) || kindLetter > 0x7F) return 0;
  // One list for both control kinds (A, B and any other letter), then one
  // each for event, analog, analog input and analog output modules.
  const int kind = catalogue::ModuleKindOfLetter(static_cast<char>(kindLetter));
  return kind >= catalogue::kKindEvent && kind <= catalogue::kKindAnalogOutput ? kind - 1 : 0;
}

std::string TransferStatusText(const shell::LoaderContext& ctx) {
  std::string text = ctx.onlineFlag == 1 ? "Online:" : "Offline:";
  const int state = ctx.link.transferState.load();
  if (state == link::kTransferChecking) text += " Connect Station";
  if (state == link::kTransferUploading) text += " UpLoad ";
  if (state == link::kTransferDownloading) text += " DownLoad ";
  const bool error = state != link::kTransferIdle ? ctx.link.transferError.runningError.load() != 0
                                                  : ctx.link.transferError.lastError.load() != 0;
  if (error) text += " " + ctx.GetText(121);
  return text;
}

TransferEngine::TransferEngine(shell::LoaderContext& ctx) : ctx_(ctx) {}

TransferEngine::~TransferEngine() {
  StopThread(transferWorker_);
  std::lock_guard lock(rereadMutex_);
  for (auto& w : rereadWorkers_) StopThread(w);
}

void TransferEngine::Sleep(int ms) {
  ctx_.clock->SleepMs(static_cast<std::uint32_t>(ms));
}

bool TransferEngine::LineGone() const {
  return ctx_.link.portHandle && ctx_.link.portHandle->LineGone();
}

void TransferEngine::ShowStatus() {
  if (ctx_.port) ctx_.port->StatusText(TransferStatusText(ctx_));
}

void TransferEngine::StopThread(Worker& worker) {
  if (!worker.thread.joinable()) return;
  // Cooperative: the worker ends at its next look at CancelRequest, at most
  // one link transaction later; nothing is killed.
  if (!(worker.done && worker.done->load())) ctx_.link.cancelRequest = 1;
  worker.thread.join();
  worker.done.reset();
}

void TransferEngine::StartWorker(std::function<int()> body) {
  StopThread(transferWorker_);
  auto done = std::make_shared<std::atomic<bool>>(false);
  transferWorker_.done = done;
  transferResult_ = -1;
  transferWorker_.thread = std::thread([this, body = std::move(body), done] {
    transferResult_ = body();
    *done = true;
  });
}

void TransferEngine::StartTransfer(int mode) {
  StartWorker([this, mode] { return TransferThread(mode); });
}

void TransferEngine::StartComparisonUpload() {
  comparisonDone_ = false;
  comparisonResult_ = -1;
  StartWorker([this] {
    // A lower nice value for this thread only; refused without the right.
    errno = 0;
    [[maybe_unused]] const int refused =
        setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), getpriority(PRIO_PROCESS, 0) - 5);
    const int result = TransferThread(kModeUpload);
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
  w.thread = std::thread([this, station, done] {
    // StationRereadWorker
    ctx_.link.cancelRequest = 0;
    TransferStation(kModeReread, station, RegisterSpace::Holding);
    *done = true;
  });
  return true;
}

void TransferEngine::WaitStationReread(int station) {
  if (station < 1 || station > link::kStationCount) return;
  std::lock_guard lock(rereadMutex_);
  Worker& w = rereadWorkers_[station];
  if (w.thread.joinable()) w.thread.join();
}

int TransferEngine::TransferThread(int mode) {
  auto& store = *ctx_.store;
  // An online start that does not assume all stations reports what changed.
  std::array<std::uint8_t, link::kStationCount + 1> kept{};
  bool keep = false;
  if (mode == kModeOnlineStart) {
    for (int s = 1; s <= link::kStationCount; ++s) keep = keep || store.stationExists[s] != 1;
    if (keep) kept = store.stationExists;
  }
  ctx_.link.cancelRequest = 0;
  int result = -1;
  {
    link::ComHandleGuard guard(ctx_);
    if (!ctx_.link.portHandle) {
      result = link::OpenLinkPort(ctx_);
      if (result != 0) {
        onlineStartMarker = 0;
        return result;
      }
    }
    if (mode == kModeOnlineStart) {
      StationScan();
      if (ctx_.link.cancelRequest.load() != 0) {
        Tell(ctx_, ctx_.GetText(120), Buttons::Ok, Icon::Information);
      } else {
        result = RunTransfer(kModeOnlineStart, !keep);
      }
    } else {
      result = RunTransfer(mode, false);
    }
    if (ctx_.port) ctx_.port->RefreshTree();
    store.ClearSheetCellState();
    store.RebuildLoopLists();
    if (ctx_.port) ctx_.port->RefreshTree();
    if (ctx_.link.portHandle) link::ClosePort(ctx_);
  }
  if (keep) {
    std::string list;
    for (int s = 1; s <= link::kStationCount; ++s)
      if (kept[s] != store.stationExists[s]) list += std::to_string(s) + ",";
    if (!list.empty()) Tell(ctx_, ctx_.GetText(124) + "=" + list, Buttons::Ok, Icon::Information);
  }
  onlineStartMarker = 0;
  return result;
}

void TransferEngine::ComputeTransferWeight(int mode) {
  // The meter units of the selected stations on average, so that the block
  // transfer fills the meter as it ends: the registers the usage maps of
  // each station's kind name (holding, and input when reading), plus the
  // 12 groups of 20 a download prepares on a control position.
  const auto& maps = ctx_.catalogue->usageMaps;
  const bool writing = mode == kModeDownload;
  long total = 0;
  int stations = 0;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(ctx_, s)) continue;
    const int kind = KindIndexOf(ctx_.classification, ctx_.store->Record(s).modelCode[3]);
    long units = 0;
    for (int d = 0; d < kRangeSize; ++d)
      units += (maps.holdingKind[kind][d] != 0) + (!writing && maps.inputUsed[kind][d] != 0);
    if (writing && s <= 16 && !ComClassification(ctx_.classification))
      units += static_cast<long>(std::size(kPreparedRoles)) * kPreparedGroupUnits;
    total += units;
    ++stations;
  }
  transferWeight_ =
      stations > 0 ? std::max(1, static_cast<int>((total + stations - 1) / stations)) : 1;
}

int TransferEngine::RunTransfer(int mode, bool assumedAll) {
  if (mode == kModeOnlineStart) Sleep(300);
  int result = -1;
  if (mode == kModeUpload) {
    if (Tell(ctx_, ctx_.GetText(118), Buttons::OkCancel, Icon::Question) == Answer::Ok &&
        saveParameterFile)
      saveParameterFile();
    result = TransferAll(kModeUpload);
  } else {
    result = TransferAll(mode, assumedAll);
  }
  shell::MeterAdvance(ctx_, transferWeight_);
  shell::MeterReset(ctx_, 0);
  return result;
}

int TransferEngine::ReadStationIdentity(int station, std::span<std::uint16_t, kModelCells> out) {
  Sleep(10);
  const int reg = ctx_.catalogue->specialRegs.Reg(SpecialRegs::ModelCodeRegister, 0);
  const int r = link::LinkRead(ctx_, station, 2 * kModelCells, out, reg);
  if (r != link::kLinkOk) {
    std::fill(out.begin(), out.end(), std::uint16_t{0});
    return r;
  }
  std::uint16_t version[4] = {};
  return catalogue::ReadVersion(ctx_, *ctx_.store, station, version);
}

int TransferEngine::TransferAll(int mode, bool assumedAll) {
  auto& store = *ctx_.store;
  auto& link = ctx_.link;
  const int effective = mode == kModeDownload ? 1 : 0;
  const bool com = ComClassification(ctx_.classification);

  ctx_.transferBusy = 1;
  link.transferError.runningError = 0;
  link.transferError.lastError = 0;
  int result = -1;
  link.transferState = link::kTransferChecking;
  ShowStatus();
  shell::MeterReset(ctx_, 64);

  // A line that goes away ends the traffic; the stations it leaves undone
  // are reported once at the end instead of one "no answer" box each.
  incomplete_.fill(false);
  auto lineGoneFor = [&](int s) {
    if (!LineGone()) return false;
    incomplete_[s] = true;
    Deselect(ctx_, s);
    return true;
  };

  // Model check.
  if (mode == kModeUpload || mode == kModeDownload) {
    for (int s = 1; s <= link::kStationCount; ++s) {
      shell::MeterAdvance(ctx_, 1);
      if (!Selected(ctx_, s)) {
        shell::MeterAdvance(ctx_, 2 * s);
        continue;
      }
      if (lineGoneFor(s)) continue;
      const int shown = com && s == 1 ? 128 : s;
      std::array<std::uint16_t, kModelCells> read{};
      result = ReadStationIdentity(s, read);
      if (lineGoneFor(s)) continue;
      if (result != link::kLinkOk) {
        Tell(ctx_, ctx_.GetText(114) + StationTag(shown), Buttons::Ok, Icon::Warning);
        Deselect(ctx_, s);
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
        Tell(ctx_, ctx_.GetText(storedEmpty ? 192 : 111) + StationTag(shown), Buttons::Ok,
             Icon::Warning);
        Deselect(ctx_, s);
      } else if (ctx_.classification == 0 && stored[3] != 'E' && (mismatch & 0x70u)) {
        std::string text;
        for (int bit = 4; bit <= 6; ++bit)
          if (mismatch & (1u << bit)) text += ctx_.GetText(172 + bit) + StationTag(s) + "\n";
        text += ctx_.GetText(179);
        if (Tell(ctx_, text, Buttons::YesNo, Icon::Warning) != Answer::Yes) Deselect(ctx_, s);
      }
      shell::MeterAdvance(ctx_, 1);
    }
  }

  // Identity refresh.
  shell::MeterReset(ctx_, 64);
  bool stationFailed = false;
  std::array<bool, link::kStationCount + 1> answered{};
  if (effective == 0) {
    for (int s = 1; s <= link::kStationCount; ++s) {
      if (!Selected(ctx_, s)) continue;
      if (lineGoneFor(s)) continue;
      shell::MeterAdvance(ctx_, 1);
      std::array<std::uint16_t, kModelCells> read{};
      result = ReadStationIdentity(s, read);
      if (lineGoneFor(s)) continue;
      std::copy(read.begin(), read.end(), store.Record(s).modelCode);
      if (result == link::kLinkOk) {
        if (store.stationExists[s] == 1) answered[s] = true;
        shell::MeterAdvance(ctx_, 1);
      } else {
        Tell(ctx_, ctx_.GetText(114) + StationTag(s), Buttons::Ok, Icon::Warning);
        stationFailed = true;
        Deselect(ctx_, s);
      }
    }
  }
  if (mode == kModeOnlineStart && assumedAll)
    for (int s = 1; s <= link::kStationCount; ++s) store.stationExists[s] = answered[s] ? 1 : 0;

  // Block transfer.
  link.transferError.runningError = 0;
  link.transferError.lastError = 0;
  link.transferState = effective == 0 ? link::kTransferUploading : link::kTransferDownloading;
  ShowStatus();
  // The weight, from the stations the checks left selected.
  ComputeTransferWeight(mode);
  if (const int n = SelectedCount(ctx_); n > 0) shell::MeterReset(ctx_, n * transferWeight_);
  store.ClearUnsupported();
  if (effective == 1)
    DownloadPrepare();
  else
    store.RebuildLoopLists();
  stationsStarted_ = -1;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(ctx_, s)) continue;
    ++stationsStarted_;
    Sleep(10);
    TransferStation(effective, s, RegisterSpace::Holding);
    Sleep(10);
    if (effective == 0) TransferStation(0, s, RegisterSpace::Input);
  }
  link.transferState = link::kTransferIdle;
  shell::MeterReset(ctx_, 0);

  if (effective == 0) {
    if (stationFailed) {
      const std::string lists = StationLists(answered);
      Tell(ctx_, lists.empty() ? ctx_.GetText(193) : ctx_.GetText(134) + lists, Buttons::Ok,
           Icon::Information);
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
  if (gone || effective == 1) {
    const std::string lists = StationLists(incomplete_);
    if (!lists.empty()) {
      std::string text = ctx_.GetText(194) + lists;
      if (gone) text += "\n" + ctx_.link.portHandle->LastError();
      Tell(ctx_, text, Buttons::Ok, Icon::Warning);
      if (result == 0)
        result = link.transferError.lastError.load() != 0 ? link.transferError.lastError.load() : 1;
    }
  }
  ctx_.transferBusy = 0;
  link.transferState = link::kTransferIdle;
  ShowStatus();
  return result;
}

void TransferEngine::DownloadPrepare() {
  if (ComClassification(ctx_.classification)) return;
  auto& store = *ctx_.store;
  const auto& special = ctx_.catalogue->specialRegs;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(ctx_, s)) continue;
    const std::uint16_t one = 1;
    const int r = link::LinkWrite(ctx_, s, 2, std::span(&one, 1), kPrepareRegister);
    link::RecordLinkResult(ctx_, r);
    if (Failed(r)) incomplete_[s] = true;
  }
  for (int s = 1; s <= 16; ++s) {
    if (!Selected(ctx_, s)) continue;
    for (int role : kPreparedRoles) {
      for (int ch = 0; ch < 4; ++ch) {
        const int reg = special.Reg(role, ch);
        if (reg == 0) continue;  // the tables name no register for this role
        std::uint16_t value = 0;
        store.ReadValue(s, reg, value);
        if (store.CheckVersion(s - 1, reg) == 1) {
          store.MarkUnsupported(s - 1, reg, 1);
          continue;
        }
        const int r = link::LinkWrite(ctx_, s, 2, std::span(&value, 1), reg);
        if (r == link::kLinkOk)
          store.RecheckUnsupported(s - 1, reg, 1);
        else
          store.MarkUnsupported(s - 1, reg, 1);
        if (Failed(r)) incomplete_[s] = true;
      }
      shell::MeterAdvance(ctx_, kPreparedGroupUnits);
    }
  }
}

int TransferEngine::TransferStation(int mode, int station, RegisterSpace space) {
  if (station < 1 || station > link::kStationCount) return -1;
  auto& store = *ctx_.store;
  const auto& special = ctx_.catalogue->specialRegs;
  const auto& maps = ctx_.catalogue->usageMaps;
  const int index = station - 1;
  const bool writing = mode == kModeDownload;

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

  ctx_.link.currentStation = ComClassification(ctx_.classification) && station == 1 ? 128 : station;
  const bool holding = space == RegisterSpace::Holding;
  const int base = holding ? catalogue::kFirstHoldingRegister : catalogue::kFirstInputRegister;
  std::uint16_t* image =
      store.Record(station).registerImage + (base - catalogue::kFirstInputRegister);
  const int kind = KindIndexOf(ctx_.classification, store.Record(station).modelCode[3]);
  const auto& map = holding ? maps.holdingKind[kind] : maps.inputUsed[kind];
  const bool checkExcluded = writing && kind == 0 && !excluded.empty();
  auto isExcluded = [&](int reg) {
    return checkExcluded && std::find(excluded.begin(), excluded.end(), reg) != excluded.end();
  };

  if (mode == kModeUpload || mode == kModeDownload) store.MarkUnsupported(index, base, kRangeSize);

  int result = -1;
  int d = 0;
  // A re-read takes "COM_HANDLE" per transaction only, so it leaves the
  // port alone between them.
  const bool transfer = mode != kModeReread;
  while (ctx_.link.cancelRequest.load() == 0 && !(transfer && LineGone()) && d < kRangeSize) {
    if (map[d] != 0 && isExcluded(base + d)) {
      store.RecheckUnsupported(index, base + d, 1);
      ++d;
      continue;
    }
    int run = 0;
    while (run < kMaxRun && d + run < kRangeSize && map[d + run] != 0 &&
           !isExcluded(base + d + run))
      ++run;
    if (run == 0) {
      ++d;
      continue;
    }
    int cut = 0;
    while (cut < run && store.CheckVersion(index, base + d + cut) == 0) ++cut;
    if (cut == 0) {
      store.MarkUnsupported(index, base + d, 1);
      run = 1;
    } else {
      run = cut;
      if (writing) {
        Sleep(50);
        result = link::LinkWrite(ctx_, station, 2 * run,
                                 std::span<const std::uint16_t>(image + d, run), base + d);
      } else {
        result = link::LinkRead(ctx_, station, 2 * run, std::span<std::uint16_t>(image + d, run),
                                base + d);
      }
      if (result == link::kLinkOk)
        store.RecheckUnsupported(index, base + d, run);
      else
        store.MarkUnsupported(index, base + d, run);
      if (transfer && Failed(result)) incomplete_[station] = true;
    }
    d += run;
    shell::MeterAdvance(ctx_, run);
  }
  // Stopped early (cancelled, or the line went away): the rest is not done.
  if (transfer && std::any_of(map.begin() + d, map.end(), [](auto used) { return used != 0; }))
    incomplete_[station] = true;
  ctx_.link.currentStation = 0;
  return result;
}

int TransferEngine::StationScan() {
  auto& store = *ctx_.store;
  const auto& special = ctx_.catalogue->specialRegs;
  const int scanReg = special.Reg(SpecialRegs::ScanRegister, 0);
  const int maskReg = special.Reg(SpecialRegs::ScanMaskRegister, 0);
  const int extraReg = special.Reg(SpecialRegs::ScanExtraRegister, 0);
  int result = -1;
  if (scanReg >= 30001 && scanReg <= 49999) {
    std::uint16_t old = 0;
    result = link::LinkRead(ctx_, kScanStation, 2, std::span(&old, 1), scanReg);
    if (result == link::kLinkOk) {
      if (old != kScanCommand) {
        const std::uint16_t command = kScanCommand;
        link::LinkWrite(ctx_, kScanStation, 2, std::span(&command, 1), scanReg);
      }
      std::uint16_t mask[2] = {};
      std::uint16_t extra = 0;
      result = link::LinkRead(ctx_, kScanStation, 4, std::span(mask, 2), maskReg);
      const int extraResult = link::LinkRead(ctx_, kScanStation, 2, std::span(&extra, 1), extraReg);
      if (old != kScanCommand) link::LinkWrite(ctx_, kScanStation, 2, std::span(&old, 1), scanReg);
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
    ctx_.link.transferSelection[s - 1] = store.stationExists[s] == 1 ? 1 : 0;
  return result;
}

}  // namespace vrx::transfer
