/*
 * Implements the in-image copies and the station move at three levels. Record steps copy raw
 * uint16 register ranges or whole records with memcpy. Checks return a CopyCheck in a fixed order,
 * so the first failing rule decides the refusal. Store operations rerun their check, change
 * nothing unless it passes, and then report the touched register ranges through Changed or rebuild
 * the loop lists. The dialog glue builds list contents and asks the user through UserPort before
 * calling the store operations. Refusals are shown through CheckText, falling back to the
 * invalid-setting text.
 */
#include "loader/utility/station_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "platform/user_port.h"

namespace vrx::utility {

using catalogue::kStations;
using catalogue::StationRecord;
using catalogue::StationStore;

namespace {

// The model code cells a move clears: the 13 characters a code has.
constexpr int kModelCodeCells = 13;

// Offset of the first holding register inside registerImage, whose index 0 is the first input
// register.
constexpr std::size_t kHoldingStart =
    catalogue::kFirstHoldingRegister - catalogue::kFirstInputRegister;

bool ValidStation(int s) {
  return s >= 1 && s <= kStations;
}
bool ValidChannel(int c) {
  return c >= 1 && c <= catalogue::kChannels;
}

std::uint16_t* ChannelBlock(StationRecord& r, int channel) {
  // Channel c's block begins c*1000 values past the first holding register, e.g. channel 2 at
  // kHoldingStart + 2000.
  return r.registerImage + kHoldingStart + static_cast<std::size_t>(kChannelBlock * channel);
}

// The first register of a channel's block.
int ChannelBlockRegister(int channel) {
  // The same offset as ChannelBlock expressed as a register number, used to report changed ranges
  // to the store.
  return catalogue::kFirstHoldingRegister + kChannelBlock * channel;
}

bool IsControl(int kind) {
  return kind == catalogue::kKindA || kind == catalogue::kKindB;
}
bool IsAnalog(int kind) {
  return kind == catalogue::kKindAnalog || kind == catalogue::kKindAnalogInput ||
         kind == catalogue::kKindAnalogOutput;
}

// Whether a module of this kind may take the values of the source's kind.
bool KindsMatch(int source, int target) {
  // The two control kinds accept each other; an analog kind accepts only itself, e.g. an
  // analog-input source refuses a plain analog target; any other source kind accepts every target.
  if (IsControl(source)) return IsControl(target);
  if (IsAnalog(source)) return target == source;
  return true;  // no rule for other kinds
}

void Tell(platform::UserPort* port, const catalogue::TextTable& texts, int text) {
  // With a null port the warning is silently skipped.
  if (port) port->Message(texts.GetText(text), platform::Buttons::Ok, platform::Icon::Warning);
}

bool Ask(platform::UserPort* port, const catalogue::TextTable& texts, int text) {
  // A null port counts as a refusal, so RunUtilityCopy copies nothing without a port to ask.
  return port && port->Message(texts.GetText(text), platform::Buttons::OkCancel,
                               platform::Icon::Question) == platform::Answer::Ok;
}

std::vector<std::string> Numbers(int first, int last) {
  std::vector<std::string> out;
  // E.g. Numbers(1, 4) yields "1", "2", "3", "4"; first > last yields an empty list.
  for (int n = first; n <= last; ++n) out.push_back(std::to_string(n));
  return out;
}

std::vector<std::string> DefinedStations(const StationStore& store, int half) {
  std::vector<std::string> out;
  // Half 0 scans stations 1..16 and half 1 scans 17..32; stationExists is indexed by station
  // number, not from 0.
  for (int s = half * kHalf + 1; s <= (half + 1) * kHalf; ++s)
    if (store.stationExists[s]) out.push_back(std::to_string(s));
  return out;
}

}  // namespace

int CheckText(CopyCheck check) {
  // Only ReversedRange and KindMismatch have texts; every other refusal returns 0 and
  // RunUtilityCopy shows the invalid-setting text instead.
  switch (check) {
    case CopyCheck::ReversedRange: return text_id::kInvalidSetting;
    case CopyCheck::KindMismatch: return text_id::kCheckTheData;
    default: return 0;
  }
}

std::string CheckReason(CopyCheck check) {
  switch (check) {
    case CopyCheck::Ok: return {};
    case CopyCheck::ReversedRange: return "the last target comes before the first";
    case CopyCheck::KindMismatch: return "a target module is not of the source's kind";
    case CopyCheck::NotDefined: return "the source station is not defined";
    case CopyCheck::OtherHalf:
      return "the target lies in the other half of the line (1..16 and 17..32 do not mix)";
    case CopyCheck::NoSuchStation: return "stations are 1..32";
    case CopyCheck::NoSuchChannel: return "channels are 1..4";
    case CopyCheck::NotControlHalf: return "channels are copied on stations 1..16 only";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

void CopyChannelBlock(StationRecord& record, int fromChannel, int toChannel) {
  // An invalid or identical channel is a silent no-op, which lets CopyChannels loop over a target
  // range that contains the source channel.
  if (!ValidChannel(fromChannel) || !ValidChannel(toChannel) || fromChannel == toChannel) return;
  std::memcpy(ChannelBlock(record, toChannel), ChannelBlock(record, fromChannel),
              sizeof(std::uint16_t) * kChannelBlock);
}

void CopyHoldingValues(const StationRecord& from, StationRecord& to) {
  // A self-copy is skipped because memcpy may not overlap its source and destination.
  if (&from == &to) return;
  std::memcpy(to.registerImage + kHoldingStart, from.registerImage + kHoldingStart,
              sizeof(std::uint16_t) * catalogue::kHoldingCount);
}

void MoveRecord(StationRecord& from, StationRecord& to) {
  if (&from == &to) return;
  // Copies the whole record bytewise, then marks the source undefined by clearing only its defined
  // flag, version validity and model code cells.
  std::memcpy(&to, &from, sizeof(StationRecord));
  from.existsCopy = 0;
  from.versionValid = 0;
  std::fill_n(from.modelCode, kModelCodeCells, std::uint16_t{0});
}

CopyCheck CheckChannelCopy(const StationStore& store, int station, int fromChannel,
                           int firstChannel, int lastChannel) {
  // The order fixes the reported refusal: station 20 gives NotControlHalf even when it is
  // undefined, and an undefined station is reported before any bad channel.
  if (!ValidStation(station)) return CopyCheck::NoSuchStation;
  if (HalfOf(station) != 0) return CopyCheck::NotControlHalf;
  if (!store.stationExists[station]) return CopyCheck::NotDefined;
  if (!ValidChannel(fromChannel) || !ValidChannel(firstChannel) || !ValidChannel(lastChannel))
    return CopyCheck::NoSuchChannel;
  // Checked last, after all three channel numbers are known to be in 1..4.
  if (lastChannel < firstChannel) return CopyCheck::ReversedRange;
  return CopyCheck::Ok;
}

CopyCheck CheckStationCopy(const StationStore& store, int fromStation, int firstStation,
                           int lastStation) {
  if (!ValidStation(fromStation) || !ValidStation(firstStation) || !ValidStation(lastStation))
    return CopyCheck::NoSuchStation;
  if (!store.stationExists[fromStation]) return CopyCheck::NotDefined;
  const int half = HalfOf(fromStation);
  // Both ends must share the source's half; e.g. source 3 with targets 10..20 gives OtherHalf.
  if (HalfOf(firstStation) != half || HalfOf(lastStation) != half) return CopyCheck::OtherHalf;
  // The kinds are looked at before the order of the range, as the dialog
  // does; a reversed range holds no station to look at.
  if (half == 0) {
    // Kinds are compared only in half 0; undefined targets in the range are not checked.
    const int source = store.ModuleKindOf(fromStation);
    for (int s = firstStation; s <= lastStation; ++s)
      if (store.stationExists[s] && !KindsMatch(source, store.ModuleKindOf(s)))
        return CopyCheck::KindMismatch;
  }
  // Reached only when no defined target in the range failed the kind comparison.
  if (lastStation < firstStation) return CopyCheck::ReversedRange;
  return CopyCheck::Ok;
}

CopyCheck CheckMove(const StationStore& store, int from, int to) {
  if (!ValidStation(from) || !ValidStation(to)) return CopyCheck::NoSuchStation;
  if (!store.stationExists[from]) return CopyCheck::NotDefined;
  // A move is never refused for being onto a defined station; the target's record is overwritten.
  if (HalfOf(from) != HalfOf(to)) return CopyCheck::OtherHalf;
  return CopyCheck::Ok;
}

CopyCheck CopyChannels(StationStore& store, int station, int fromChannel, int firstChannel,
                       int lastChannel) {
  const CopyCheck check = CheckChannelCopy(store, station, fromChannel, firstChannel, lastChannel);
  if (check != CopyCheck::Ok) return check;
  // If fromChannel lies in the range, its own iteration is a no-op in CopyChannelBlock.
  for (int t = firstChannel; t <= lastChannel; ++t)
    CopyChannelBlock(store.Record(station), fromChannel, t);
  // One range covers every target block; e.g. channels 2..3 report kFirstHoldingRegister+2000
  // through kFirstHoldingRegister+3999.
  store.Changed(station, ChannelBlockRegister(firstChannel),
                ChannelBlockRegister(lastChannel + 1) - 1);
  return check;
}

CopyCheck CopyStations(StationStore& store, int fromStation, int firstStation, int lastStation) {
  const CopyCheck check = CheckStationCopy(store, fromStation, firstStation, lastStation);
  if (check != CopyCheck::Ok) return check;
  for (int s = firstStation; s <= lastStation; ++s) {
    // The source station may lie in the range; its copy is skipped, but it is still reported as
    // changed.
    CopyHoldingValues(store.Record(fromStation), store.Record(s));
    store.Changed(s, catalogue::kFirstHoldingRegister,
                  catalogue::kFirstHoldingRegister + catalogue::kHoldingCount - 1);
  }
  return check;
}

CopyCheck MoveStation(StationStore& store, int from, int to) {
  const CopyCheck check = CheckMove(store, from, to);
  // A move onto itself passes the check and returns Ok without changing anything.
  if (check != CopyCheck::Ok || from == to) return check;
  MoveRecord(store.Record(from), store.Record(to));
  // The unsupported marks go with the station, as its version does.
  store.ClearUnsupported(to);
  // The marks live in the store, not the record, so MoveRecord does not carry them; each of the
  // kRegisterCount registers from the first input register is copied one by one.
  for (int reg = catalogue::kFirstInputRegister;
       reg < catalogue::kFirstInputRegister + catalogue::kRegisterCount; ++reg)
    if (store.IsUnsupported(from, reg)) store.MarkUnsupported(to, reg, 1);
  // Clearing the source comes after the copy loop, which still reads the source's marks.
  store.ClearUnsupported(from);
  store.stationExists[from] = 0;
  store.stationExists[to] = 1;
  // Called last, after both defined flags have been switched.
  store.RebuildLoopLists();
  return check;
}

UtilityTabSetup SetUpUtilityTab(const StationStore& store, UtilityTab tab) {
  UtilityTabSetup setup;
  // The arrow text is the same on every tab.
  setup.arrowText = text_id::kCopyRangeArrow;
  if (tab == UtilityTab::ChannelCopy) {
    setup.fromText = text_id::kChannelCopyFrom;
    setup.toText = text_id::kChannelCopyTo;
    // Channel copy offers only defined stations of 1..16, matching CheckChannelCopy's
    // NotControlHalf rule.
    setup.fromStations = DefinedStations(store, 0);
    setup.fromChannels = Numbers(1, catalogue::kChannels);
    setup.firstTargets = setup.fromChannels;
    setup.lastTargets = setup.fromChannels;
    setup.channelShown = true;
    return setup;
  }
  setup.fromText = text_id::kStationCopyFrom;
  setup.toText = text_id::kStationCopyTo;
  // Station-copy targets are the same defined stations as the sources, so undefined stations are
  // never offered as targets.
  setup.fromStations = DefinedStations(store, tab == UtilityTab::StationCopyControl ? 0 : 1);
  setup.firstTargets = setup.fromStations;
  setup.lastTargets = setup.fromStations;
  return setup;
}

UtilityOutcome RunUtilityCopy(const UtilitySurroundings& env, UtilityTab tab,
                              const UtilitySelection& sel) {
  // Stays Cancelled when the question is declined or there is no port.
  UtilityOutcome outcome = UtilityOutcome::Cancelled;
  const bool channels = tab == UtilityTab::ChannelCopy;
  if (Ask(env.port, env.texts,
          channels ? text_id::kChannelCopyQuestion : text_id::kStationCopyQuestion)) {
    // The operations rerun their checks, so a selection from the lists is validated again here.
    const CopyCheck check =
        channels ? CopyChannels(env.store, sel.station, sel.fromChannel, sel.first, sel.last)
                 : CopyStations(env.store, sel.station, sel.first, sel.last);
    if (check == CopyCheck::Ok) {
      outcome = UtilityOutcome::Copied;
    } else {
      outcome = UtilityOutcome::Refused;
      // The lists offer nothing else; anything the texts do not name is
      // told as an invalid setting.
      const int text = CheckText(check);
      // Only refusals get a message; a successful copy shows nothing.
      Tell(env.port, env.texts, text ? text : text_id::kInvalidSetting);
    }
  }
  return outcome;
}

std::string MoveQuestion(const catalogue::TextTable& texts, int from, int to) {
  char line[32];
  // %2d pads to two columns, e.g. 3 and 9 give "St. 3 -> St. 9".
  std::snprintf(line, sizeof line, "St.%2d -> St.%2d", from, to);
  return texts.GetText(text_id::kMoveStationQuestion) + "\n" + line;
}

int RunMoveStation(const MoveSurroundings& env, const PickSourceStation& pickSource,
                   const PickDestinationStation& pickDestination) {
  StationStore& store = env.store;
  // The move is offered only for the controller-system classification; otherwise nothing is picked
  // or asked.
  if (store.classification() != catalogue::Classification::ControllerSystem) return 0;
  bool coded = false;
  // At least one defined station must have a non-zero first model-code cell, or the move ends
  // before any pick.
  for (int s = 1; s <= kStations; ++s)
    coded = coded || (store.stationExists[s] && store.Record(s).modelCode[0] != 0);
  if (!coded) return 0;
  const int from = pickSource();
  // A cancelled pick returns 0, which fails ValidStation.
  if (!ValidStation(from) || !store.stationExists[from]) return 0;
  const int to = pickDestination(from);
  if (!ValidStation(to)) return 0;
  // The box defaults to No, and a null port or any answer but Yes ends with no change.
  if (!env.port ||
      env.port->Message(MoveQuestion(env.texts, from, to), platform::Buttons::YesNoDefaultNo,
                        platform::Icon::Warning) != platform::Answer::Yes)
    return 0;
  // Picking the source itself returns 0, although MoveStation would report Ok.
  if (from == to || MoveStation(store, from, to) != CopyCheck::Ok) return 0;
  return to;
}

}  // namespace vrx::utility
