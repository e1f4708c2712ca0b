/*
 * Turns a typed text or a chosen option into a register write for one cell. An EditTarget points
 * at a row's definition and its cached value. CommitText and CommitOption check the input and pass
 * it to Apply, which writes through the link and then updates the cache, the undo buffer and the
 * write mark and runs the dependent-register changes. RangeText, ValueText and Options build what
 * the dialogs show from the same definitions and special registers. Undo replays the stored
 * entries through Apply with undo recording off, and the station pick helpers fill a numbered
 * station list and read it back.
 */
#include "loader/editing/value_editor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/command_poll.h"
#include "loader/editing/dependent_changes.h"
#include "loader/link/link.h"
#include "loader/link/station_io.h"
#include "platform/user_port.h"

namespace vrx::editing {

using catalogue::ParaDef;
using catalogue::SpecialRegs;
namespace para_type = catalogue::para_type;

namespace {

inline constexpr int kRangeSeparator = 112;  // " to "
inline constexpr int kInvalidValue = 116;
inline constexpr int kExcludedInRelated = 128;

bool IsHolding(int reg) {
  // The holding registers are the half-open range of kHoldingCount registers starting at
  // kFirstHoldingRegister, and only these get a write mark.
  return reg >= catalogue::kFirstHoldingRegister &&
         reg < catalogue::kFirstHoldingRegister + catalogue::kHoldingCount;
}

// The value of a special parameter of the loop's channel; an unsupported or
// absent register counts as 0.
std::uint16_t Special(const catalogue::ValueContext& ctx, int loop, int role) {
  std::uint16_t v = 0;
  const int reg = ctx.special.Reg(role, loop % 4);
  // Four loops share a station: loop / 4 + 1 is the station and loop % 4 the channel, so loop 5
  // reads station 2, channel 1. A ReadValue result of 1 counts as 0, like an unassigned register.
  if (reg == 0 || ctx.store.ReadValue(loop / 4 + 1, reg, v) == 1) return 0;
  return v;
}

// The first byte of a two-byte character in the double-byte code pages.
bool IsLeadByte(std::string_view codePage, unsigned char b) {
  if (codePage == "CP932") return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  if (codePage == "CP936") return b >= 0x81 && b <= 0xFE;
  // Only these two code pages are treated as double-byte, and any other code page has no lead
  // bytes.
  return false;
}

// ASCII letters in lower case; the second byte of a double-byte character
// (which may have a letter's value) is kept.
std::string Lower(std::string_view s, std::string_view codePage) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    // After a lead byte, the next byte is stepped over unchanged, so a trail byte with a letter's
    // value is not lowered.
    if (IsLeadByte(codePage, b))
      ++i;
    else
      out[i] = static_cast<char>(std::tolower(b));
  }
  return out;
}

}  // namespace

namespace {

// The cell of row on the loop of the sheet's column, with its cache; an
// invalid target when the column has no loop or the row is outside the rows.
EditTarget MakeTarget(ParameterSheet& sheet, InputContext context, int column, int row) {
  EditTarget t;
  t.context = context;
  t.column = column;
  t.row = row;
  t.loop = sheet.LoopOfColumn(column);
  const bool related = context == InputContext::Related;
  auto& rows = related ? sheet.relatedRows : sheet.sheetRows;
  // The related screen is bounded by kSheetRowsMax and the sheet by how many rows its value cache
  // holds, so a row beyond the cache gives an invalid target.
  const int cached = related ? kSheetRowsMax : static_cast<int>(sheet.sheetValues.size());
  if (t.loop < 0 || t.loop >= catalogue::kLoops || row < 0 ||
      row >= static_cast<int>(rows.size()) || row >= cached)
    return t;
  t.definition = &rows[row];
  // The related screen caches one value per row, and the sheet caches one value per row and loop.
  t.cachedValue = related ? &sheet.relatedValues[row] : &sheet.sheetValues[row][t.loop];
  return t;
}

}  // namespace

EditTarget SheetTarget(ParameterSheet& sheet, int column, int row) {
  return MakeTarget(sheet, InputContext::Sheet, column, row);
}

EditTarget RelatedTarget(ParameterSheet& sheet, int column, int row) {
  return MakeTarget(sheet, InputContext::Related, column, row);
}

// A Parameter target has no sheet cell (column and row are -1) and caches into the caller's value,
// which must outlive the target.
EditTarget ParameterTarget(const catalogue::ParaDef& definition, int loop, std::uint16_t& value) {
  EditTarget t;
  t.context = InputContext::Parameter;
  t.column = -1;
  t.row = -1;
  t.loop = loop;
  t.definition = &definition;
  t.cachedValue = &value;
  return t;
}

catalogue::ValueContext ValueEditor::Values() const {
  return catalogue::ValueContext{env_.store, env_.catalogue.specialRegs};
}

