// vrxctl set: parameters of one station and channel by identifier, in a
// parameter file (offline) or in the module (online). set goes through the
// editor the sheet's value input uses, so a value is checked, marked and
// followed up exactly as when it is typed into the sheet.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <regex>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/parameter_request.h"
#include "common/parse_int.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"
#include "loader/editing/command_poll.h"
#include "loader/editing/editing_session.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/value_editor.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "loader/transfer/parameter_file_edit.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/file_edit_lock.h"

namespace vrx::cli {

namespace {

using catalogue::ParaDef;
using core::LoaderContext;
namespace para_type = catalogue::para_type;

constexpr int kDefaultPollTimeoutS = 30;

// "STATION REGISTER OLD NEW", one line per register changed.
int PrintChanges(const std::vector<transfer::RegisterChange>& changes) {
  for (const transfer::RegisterChange& c : changes)
    std::printf("%d %d %u %u\n", c.station, c.reg, c.oldValue, c.newValue);
  if (std::fflush(stdout) != 0)
    return Refused(std::string("cannot write the changes: ") + std::strerror(errno));
  return 0;
}

// Follows each command poll and re-read the editor starts, as the poll dialog
// does with its timer, up to the time limit.
class PollFollower {
 public:
  PollFollower(LoaderContext& ctx, transfer::TransferEngine& engine, int limitSeconds)
      : ctx_(ctx), engine_(engine), limitMs_(limitSeconds * 1000), limitSeconds_(limitSeconds) {}

  void Follow(const std::shared_ptr<editing::CommandPoll>& poll) {
    if (!failure_.empty()) return;  // the command stops at the first failure
    poll->Open();
    const bool command = poll->Phase() == editing::PollPhase::Polling;
    for (int waited = 0; poll->Phase() != editing::PollPhase::Closed;
         waited += editing::kPollTimerMs) {
      if (waited >= limitMs_) {
        const bool stillPolling = poll->Phase() == editing::PollPhase::Polling;
        poll->Cancel();
        engine_.WaitStationReread(poll->Station());
        failure_ = (stillPolling ? "the module did not end the command " + current_
                                 : "re-reading station " + std::to_string(poll->Station()) +
                                       " after " + current_ + " did not end") +
                   " within " + std::to_string(limitSeconds_) + " s (--poll-timeout); given up";
        return;
      }
      ctx_.link.Clock().SleepMs(editing::kPollTimerMs);
      poll->Tick();
    }
    const int reread = engine_.RereadResult(poll->Station());
    if (reread != 0)
      failure_ = "re-reading station " + std::to_string(poll->Station()) + " after " +
                 (command ? "the command " : "") + current_ + " failed: " + LinkFailure(reread);
  }
  void SetCurrent(const std::string& label) { current_ = label; }
  const std::string& Failure() const { return failure_; }

