#include "cli/parameter_command.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cli/command_files.h"
#include "common/codepage.h"
#include "common/parse_int.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"
#include "loader/core/loader_context.h"
#include "loader/editing/command_poll.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/value_editor.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "loader/output/parameter_list.h"
#include "loader/transfer/parameter_file_reader.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace vrx::cli {

namespace {

using catalogue::ParaDef;
using catalogue::StationRecord;
using core::LoaderContext;
namespace para_type = catalogue::para_type;

constexpr int kDefaultPollTimeoutS = 30;

std::string Utf8(const LoaderContext& ctx, std::string_view bytes) {
  return ToUtf8(bytes, CodePageOfLanguage(ctx.comSettings.language));
}
std::string CodePageText(const LoaderContext& ctx, std::string_view utf8) {
  return FromUtf8(utf8, CodePageOfLanguage(ctx.comSettings.language));
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

int Refused(const std::string& what) {
  std::cerr << "vrxctl: " << what << "\n";
  return 1;
}

std::string LinkFailure(int code) {
  return "result " + std::to_string(code) + ": " + link::LinkResultText(code);
}

// --- The command line -------------------------------------------------------

// A set or get as typed: the file (offline) or none (online), the station
// and channel, and the ID=VALUE or ID words.
struct Request {
  bool online = false;
  std::string file;
  StationChannel at;
  std::vector<std::string> ids;
  std::vector<std::string> values;  // set only, UTF-8 as typed
};

int ReadRequest(const Options& o, Request& r) {
  const auto& w = o.words;
  const bool set = w[0] == "set";
  std::size_t first = 0;
  if (w.size() >= 3 && LooksLikeStation(w[1]) && !LooksLikeStation(w[2])) {
    r.online = true;
    first = 2;
  } else if (w.size() >= 4 && LooksLikeStation(w[2])) {
    r.file = w[1];
    first = 3;
  } else {
    return UsageError(set ? "set needs FILE.dat STATION[.CHANNEL] ID=VALUE..., or "
                            "STATION[.CHANNEL] ID=VALUE... for the module"
                          : "get needs FILE.dat STATION[.CHANNEL] ID..., or STATION[.CHANNEL] "
                            "ID... for the module");
  }
  std::string error;
  if (!ParseStationChannel(w[first - 1], r.at, error)) return UsageError(error);
  for (std::size_t i = first; i < w.size(); ++i) {
    std::string id, value;
    if (set) {
      if (!SplitAssignment(w[i], id, value)) return UsageError("set takes ID=VALUE, not " + w[i]);
    } else {
      id = w[i];
      if (id.empty() || id.find('=') != std::string::npos)
        return UsageError("get takes parameter identifiers, not " + (id.empty() ? "''" : id));
    }
    r.ids.push_back(id);
    r.values.push_back(value);
  }
  if (!o.out.empty() && (!set || r.online)) return UsageError("--out goes with set FILE.dat only");
  return 0;
}

// --- The parameter ----------------------------------------------------------

// The sheet kind that shows the station (1..8), 0 when none does.
int SheetKindOf(const catalogue::StationStore& s, int station) {
  if (catalogue::IsCommunication(s.classification())) {
    const int kind = output::ParameterListKind(s.classification(), 0);
    return s.StationApplies(station, kind) == 0 ? kind : 0;
  }
  for (int kind = 1; kind <= 5; ++kind)
    if (s.StationApplies(station, kind) == 0) return kind;
  return 0;
}

// One parameter on one channel, found as the sheet finds its row.
struct Parameter {
  std::unique_ptr<ParaDef> row = std::make_unique<ParaDef>();
  int loop = -1;
  int reg = 0;
  std::string label;  // "SV (Set value) on station 1 channel 2", UTF-8
  int Station() const { return loop / 4 + 1; }
  int Channel() const { return loop % 4; }
};

// Finds id on the station's channel; 0, or 1 after saying why not.
int FindParameter(LoaderContext& ctx, int kind, const StationChannel& at, const std::string& id,
                  Parameter& p) {
  const std::string model = TrimRight(ctx.store.Record(at.station).ModelCode());
  const std::string code = CodePageText(ctx, id);
  // The table matches the first 8 characters; the identifier must be whole.
  if (ctx.catalogue.FindDefinition(kind, code, *p.row) != catalogue::kTableOk ||
      p.row->Id() != code)
    return Refused("station " + std::to_string(at.station) + " (" + Utf8(ctx, model) +
                   ") has no parameter " + id);
  const std::string named = id + " (" + Utf8(ctx, p.row->Name()) + ")";
  if (at.channel < 1 || at.channel > catalogue::kChannels)
    return Refused(named + ": there is no channel " +
                   (at.channel < 0 ? std::string("that long") : std::to_string(at.channel)) +
                   "; channels are 1..4");
  p.loop = 4 * (at.station - 1) + at.channel - 1;
  p.reg = p.row->reg[at.channel - 1];
  const catalogue::ValueContext values{ctx.store, ctx.catalogue.specialRegs};
  if (p.reg == 0 || !catalogue::ChannelCarries(values, p.loop, kind, 0, *p.row))
    return Refused(named + " does not exist on channel " + std::to_string(at.channel) +
                   " of station " + std::to_string(at.station));
  const bool stationWide = p.row->reg[1] == 0 && p.row->reg[2] == 0 && p.row->reg[3] == 0;
  p.label = named + " on station " + std::to_string(at.station) +
            (stationWide ? std::string() : " channel " + std::to_string(at.channel));
  return 0;
}

// Finds every identifier of the request on its station; 0 or 1.
int FindParameters(LoaderContext& ctx, const Request& r, std::vector<Parameter>& out) {
  const int kind = SheetKindOf(ctx.store, r.at.station);
  if (kind == 0)
    return Refused("station " + std::to_string(r.at.station) +
                   " holds no module the tables know (" +
                   Utf8(ctx, TrimRight(ctx.store.Record(r.at.station).ModelCode())) + ")");
  out.clear();
  out.resize(r.ids.size());
  for (std::size_t i = 0; i < r.ids.size(); ++i)
    if (FindParameter(ctx, kind, r.at, r.ids[i], out[i]) != 0) return 1;
  return 0;
}

// The unit the sheet shows for the row on the loop, in the code page.
std::string UnitOf(const catalogue::ValueContext& values, int loop, const ParaDef& row) {
  switch (row.dataType) {
    case para_type::Selection: return {};  // its text column holds option 0, not a unit
    case para_type::RangeDecimal:
    case para_type::SpanDecimal:
    case para_type::ChannelDecimal: return catalogue::SpecialOptionText(values, loop);
    case para_type::AlarmSetting:
      return catalogue::LimitsOf(values, loop, row).percent
                 ? "%"
                 : catalogue::SpecialOptionText(values, loop);
    default: return std::string(row.Text(0));
  }
}

// --- Files ------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  return platform::ReadRegularFile(path, bytes) == 0;
}

// Loads the parameter file into the store as File > Open does, and keeps its
// bytes: the loading clears the write marks and the firmware versions, which
// a command-line edit must leave in the file.
int LoadFile(LoaderContext& ctx, const std::string& path, std::string& bytes) {
  const auto load = transfer::LoadParameterFile(ctx.store, path);
  if (load.result < 0) return Refused(load.message);
  // Read a second time for the bytes; a file replaced in between would mix
  // two sets, so the records must agree with what was loaded.
  bool same = ReadWholeFile(path, bytes) &&
              bytes.size() == static_cast<std::size_t>(transfer::kParameterFileSize);
  for (int s = 1; same && s <= catalogue::kStations; ++s) {
    const char* record = bytes.data() + static_cast<std::size_t>(s - 1) * sizeof(StationRecord);
    const StationRecord& loaded = ctx.store.Record(s);
    same = std::memcmp(record + offsetof(StationRecord, modelCode), loaded.modelCode,
                       sizeof loaded.modelCode) == 0 &&
           std::memcmp(record + offsetof(StationRecord, registerImage), loaded.registerImage,
                       sizeof loaded.registerImage) == 0;
  }
  if (!same) return Refused(path + " changed while it was read; nothing was written");
  return 0;
}

struct Change {
  int station = 0;
  int reg = 0;
  std::uint16_t oldValue = 0;
  std::uint16_t newValue = 0;
};

// The registers of the station that differ between two images.
void CollectChanges(int station, const std::uint16_t* before, const std::uint16_t* after,
                    std::vector<Change>& out) {
  for (int i = 0; i < catalogue::kRegisterCount; ++i)
    if (before[i] != after[i])
      out.push_back({station, catalogue::kFirstInputRegister + i, before[i], after[i]});
}

// The file as it was with the store's changes put in: the changed register
// words and the marks the edits set. Every other byte stays, the defined
// flags, the firmware versions and the marks of earlier edits included.
std::string EditedImage(LoaderContext& ctx, const std::string& original,
                        std::vector<Change>& changes) {
  std::string image = original;
  for (int s = 1; s <= catalogue::kStations; ++s) {
    const std::size_t at = static_cast<std::size_t>(s - 1) * sizeof(StationRecord);
    const StationRecord& now = ctx.store.Record(s);
    std::array<std::uint16_t, catalogue::kRegisterCount> before;
    std::memcpy(before.data(), original.data() + at + offsetof(StationRecord, registerImage),
                sizeof before);
    const std::size_t first = changes.size();
    CollectChanges(s, before.data(), now.registerImage, changes);
    for (std::size_t c = first; c < changes.size(); ++c) {
      const std::size_t word =
          at + offsetof(StationRecord, registerImage) +
          2 * static_cast<std::size_t>(changes[c].reg - catalogue::kFirstInputRegister);
      std::memcpy(image.data() + word, &changes[c].newValue, 2);
    }
    // The loading cleared every mark, so a mark in the store is this edit's.
    for (int i = 0; i < catalogue::kHoldingCount; ++i)
      if (now.writeMarks[i] != catalogue::kMarkNone)
        image[at + offsetof(StationRecord, writeMarks) + static_cast<std::size_t>(i)] =
            static_cast<char>(now.writeMarks[i]);
  }
  return image;
}

int PrintChanges(const std::vector<Change>& changes) {
  for (const Change& c : changes)
    std::printf("%d %d %u %u\n", c.station, c.reg, c.oldValue, c.newValue);
  if (std::fflush(stdout) != 0) {
    std::cerr << "vrxctl: cannot write the changes: " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}

// --- The module -------------------------------------------------------------

// Holds the line lock and the open port while the station is read in one go.
class OpenLine {
 public:
  explicit OpenLine(LoaderContext& ctx) : ctx_(ctx), lock_(ctx.link) {
    opened_ = link::OpenLinkPort(ctx.link);
  }
  ~OpenLine() {
    if (opened_ == 0) link::ClosePort(ctx_.link);
  }
  OpenLine(const OpenLine&) = delete;
  OpenLine& operator=(const OpenLine&) = delete;
  int Result() const { return opened_; }

 private:
  LoaderContext& ctx_;
  link::ComHandleGuard lock_;
  int opened_ = -1;
};

// The station's model code and firmware version from the module, as the
// upload takes them; 0 or 1 (said).
int ReadIdentity(LoaderContext& ctx, transfer::TransferEngine& engine, int station) {
  std::array<std::uint16_t, transfer::kModelCells> code{};
  const int r = engine.ReadStationIdentity(station, code);
  if (r != 0)
    return Refused("station " + std::to_string(station) + " does not answer: " + LinkFailure(r));
  ctx.store.stationExists[station] = 1;
  std::copy(code.begin(), code.end(), ctx.store.Record(station).modelCode);
  ctx.store.RebuildLoopLists();
  return 0;
}

// The station's holding registers as a re-read takes them, and the
// parameters' own registers (which need not be among those); 0 or 1.
int ReadRegisters(LoaderContext& ctx, transfer::TransferEngine& engine, int station,
                  const std::vector<Parameter>& params) {
  const int r = engine.TransferStation(transfer::TransferMode::Reread, station,
                                       transfer::RegisterSpace::Holding);
  if (r != 0)
    return Refused("reading station " + std::to_string(station) + " failed: " + LinkFailure(r));
  for (const Parameter& p : params) {
    std::uint16_t v = 0;
    const int rc = link::ReadOneRegister(ctx.link, station, p.reg, v);
    if (rc == link::kIllegalDataAddress || rc == link::kIllegalDataValue) {
      ctx.store.MarkUnsupported(station, p.reg, 1);  // the module lacks it
    } else if (rc != link::kLinkOk) {
      return Refused("reading " + p.label + " failed: " + LinkFailure(rc));
    } else {
      ctx.store.Record(station).registerImage[p.reg - catalogue::kFirstInputRegister] = v;
      ctx.store.RecheckUnsupported(station, p.reg, 1);
    }
  }
  return 0;
}

// Online: reads the station and finds the parameters; 0 or 1.
int PrepareOnline(LoaderContext& ctx, transfer::TransferEngine& engine, const Request& r,
                  std::vector<Parameter>& params) {
  ctx.link.onlineFlag = 1;
  if (const int e = link::OpenComHandle(ctx.link))
    return Refused(std::string("cannot open the line lock: ") + std::strerror(e));
  OpenLine line(ctx);
  if (line.Result() != 0) return Refused("cannot open the line");
  if (ReadIdentity(ctx, engine, r.at.station) != 0) return 1;
  if (FindParameters(ctx, r, params) != 0) return 1;
  return ReadRegisters(ctx, engine, r.at.station, params);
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

// --- The edit ---------------------------------------------------------------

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

class Editor {
 public:
  Editor(LoaderContext& ctx, editing::CommandPolls& polls, int kind)
      : ctx_(ctx),
        kind_(kind),
        sheet_(ctx.store, ctx.catalogue),
        editor_({ctx.store, ctx.catalogue, ctx.textTable, ctx.link, polls, sheet_.undo, noPort_}) {
    sheet_.sheetKind = kind;
  }

  // Sets one value as OK in the value input does; 0, or 1 after saying why not.
  int Set(const Parameter& p, const std::string& typed) {
    sheet_.sheetRows.assign(1, *p.row);
    sheet_.RefreshSheetCache();
    const catalogue::ValueContext values = editor_.Values();
    if (sheet_.sheetCellState[0][p.loop] == editing::kCellUnsupported)
      return Refused(p.label + " is not supported by the station's firmware");
    if (sheet_.ReadOnlyCell(values, false, p.loop, 0)) {
      const bool input = p.reg < catalogue::kFirstHoldingRegister;
      return Refused(p.label + " is read-only" +
                     (input ? " (a value the module measures)"
                            : " (the input type fixes the range of a sensor input)"));
    }
    editing::EditTarget t;
    t.context = editing::InputContext::Sheet;
    t.column = ColumnOf(p.loop);
    t.row = 0;
    t.loop = p.loop;
    t.definition = &sheet_.sheetRows[0];
    t.cachedValue = &sheet_.sheetValues[0][p.loop];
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
  int ColumnOf(int loop) const {
    const int columns = sheet_.ColumnCount(kind_);
    for (int c = 0; c < columns; ++c)
      if (sheet_.LoopOfColumn(c) == loop) return c;
    return 0;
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
  int kind_;
  platform::UserPort* const noPort_ = nullptr;  // the editor tells nothing; this command does
  editing::ParameterSheet sheet_;
  editing::ValueEditor editor_;
};

int SetOffline(LoaderContext& ctx, const Options& o, const Request& r) {
  // Held from reading the file to replacing it.
  platform::FileEditLock lock;
  if (LockForEdit(o, r.file, ctx.paths.runtimeDir, *ctx.clock, lock) != 0) return 1;
  std::string original;
  if (LoadFile(ctx, r.file, original) != 0) return 1;
  if (!ctx.store.stationExists[r.at.station])
    return Refused("station " + std::to_string(r.at.station) + " is not defined in " + r.file);
  std::vector<Parameter> params;
  if (FindParameters(ctx, r, params) != 0) return 1;
  transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  editing::CommandPolls polls(ctx.link, engine, ctx.catalogue.specialRegs);
  Editor editor(ctx, polls, SheetKindOf(ctx.store, r.at.station));
  for (std::size_t i = 0; i < params.size(); ++i)
    if (editor.Set(params[i], r.values[i]) != 0) return Refused("nothing was written");
  std::vector<Change> changes;
  const std::string image = EditedImage(ctx, original, changes);
  const std::string out = o.out.empty() ? r.file : o.out;
  if (image != original || !o.out.empty()) {
    if (const int e = platform::WriteFileAtomically(out, image))
      return Refused("cannot write " + out + ": " + platform::FileErrorText(out, e));
  }
  return PrintChanges(changes);
}

int SetOnline(LoaderContext& ctx, const Options& o, const Request& r) {
  transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  editing::CommandPolls polls(ctx.link, engine, ctx.catalogue.specialRegs);
  std::vector<Parameter> params;
  if (PrepareOnline(ctx, engine, r, params) != 0) return 1;
  const int station = r.at.station;
  std::vector<std::uint16_t> before(std::begin(ctx.store.Record(station).registerImage),
                                    std::end(ctx.store.Record(station).registerImage));
  PollFollower follower(ctx, engine, o.pollTimeout.value_or(kDefaultPollTimeoutS));
  polls.show = [&follower](std::shared_ptr<editing::CommandPoll> poll) { follower.Follow(poll); };
  Editor editor(ctx, polls, SheetKindOf(ctx.store, station));
  int rc = 0;
  for (std::size_t i = 0; i < params.size() && rc == 0; ++i) {
    follower.SetCurrent(params[i].label);
    rc = editor.Set(params[i], r.values[i]);
    if (rc == 0 && !follower.Failure().empty()) rc = Refused(follower.Failure());
  }
  // What reached the module is told even when a later step failed.
  std::vector<Change> changes;
  CollectChanges(station, before.data(), ctx.store.Record(station).registerImage, changes);
  if (PrintChanges(changes) != 0) rc = 1;
  if (rc != 0 && !changes.empty() && params.size() > 1)
    std::cerr << "vrxctl: the values before the failed one were written\n";
  return rc;
}

}  // namespace

int RunSet(LoaderContext& ctx, const Options& o) {
  Request r;
  if (const int usage = ReadRequest(o, r)) return usage;
  return r.online ? SetOnline(ctx, o, r) : SetOffline(ctx, o, r);
}

int RunGet(LoaderContext& ctx, const Options& o) {
  Request r;
  if (const int usage = ReadRequest(o, r)) return usage;
  std::vector<Parameter> params;
  std::unique_ptr<transfer::TransferEngine> engine;
  if (r.online) {
    engine =
        std::make_unique<transfer::TransferEngine>(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
    if (PrepareOnline(ctx, *engine, r, params) != 0) return 1;
  } else {
    std::string original;
    if (LoadFile(ctx, r.file, original) != 0) return 1;
    if (!ctx.store.stationExists[r.at.station])
      return Refused("station " + std::to_string(r.at.station) + " is not defined in " + r.file);
    if (FindParameters(ctx, r, params) != 0) return 1;
  }
  const catalogue::ValueContext values{ctx.store, ctx.catalogue.specialRegs};
  for (const Parameter& p : params) {
    const std::string value =
        output::ShownValue(ctx.store, values, p.Station(), p.Channel(), p.reg, *p.row);
    const std::string unit = TrimRight(UnitOf(values, p.loop, *p.row));
    // The sheet leaves a cell blank for a selection outside its options.
    std::string line(p.row->Id());
    if (!value.empty()) line += " " + Utf8(ctx, value);
    if (!unit.empty()) line += " " + Utf8(ctx, unit);
    std::printf("%s\n", line.c_str());
  }
  if (std::fflush(stdout) != 0) {
    std::cerr << "vrxctl: cannot write the values: " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vrx::cli