std::string ValueEditor::RangeText(const EditTarget& target) {
  if (!target.Valid()) return {};
  const auto ctx = Values();
  const ParaDef& row = *target.definition;
  const int loop = target.loop;
  const std::string to = env_.texts.GetText(kRangeSeparator);
  const auto limits = catalogue::LimitsOf(ctx, loop, row);
  std::string low, high, unit;
  switch (row.dataType) {
    case para_type::RangeDecimal: {
      // Shown as stored: a falling range reads high to low, as set.
      const std::string_view limited = ctx.special.limitedValueId.data();
      // An empty limitedValueId matches no row. The limited row reads the channel's value-limit
      // pair and every other row reads the range pair.
      const bool isLimited = !limited.empty() && row.Id() == limited;
      const std::uint16_t l =
          Special(ctx, loop, isLimited ? SpecialRegs::ValueLimitLow : SpecialRegs::RangeLow);
      const std::uint16_t h =
          Special(ctx, loop, isLimited ? SpecialRegs::ValueLimitHigh : SpecialRegs::RangeHigh);
      low = catalogue::FormatValue(ctx, loop, l, row);
      high = catalogue::FormatValue(ctx, loop, h, row);
      unit = catalogue::SpecialOptionText(ctx, loop);
      break;
    }
    case para_type::SpanDecimal: {
      // Decimals come from DecimalsOf for this loop rather than from the row's own count alone.
      const int n = catalogue::DecimalsOf(ctx, loop, row.decimals);
      return catalogue::FormatFixed(limits.low, n) + to + catalogue::FormatFixed(limits.high, n) +
             " " + catalogue::SpecialOptionText(ctx, loop);
    }
    case para_type::AlarmSetting: {
      // Percent limits use the row's own decimals and end in "%" instead of a unit.
      if (limits.percent) {
        return catalogue::FormatFixed(limits.low, row.decimals) + to +
               catalogue::FormatFixed(limits.high, row.decimals) + "%";
      }
      const int n = catalogue::DecimalsOf(ctx, loop, row.decimals);
      // Absolute alarm limits are cast to int16_t, so a limit stored as 65535 shows as -1.
      return catalogue::FormatFixed(static_cast<std::int16_t>(limits.low), n) + to +
             catalogue::FormatFixed(static_cast<std::int16_t>(limits.high), n) + " " +
             catalogue::SpecialOptionText(ctx, loop);
    }
    default:
      low = catalogue::FormatValue(ctx, loop, static_cast<std::uint16_t>(limits.low), row);
      high = catalogue::FormatValue(ctx, loop, static_cast<std::uint16_t>(limits.high), row);
      // Other types take their unit from the row's first text.
      unit = std::string(row.Text(0));
      break;
  }
  return low + to + high + " " + unit;
}

std::string ValueEditor::ValueText(const EditTarget& target) const {
  if (!target.Valid()) return {};
  return catalogue::FormatValue(Values(), target.loop, *target.cachedValue, *target.definition);
}

EditResult ValueEditor::Refuse(int text, std::int64_t value) {
  EditResult r;
  r.outcome = EditOutcome::Refused;
  r.refusalText = text;
  r.value = value;
  // The warning is only shown when a port is set, but the result carries the text id either way.
  if (env_.port)
    env_.port->Message(env_.texts.GetText(text), platform::Buttons::Ok, platform::Icon::Warning);
  return r;
}

EditResult ValueEditor::CommitText(const EditTarget& target, std::string_view text) {
  if (!target.Valid()) return Refuse(kInvalidValue, 0);
  const auto ctx = Values();
  const ParaDef& row = *target.definition;
  const std::int64_t value = catalogue::ParseValue(ctx, target.loop, text, row);
  // Outside the related screen, a negative parsed time of day is refused before the range check.
  if (target.context != InputContext::Related && value < 0 && row.dataType == para_type::TimeOfDay)
    return Refuse(kInvalidValue, value);
  if (!catalogue::RangeCheck(ctx, target.loop, value, row)) return Refuse(kInvalidValue, value);
  // Only the sheet's edits adjust the dependents on a change; the related
  // screen does that itself once its dialog has closed.
  ApplyRules rules;
  rules.dependentOnChange = target.context != InputContext::Related;
  const EditResult r = Apply(target, value, rules);
  // A refusal from Apply, such as a running re-read, only becomes a shown warning here, because
  // Apply itself shows nothing.
  return r.outcome == EditOutcome::Refused ? Refuse(r.refusalText, value) : r;
}

