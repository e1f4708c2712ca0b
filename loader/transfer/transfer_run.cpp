#include "loader/transfer/transfer_run.h"

#include <algorithm>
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
#include "loader/link/transfer_status.h"

namespace vrx::transfer {

using catalogue::SpecialRegs;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

// The pause before each station's holding registers and after them.
constexpr int kStationWaitMs = 10;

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

// The alarm types as the store gives them (0 where the firmware lacks one).
AlarmTypes StoredAlarmTypes(catalogue::StationStore& store, const SpecialRegs& special,
                            int station) {
  AlarmTypes types{};
  for (int alarm = 1; alarm <= 5; ++alarm)
    for (int ch = 0; ch < catalogue::kChannels; ++ch)
      store.ReadValue(station, special.AlarmType(alarm, ch), types[alarm - 1][ch]);
  return types;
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

TransferRun::TransferRun(link::Link& link, catalogue::StationStore& store,
                         catalogue::Catalogue& catalogue, core::Meter& meter)
    : link_(link), store_(store), catalogue_(catalogue), meter_(meter) {}

platform::UserPort* TransferRun::Port() const {
  return link_.Surroundings().port;
}

std::string TransferRun::Text(int n) const {
  return link_.Surroundings().texts.GetText(n);
}

void TransferRun::NoteRefusal(int station, int firstRegister, int count, int result) {
  std::lock_guard lock(refusedMutex_);
  refused_.push_back({station, firstRegister, count, result});
}

std::vector<RefusedRun> TransferRun::RefusedRuns() const {
  std::lock_guard lock(refusedMutex_);
  return JoinedRuns(refused_);
}

void TransferRun::Sleep(int ms) {
  link_.Clock().SleepMs(static_cast<std::uint32_t>(ms));
}

bool TransferRun::LineGone() const {
  return link_.portHandle && link_.portHandle->LineGone();
}

bool TransferRun::LineGoneFor(int station) {
  if (!LineGone()) return false;
  incomplete_[station] = true;
  Deselect(link_.words, station);
  return true;
}

void TransferRun::ShowStatus() {
  if (auto* port = Port()) port->StatusText(link::TransferStatusText(link_));
}

int TransferRun::TransferThread(TransferMode mode, BackupOffer backup) {
  auto& store = store_;
  // An online start that found a station not defined reports what changed;
  // one that assumed all stations keeps only those that answer.
  DefinedStations kept{};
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
      result = RunTransfer(mode, false, backup);
    }
    // The loop lists follow what the transfer found; the store tells the
    // tree and the sheet.
    store.RebuildLoopLists();
    if (link_.portHandle) link::ClosePort(link_);
  }
  if (keep) ReportDefinedStationsChanged(kept);
  onlineStartMarker = 0;
  return result;
}

void TransferRun::ReportDefinedStationsChanged(const DefinedStations& before) {
  std::string list;
  for (int s = 1; s <= link::kStationCount; ++s)
    if (before[s] != store_.stationExists[s]) list += std::to_string(s) + ",";
  if (!list.empty())
    Tell(Port(), Text(text_id::kDefinedStationsChanged) + "=" + list, Buttons::Ok,
         Icon::Information);
}

void TransferRun::ComputeTransferWeight(TransferMode mode) {
  // The meter units of the selected stations on average, so that the block
  // transfer fills the meter as it ends.
  const RunPlanner planner(catalogue_, store_);
  long total = 0;
  int stations = 0;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(link_.words, s)) continue;
    total += planner.StationUnits(mode, s);
    ++stations;
  }
  transferWeight_ =
      stations > 0 ? std::max(1, static_cast<int>((total + stations - 1) / stations)) : 1;
}