 private:
  LoaderContext& ctx_;
  transfer::TransferEngine& engine_;
  int limitMs_;
  int limitSeconds_;
  std::string current_;
  std::string failure_;
};

const char* SyntaxOf(int type) {
  switch (type) {
    case para_type::Unsigned: return "a whole number";
    case para_type::Hex: return "a hexadecimal word (e.g. 0A1F)";
    case para_type::TimeOfDay: return "a time of day HH:MM";
    case para_type::BitPattern: return "a pattern of four 0 or 1 (e.g. 0101)";
    default: return "a number";
  }
}

// Whether the whole text is a value of the type. The editor reads texts the
// way the dialog did (up to the first character that does not fit, "abc"
// as 0); a command line must not turn a typing error into a value.
bool Parsable(int type, const std::string& text) {
  static const std::regex kDecimal(R"(\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*)");
  static const std::regex kInteger(R"(\s*[+-]?\d+\s*)");
  static const std::regex kHex(R"(\s*[+-]?(0[xX])?[0-9A-Fa-f]+\s*)");
  static const std::regex kTime(R"(\s*\d+:\d+\s*)");
  static const std::regex kPattern(R"(\s*[01]{4}\s*)");
  switch (type) {
    case para_type::Unsigned: return std::regex_match(text, kInteger);
    case para_type::Hex: return std::regex_match(text, kHex);
    case para_type::TimeOfDay: return std::regex_match(text, kTime);
    case para_type::BitPattern: return std::regex_match(text, kPattern);
    default: return std::regex_match(text, kDecimal);
  }
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The option a typed selection names: the text the sheet shows (exactly,
// else ignoring case), else the option number. -1 for none. The shown text
// comes first so that what get prints selects the same option again, also
// where option texts are numbers of their own ("1:1 stop bit").
int OptionIndex(const std::vector<std::string>& entries, const std::string& typed) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (catalogue::OptionShownPart(entries[i]) == typed) return static_cast<int>(i);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (Lower(std::string(catalogue::OptionShownPart(entries[i]))) == Lower(typed))
      return static_cast<int>(i);
  if (const auto n = ParseInt<int>(typed); n && *n >= 0 && *n < static_cast<int>(entries.size()))
    return *n;
  return -1;
}

// Sets values through the editing session's value editor, as the value
// input does, and says, in the command's words, why one is refused.
class Editor {
 public:
  Editor(LoaderContext& ctx, editing::EditingSession& session)
      : ctx_(ctx), editor_(session.Editor()) {}

  // Sets one value as OK in the value input does; 0, or 1 after saying why not.
  int Set(const Parameter& p, const std::string& typed) {
    const ParameterCell cell = CellOf(p);
    if (cell.unsupported) return Refused(p.label + " is not supported by the station's firmware");
    if (cell.readOnly) {
      const bool input = p.reg < catalogue::kFirstHoldingRegister;
      return Refused(p.label + " is read-only" +
                     (input ? " (a value the module measures)"
                            : " (the input type fixes the range of a sensor input)"));
    }
    const editing::EditTarget& t = cell.target;
    const ParaDef& row = *t.definition;
    const std::string text = CodePageText(ctx_, typed);
    const std::string shown = "\"" + typed + "\"";
    editing::EditResult result;
    if (row.dataType == para_type::Selection) {
      const std::vector<std::string> entries = editor_.Options(t);
      const int option = OptionIndex(entries, text);
      if (option < 0)
        return Refused(p.label + ": " + shown +
                       " is not one of the options; allowed: " + OptionList(t, entries));
      result = editor_.CommitOption(t, option, {});
      if (result.outcome == editing::EditOutcome::Refused)
        return Refused(p.label + ": " + shown +
                       " is an excluded value on this channel; allowed: " + OptionList(t, entries));
    } else {
      if (row.dataType == para_type::NotEditable)
        return Refused(p.label + " cannot be set: it is no value to type");
      if (!Parsable(row.dataType, text))
        return Refused(p.label + ": " + shown + " is not " + SyntaxOf(row.dataType) +
                       "; allowed: " + Range(t));
      result = editor_.CommitText(t, text);
      if (result.outcome == editing::EditOutcome::Refused) {
        std::string why = "is outside the allowed range";
        if (row.dataType == para_type::TimeOfDay && result.value < 0)
          why = "is not a time of day (HH:MM, minutes 00..59)";
        else if (catalogue::ExcludedIndex(row, p.Channel(), result.value) !=
                 catalogue::kNotExcluded)
          why = "is an excluded value on this channel";
        return Refused(p.label + ": " + shown + " " + why + "; allowed: " + Range(t));
      }
    }
    if (result.outcome == editing::EditOutcome::WriteFailed) return WriteFailed(p);
    if (result.outcome == editing::EditOutcome::NoChoice)
      return Refused(p.label + ": " + shown + " is not one of the options");
    return 0;
  }

 private:
  struct ParameterCell {
    bool unsupported = false;  // the station's firmware lacks the register
    bool readOnly = false;
    editing::EditTarget target;
  };

  // The parameter as the sheet would show it (unsupported, read-only, its
  // value), edited by loop and definition.
  ParameterCell CellOf(const Parameter& p) {
    ParameterCell cell;
    value_ = 0;
    cell.unsupported = editing::ParameterCellState(ctx_.store, *p.row, p.loop, value_) ==
                       editing::kCellUnsupported;
    cell.readOnly = !cell.unsupported && catalogue::ReadOnlyRow(editor_.Values(), p.loop, *p.row);
    cell.target = editing::ParameterTarget(*p.row, p.loop, value_);
    return cell;
  }

  std::string Range(const editing::EditTarget& t) {
    return TrimRight(Utf8(ctx_, editor_.RangeText(t)));
  }

  // "0 OFF, 1 ON" (a text that is its number once): the entries the list
  // offers that are not excluded.
  std::string OptionList(const editing::EditTarget& t, const std::vector<std::string>& entries) {
    std::string list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (catalogue::ExcludedIndex(*t.definition, t.Channel(), static_cast<std::int64_t>(i)) !=
          catalogue::kNotExcluded)
        continue;
      if (!list.empty()) list += ", ";
      const std::string number = std::to_string(i);
      const std::string shown = Utf8(ctx_, catalogue::OptionShownPart(entries[i]));
      list += shown == number ? number : number + " " + shown;
    }
    return list.empty() ? "none" : list;
  }

  int WriteFailed(const Parameter& p) {
    const int station = p.Station();
    if (ctx_.store.IsUnsupported(station, p.reg))
      return Refused("writing " + p.label + " failed: the station's firmware lacks it");
    // The editor tells no cause; a read of the register tells a line
    // failure from a module that refused the value.
    std::uint16_t v = 0;
    const int rc = link::ReadOneRegister(ctx_.link, station, p.reg, v);
    if (rc != link::kLinkOk && rc != link::kIllegalDataAddress && rc != link::kIllegalDataValue)
      return Refused("writing " + p.label + " failed: " + LinkFailure(rc));
    return Refused("writing " + p.label + " failed: the module refused the value");
  }

  LoaderContext& ctx_;
  editing::ValueEditor& editor_;
  std::uint16_t value_ = 0;  // the value the current target edits
};

// The session a command edits through. It tells the user nothing (no port):
// the command says what happened, in its own words.
struct CommandSession {
  explicit CommandSession(LoaderContext& ctx)
      : engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter),
        sheet(ctx.store, ctx.catalogue),
        session({ctx.store, ctx.catalogue, ctx.textTable, ctx.link, sheet, engine, noPort}) {}
  platform::UserPort* const noPort = nullptr;
  transfer::TransferEngine engine;
  editing::ParameterSheet sheet;  // the session's undo history; no rows
  editing::EditingSession session;
};

int SetOffline(LoaderContext& ctx, const Options& o, const Request& r) {
  platform::FileEditLock lock;
  transfer::ParameterFileEdit edit;
  if (LoadForEdit(ctx, o, r.file, lock, edit) != 0) return 1;
  if (!ctx.store.stationExists[r.at.station])
    return Refused("station " + std::to_string(r.at.station) + " is not defined in " + r.file);
  std::vector<Parameter> params;
  if (FindParameters(ctx, r, params) != 0) return 1;
  CommandSession command(ctx);
  Editor editor(ctx, command.session);
  for (std::size_t i = 0; i < params.size(); ++i)
    if (editor.Set(params[i], r.values[i]) != 0) return Refused("nothing was written");
  // The loading cleared the file's marks and versions in the store; the file
  // keeps them and takes only the edit's words and marks.
  const std::vector<transfer::RegisterChange> changes = edit.TakeStoreEdits(ctx.store);
  if (WriteEdit(o, r.file, edit) != 0) return 1;
  return PrintChanges(changes);
}

int SetOnline(LoaderContext& ctx, const Options& o, const Request& r) {
  CommandSession command(ctx);
  transfer::TransferEngine& engine = command.engine;
  std::vector<Parameter> params;
  if (PrepareOnline(ctx, engine, r, params) != 0) return 1;
  const int station = r.at.station;
  const std::vector<std::uint16_t> before(std::begin(ctx.store.Record(station).registerImage),
                                          std::end(ctx.store.Record(station).registerImage));
  PollFollower follower(ctx, engine, o.pollTimeout.value_or(kDefaultPollTimeoutS));
  command.session.Polls().show = [&follower](std::shared_ptr<editing::CommandPoll> poll) {
    follower.Follow(poll);
  };
  Editor editor(ctx, command.session);
  int rc = 0;
  for (std::size_t i = 0; i < params.size() && rc == 0; ++i) {
    follower.SetCurrent(params[i].label);
    rc = editor.Set(params[i], r.values[i]);
    if (rc == 0 && !follower.Failure().empty()) rc = Refused(follower.Failure());
  }
  // What reached the module is told even when a later step failed.
  const std::vector<transfer::RegisterChange> changes =
      transfer::ChangedRegisters(station, before, ctx.store.Record(station).registerImage);
  if (PrintChanges(changes) != 0) rc = 1;
  if (rc != 0 && !changes.empty() && params.size() > 1)
    std::cerr << "vrxctl: the values before the failed one were written\n";
  return rc;
}

}  // namespace

int RunSet(const CommandCall& call) {
  Request r;
  if (const int usage = ReadRequest(call.options, r)) return usage;
  return r.online ? SetOnline(call.ctx, call.options, r) : SetOffline(call.ctx, call.options, r);
}

}  // namespace vrx::cli