EditResult ValueEditor::Apply(const EditTarget& target, std::int64_t value,
                              const ApplyRules& rules) {
  EditResult r;
  r.value = value;
  // The value is written as a 16-bit word, while r.value keeps the full parsed value.
  const auto word = static_cast<std::uint16_t>(value);
  const int station = target.Station();
  const int reg = target.Register();
  const ParaDef& row = *target.definition;
  r.oldValue = *target.cachedValue;
  // A re-read of the station fills the store from the module meanwhile: the
  // value shown may be stale, and the re-read could land over the new one.
  if (env_.polls.RereadRunning(station)) {
    r.outcome = EditOutcome::Refused;
    r.refusalText = text_id::kBusy;
    return r;
  }
  // With skipWhenHeld set and the link online, a value equal to the cache is not written again and
  // reports Unchanged.
  if (rules.skipWhenHeld && env_.link.onlineFlag.load() == 1 && *target.cachedValue == word) {
    r.outcome = EditOutcome::Unchanged;
    return r;
  }
  // A failed write leaves the cache, the undo buffer and the write mark untouched.
  if (link::WriteValue(env_.link, env_.store, station, reg, word) != 0) {
    r.outcome = EditOutcome::WriteFailed;
    return r;
  }
  r.outcome = EditOutcome::Written;
  const std::uint16_t old = *target.cachedValue;
  // Only a real change records undo, updates the cache and marks the register. Writing the same
  // value still counts as Written, but changed stays false.
  if (old != word) {
    r.changed = true;
    // Parameter targets are never recorded, since they have no sheet cell to undo into.
    if (rules.recordUndo && target.context != InputContext::Parameter)
      env_.undo.SetSingle(target.column, target.row, row.dataType, old, target.loop, reg);
    *target.cachedValue = word;
    if (IsHolding(reg)) env_.store.SetWriteMark(station, reg);
    if (rules.dependentOnChange) {
      ApplyDependentChanges(station, target.loop, reg, old);
      ++r.dependentRuns;
    }
  }
  r.triggerKind = env_.polls.CheckActionTrigger(station, target.loop, reg, word);
  // The action trigger is checked after every successful write, changed or not. A trigger or
  // dependentAlways runs the dependent changes, and dependentRuns counts each run.
  if (r.triggerKind >= 0 || rules.dependentAlways) {
    ApplyDependentChanges(station, target.loop, reg, old);
    ++r.dependentRuns;
  }
  return r;
}

std::vector<std::string> ValueEditor::Options(const EditTarget& target) const {
  std::vector<std::string> out;
  if (!target.Valid()) return out;
  const auto ctx = Values();
  const ParaDef& row = *target.definition;
  const double span = std::trunc(row.max - row.min + 1);
  // The count is max - min + 1, capped at kOptionSlots: min 0 and max 3 give four options, and a
  // non-finite or non-positive span gives none.
  int count = std::isfinite(span) && span > 0
                  ? static_cast<int>(std::min(span, double{catalogue::kOptionSlots}))
                  : 0;
  // The decimal point offers only what the input type and unit allow. The
  // special parameters were found by identifier, so the row is the decimal
  // point when it names the channel's decimal-point register.
  const int dpReg = ctx.special.Reg(SpecialRegs::DecimalPoint, target.Channel());
  if (dpReg != 0 && row.reg[target.Channel()] == dpReg)
    count = std::min(count, MaxDecimals(Special(ctx, target.loop, SpecialRegs::InputType),
                                        Special(ctx, target.loop, SpecialRegs::Unit)) +
                                1);
  for (int i = 0; i < count; ++i) out.emplace_back(row.Text(i));
  return out;
}

int ValueEditor::InitialSelection(const EditTarget& target) const {
  if (!target.Valid()) return -1;
  const std::uint16_t v = *target.cachedValue;
  // A cached value above max selects option 0, and a value with no option in the list selects
  // nothing (-1).
  const int selected = v <= target.definition->max ? v : 0;
  return selected < static_cast<int>(Options(target).size()) ? selected : -1;
}

int ValueEditor::FindEntry(const std::vector<std::string>& entries, std::string_view typed,
                           std::string_view codePage) {
  // An empty typed text matches nothing, rather than the first entry.
  if (typed.empty()) return -1;
  const std::string want = Lower(typed, codePage);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (Lower(entries[i], codePage).starts_with(want)) return static_cast<int>(i);
  return -1;
}