int TransferRun::RunTransfer(TransferMode mode, bool assumedAll, BackupOffer backup) {
  if (mode == TransferMode::OnlineStart) Sleep(300);
  int result = -1;
  if (mode == TransferMode::Upload) {
    if (backup == BackupOffer::Ask &&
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

int TransferRun::ReadStationIdentity(int station, std::span<std::uint16_t, kModelCells> out) {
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

int TransferRun::TransferAll(TransferMode mode, bool assumedAll) {
  // An online start moves data as an upload does.
  const TransferMode effective =
      mode == TransferMode::Download ? TransferMode::Download : TransferMode::Upload;
  BeginRun();
  CheckOutcome outcome;
  if (mode == TransferMode::Upload || mode == TransferMode::Download) CheckModels(outcome);
  RefreshIdentities(mode, assumedAll, outcome);
  MoveBlocks(mode, effective);
  return EndRun(effective, outcome);
}

void TransferRun::BeginRun() {
  auto& words = link_.words;
  words.transferBusy = 1;
  words.transferError.runningError = 0;
  words.transferError.lastError = 0;
  {
    std::lock_guard lock(refusedMutex_);
    refused_.clear();
  }
  words.transferState = link::TransferState::Checking;
  ShowStatus();
  meter_.Reset(64);
  incomplete_.fill(false);
}

// Every selected station must answer with the model code the store holds;
// one that does not is left out of the transfer.
void TransferRun::CheckModels(CheckOutcome& outcome) {
  const bool com = catalogue::IsCommunication(store_.classification());
  for (int s = 1; s <= link::kStationCount; ++s) {
    meter_.Advance(1);
    if (!Selected(link_.words, s)) {
      meter_.Advance(2 * s);
      continue;
    }
    if (LineGoneFor(s)) continue;
    std::array<std::uint16_t, kModelCells> read{};
    outcome.result = ReadStationIdentity(s, read);
    if (LineGoneFor(s)) continue;
    if (outcome.result != link::kLinkOk) {
      const int shown = com && s == 1 ? 128 : s;
      Tell(Port(), Text(text_id::kNoResponse) + StationTag(shown), Buttons::Ok, Icon::Warning);
      Deselect(link_.words, s);
      continue;
    }
    CompareModel(s, read, com);
    meter_.Advance(1);
  }
}

// The first four characters (five for the communication module at station
// 1) must match; on a controller, other differences in positions 5..7 are
// the user's to accept.
void TransferRun::CompareModel(int s, std::span<const std::uint16_t, kModelCells> read, bool com) {
  const int shown = com && s == 1 ? 128 : s;
  const auto& stored = store_.Record(s).modelCode;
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
    if (Tell(Port(), text, Buttons::YesNo, Icon::Warning) != Answer::Yes) Deselect(link_.words, s);
  }
}

// An upload takes the model codes and firmware versions from the modules.
void TransferRun::RefreshIdentities(TransferMode mode, bool assumedAll, CheckOutcome& outcome) {
  auto& store = store_;
  meter_.Reset(64);
  if (mode != TransferMode::Download) {
    for (int s = 1; s <= link::kStationCount; ++s) {
      if (!Selected(link_.words, s)) continue;
      if (LineGoneFor(s)) continue;
      meter_.Advance(1);
      std::array<std::uint16_t, kModelCells> read{};
      outcome.result = ReadStationIdentity(s, read);
      if (LineGoneFor(s)) continue;
      std::copy(read.begin(), read.end(), store.Record(s).modelCode);
      if (outcome.result == link::kLinkOk) {
        if (store.stationExists[s] == 1) outcome.answered[s] = true;
        meter_.Advance(1);
      } else {
        // A station an online start only assumed is no fault of its own when
        // it is silent: the list of the stations that answered says it once
        // instead of one box for each empty position of the line.
        if (!(mode == TransferMode::OnlineStart && assumedAll))
          Tell(Port(), Text(text_id::kNoResponse) + StationTag(s), Buttons::Ok, Icon::Warning);
        outcome.stationFailed = true;
        Deselect(link_.words, s);
      }
    }
  }
  if (mode == TransferMode::OnlineStart && assumedAll)
    for (int s = 1; s <= link::kStationCount; ++s)
      store.stationExists[s] = outcome.answered[s] ? 1 : 0;
}

// The registers of the stations the checks left selected, one station after
// the other.
void TransferRun::MoveBlocks(TransferMode mode, TransferMode effective) {
  auto& words = link_.words;
  words.transferError.runningError = 0;
  words.transferError.lastError = 0;
  words.transferState = effective == TransferMode::Upload ? link::TransferState::Uploading
                                                          : link::TransferState::Downloading;
  ShowStatus();
  // The weight, from the stations the checks left selected.
  ComputeTransferWeight(mode);
  if (const int n = SelectedCount(words); n > 0) meter_.Reset(n * transferWeight_);
  store_.ClearUnsupported();
  if (effective == TransferMode::Download)
    DownloadPrepare();
  else
    store_.RebuildLoopLists();
  stationsStarted_ = -1;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(words, s)) continue;
    ++stationsStarted_;
    Sleep(kStationWaitMs);
    TransferStation(effective, s, RegisterSpace::Holding);
    Sleep(kStationWaitMs);
    if (effective == TransferMode::Upload)
      TransferStation(TransferMode::Upload, s, RegisterSpace::Input);
  }
  words.transferState = link::TransferState::Idle;
  meter_.Reset(0);
}

int TransferRun::EndRun(TransferMode effective, const CheckOutcome& outcome) {
  auto& error = link_.words.transferError;
  int result = outcome.result;
  if (effective == TransferMode::Upload) {
    if (outcome.stationFailed) {
      const std::string lists = StationLists(outcome.answered);
      Tell(Port(),
           lists.empty() ? Text(text_id::kNoStationResponded)
                         : Text(text_id::kSomeStationsSilent) + lists,
           Buttons::Ok, Icon::Information);
      result = 1;
    }
    store_.ClearWriteMarks();
  }
  const int running = error.runningError.load();
  if (running != 0 && running != link::kIllegalDataAddress && running != link::kIllegalDataValue)
    error.lastError = running;
  result = ReportUndone(effective, result);
  // Refusals are no error of the line, yet those registers were not moved:
  // the user learns which, whatever else was said.
  if (const std::vector<RefusedRun> refused = RefusedRuns(); !refused.empty())
    Tell(Port(), Text(text_id::kRegistersRefused) + RefusedRunLines(refused), Buttons::Ok,
         Icon::Warning);
  link_.words.transferBusy = 0;
  link_.words.transferState = link::TransferState::Idle;
  ShowStatus();
  return result;
}

// What was left undone: after a lost line always (the user has to know
// that the store or the modules hold a part only), and after a download
// also when it was cancelled or a run failed, since a module then holds
// a mix of old and new values.
int TransferRun::ReportUndone(TransferMode effective, int result) {
  auto& error = link_.words.transferError;
  const bool gone = LineGone();
  if (gone) {
    if (error.lastError.load() == 0) error.lastError = link::kPortNotOpen;
    result = error.lastError.load();
  }
  if (gone || effective == TransferMode::Download) {
    const std::string lists = StationLists(incomplete_);
    if (!lists.empty()) {
      std::string text = Text(text_id::kTransferIncomplete) + lists;
      if (gone) text += "\n" + link_.portHandle->LastError();
      Tell(Port(), text, Buttons::Ok, Icon::Warning);
      if (result == 0) result = error.lastError.load() != 0 ? error.lastError.load() : 1;
    }
  }
  return result;
}

void TransferRun::DownloadPrepare() {
  if (catalogue::IsCommunication(store_.classification())) return;
  for (int s = 1; s <= link::kStationCount; ++s) {
    if (!Selected(link_.words, s)) continue;
    const std::uint16_t one = 1;
    const int r = link::LinkWrite(link_, s, 2, std::span(&one, 1), kPrepareRegister);
    link::RecordLinkResult(link_, r);
    if (Failed(r)) incomplete_[s] = true;
    if (Refusal(r)) NoteRefusal(s, kPrepareRegister, 1, r);
  }
  const RunPlanner planner(catalogue_, store_);
  for (int s = 1; s <= 16; ++s) {
    if (!Selected(link_.words, s)) continue;
    for (const PreparedRole& role : planner.PreparedRoles(s)) {
      for (const RunStep& step : role.steps) WritePrepared(s, step);
      meter_.Advance(kPreparedGroupUnits);
    }
  }
}

void TransferRun::WritePrepared(int station, const RunStep& step) {
  const int reg = step.firstRegister;
  if (step.kind != StepKind::Move) {
    store_.MarkUnsupported(station, reg, 1);
    return;
  }
  std::uint16_t value = 0;
  store_.ReadValue(station, reg, value);
  const int r = link::LinkWrite(link_, station, 2, std::span(&value, 1), reg);
  if (r == link::kLinkOk)
    store_.RecheckUnsupported(station, reg, 1);
  else
    store_.MarkUnsupported(station, reg, 1);
  if (Failed(r)) incomplete_[station] = true;
  if (Refusal(r)) NoteRefusal(station, reg, 1, r);
}

int TransferRun::TransferStation(TransferMode mode, int station, RegisterSpace space) {
  if (station < 1 || station > link::kStationCount) return -1;
  const auto& special = catalogue_.specialRegs;
  const std::vector<int> excluded =
      ExcludedSetpoints(special, StoredAlarmTypes(store_, special, station));
  link_.words.currentStation =
      catalogue::IsCommunication(store_.classification()) && station == 1 ? 128 : station;
  const std::vector<RunStep> steps =
      RunPlanner(catalogue_, store_).StationSteps(mode, station, space, excluded);
  if (mode == TransferMode::Upload || mode == TransferMode::Download) {
    const bool holding = space == RegisterSpace::Holding;
    store_.MarkUnsupported(
        station, holding ? catalogue::kFirstHoldingRegister : catalogue::kFirstInputRegister,
        kRangeSize);
  }

  int result = -1;
  int firstFailure = 0;  // of a re-read: its first line error
  // A re-read takes "COM_HANDLE" per transaction only, so it leaves the
  // port alone between them.
  const bool transfer = mode != TransferMode::Reread;
  std::size_t next = 0;  // the first step not carried out
  bool stopped = false;
  for (; next < steps.size(); ++next) {
    if (link_.words.cancelRequest.load() != 0 || (transfer && LineGone())) {
      stopped = true;
      break;
    }
    const RunStep& step = steps[next];
    if (step.kind != StepKind::Move) {
      MarkWithoutTraffic(station, step);
      continue;
    }
    result = MoveRun(mode, station, step);
    if (transfer && Failed(result)) incomplete_[station] = true;
    if (transfer && Refusal(result)) NoteRefusal(station, step.firstRegister, step.count, result);
    if (Failed(result) && firstFailure == 0) firstFailure = result;
    meter_.Advance(step.count);
    // Without a port every further run fails the same way, and each would
    // tell it again.
    if (PortFailure(result)) {
      ++next;
      stopped = true;
      break;
    }
  }
  // Stopped early (cancelled, or the line went away): the rest is not done.
  if (transfer && next < steps.size()) incomplete_[station] = true;
  link_.words.currentStation = 0;
  // A re-read tells whether the whole station was read: its first line
  // error, else -1 when it was stopped before the end.
  if (!transfer) return firstFailure != 0 ? firstFailure : stopped ? -1 : 0;
  return result;
}

void TransferRun::MarkWithoutTraffic(int station, const RunStep& step) {
  switch (step.kind) {
    case StepKind::Lacked: store_.MarkUnsupported(station, step.firstRegister, 1); break;
    case StepKind::Excluded: store_.RecheckUnsupported(station, step.firstRegister, 1); break;
    case StepKind::TooOld:
      store_.MarkUnsupported(station, step.firstRegister, 1);
      meter_.Advance(1);
      break;
    case StepKind::Move: break;
  }
}

int TransferRun::MoveRun(TransferMode mode, int station, const RunStep& step) {
  const int reg = step.firstRegister;
  std::uint16_t* values =
      store_.Record(station).registerImage + (reg - catalogue::kFirstInputRegister);
  if (step.waitMs > 0) Sleep(step.waitMs);
  const int result = mode == TransferMode::Download
                         ? link::LinkWrite(link_, station, 2 * step.count,
                                           std::span<const std::uint16_t>(values, step.count), reg)
                         : link::LinkRead(link_, station, 2 * step.count,
                                          std::span<std::uint16_t>(values, step.count), reg);
  if (result == link::kLinkOk)
    store_.RecheckUnsupported(station, reg, step.count);
  else
    store_.MarkUnsupported(station, reg, step.count);
  return result;
}

int TransferRun::StationScan() {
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