EditResult ValueEditor::CommitOption(const EditTarget& target, int selection,
                                     std::string_view typed) {
  if (!target.Valid()) return Refuse(kInvalidValue, selection);
  const auto entries = Options(target);
  if (selection < 0)
    selection = FindEntry(entries, typed, env_.port ? env_.port->CodePage() : std::string());
  if (selection < 0 || selection >= static_cast<int>(entries.size())) {
    EditResult r;
    // NoChoice is returned without any warning.
    r.outcome = EditOutcome::NoChoice;
    r.value = selection;
    return r;
  }
  // An option excluded for the channel is refused, and the related screen gets its own message for
  // it.
  if (catalogue::ExcludedIndex(*target.definition, target.Channel(), selection) !=
      catalogue::kNotExcluded)
    return Refuse(target.context == InputContext::Related ? kExcludedInRelated : kInvalidValue,
                  selection);
  ApplyRules rules;
  rules.dependentOnChange = false;
  // Option edits run the dependent changes once on every successful write, whether or not the
  // value changed, and never through the on-change path.
  rules.dependentAlways = true;
  const EditResult r = Apply(target, selection, rules);
  return r.outcome == EditOutcome::Refused ? Refuse(r.refusalText, selection) : r;
}

std::vector<std::string> ValueEditor::StationPickList(InputContext context) const {
  std::vector<std::string> out;
  auto add = [&](int station) {
    char text[32];
    // Entries read like " 0:St. 5", the list index and then the station, each padded to two
    // places. PickStation reads the station back from the last two characters.
    std::snprintf(text, sizeof text, "%2d:St.%2d", static_cast<int>(out.size()), station);
    out.emplace_back(text);
  };
  if (context == InputContext::PickMoveTo) {
    // MoveTo lists a block of 16 stations: 1 to 16 while the picked station is below 17, and 17 to
    // 32 otherwise.
    const int first = pickedStation < 17 ? 1 : 17;
    for (int s = first; s < first + 16; ++s) add(s);
  } else {
    // Every other pick lists only the stations the store marks as existing.
    for (int s = 1; s <= catalogue::kStations; ++s)
      if (env_.store.stationExists[s]) add(s);
  }
  return out;
}

int ValueEditor::PickStation(InputContext context, const std::vector<std::string>& entries,
                             int selection) {
  int station = 0;
  if (selection >= 0 && selection < static_cast<int>(entries.size()) &&
      entries[selection].size() >= 2)
    station = std::atoi(entries[selection].substr(entries[selection].size() - 2).c_str());
  (context == InputContext::PickMoveTo ? pickedDestination : pickedStation) = station;
  return station;
}

bool ValueEditor::RecalculatesDependents(int station) const {
  // Only a control module recalculates; the special registers are the
  // controller system's control list's, which only its modules have.
  const int kind = env_.store.ModuleKindOf(station);
  return env_.store.classification() == catalogue::Classification::ControllerSystem &&
         (kind == catalogue::kKindA || kind == catalogue::kKindB);
}

int ValueEditor::ApplyDependentChanges(int station, int loop, int reg, std::uint16_t oldValue) {
  const auto& special = env_.catalogue.specialRegs;
  const int channel = loop % 4;
  const int cls = RegisterClass(special, reg, channel);
  // A register with no class has no dependents.
  if (cls == 0) return 0;
  if (env_.link.onlineFlag.load() == 1) {
    // The module recalculates; the re-read shows what it made of it.
    env_.polls.StartReread(station, loop);
  } else if (RecalculatesDependents(station)) {
    // Offline, a recalculating module's dependents are recomputed straight into the store through
    // StoreRegisters, using the channel's holding usage maps and the old value.
    StoreRegisters regs(env_.store, station);
    Recalculate(regs, special, env_.catalogue.usageMaps.holdingKind[0],
                env_.catalogue.usageMaps.holdingChannel[0], channel, cls, oldValue);
  } else {
    // Other modules keep their other registers as they are: offline the
    // store does the same.
    return 0;
  }
  // The class is returned whenever a re-read was started or a recalculation done.
  return cls;
}

ValueEditor::UndoOutcome ValueEditor::Undo(
    const UndoLocate& locate, const std::function<void(const UndoEntry& entry)>& changed) {
  UndoOutcome outcome;
  // A copy: the buffer stays as it is (an undo does not empty it).
  const std::vector<UndoEntry> entries = env_.undo.entries;
  ApplyRules rules;
  // Undo writes even when the value equals the cache and records nothing, so the replay does not
  // grow the buffer it reads.
  rules.skipWhenHeld = false;
  rules.recordUndo = false;
  for (const UndoEntry& e : entries) {
    const std::optional<EditTarget> target = locate(e);
    // An entry that the caller can no longer locate stops the replay, and the earlier entries stay
    // written.
    if (!target) {
      outcome.halt = UndoHalt::NotShown;
      break;
    }
    const EditResult r = Apply(*target, e.value, rules);
    if (r.outcome == EditOutcome::Refused) {
      outcome.halt = UndoHalt::Refused;
      outcome.refusalText = r.refusalText;
      break;
    }
    if (r.outcome != EditOutcome::Written) {
      outcome.halt = UndoHalt::WriteFailed;
      break;
    }
    // The callback only runs for entries that actually changed the cached value.
    if (r.changed && changed) changed(e);
  }
  return outcome;
}

}  // namespace vrx::editing
