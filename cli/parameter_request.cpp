/*
 * Turns a set or get command line into a Request, then finds each identifier in the tables of the
 * sheet kind that shows the station, and checks that the identifier exists on the requested
 * channel. Online, PrepareOnline holds the line lock and the open port while it reads the
 * station's identity into the store, finds the parameters, then reads the holding registers and
 * each parameter's own register. The identity must be read before the lookup, since the sheet kind
 * and model code come from the store record it fills. The first refusal or usage error ends the
 * run.
 */
#include "cli/parameter_request.h"

#include <algorithm>
#include <array>

#include "cli/command_support.h"
#include "common/codepage.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "loader/output/parameter_list.h"
#include "loader/transfer/transfer_engine.h"

namespace vrx::cli {

using catalogue::ParaDef;
using core::LoaderContext;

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

int ReadRequest(const Options& o, Request& r) {
  const auto& w = o.words;
  const bool set = w[0] == "set";
  std::size_t first = 0;
  // Online form: "get 3.2 SV" has a station word second and none third, so identifiers start at 2.
  // File form: "get a.dat 3.2 SV" has the station third, so they start at 3.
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
  // In both forms the station word sits just before the first identifier.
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
    // get pushes an empty value too, so ids and values always stay the same length and share
    // indices.
    r.ids.push_back(id);
    r.values.push_back(value);
  }
  // --out is accepted only for set on a parameter file.
  if (!o.out.empty() && (!set || r.online)) return UsageError("--out goes with set FILE.dat only");
  return 0;
}

int SheetKindOf(const catalogue::StationStore& s, int station) {
  // A communication station has a single possible kind. Any other station takes the first of kinds
  // 1..5 that StationApplies accepts, where a result of 0 means the kind applies.
  if (catalogue::IsCommunication(s.classification())) {
    const int kind = output::ParameterListKind(s.classification(), 0);
    return s.StationApplies(station, kind) == 0 ? kind : 0;
  }
  for (int kind = 1; kind <= 5; ++kind)
    if (s.StationApplies(station, kind) == 0) return kind;
  return 0;
}

namespace {

// Finds id on the station's channel; 0, or 1 after saying why not.
int FindParameter(LoaderContext& ctx, int kind, const StationChannel& at, const std::string& id,
                  Parameter& p) {
  const std::string model = TrimRight(ctx.store.Record(at.station).ModelCode());
  // The tables hold code-page text, so the UTF-8 identifier is converted before the lookup and the
  // comparison.
  const std::string code = CodePageText(ctx, id);
  // The table matches the first 8 characters; the identifier must be whole.
  if (ctx.catalogue.FindDefinition(kind, code, *p.row) != catalogue::kTableOk ||
      p.row->Id() != code)
    return Refused("station " + std::to_string(at.station) + " (" + Utf8(ctx, model) +
                   ") has no parameter " + id);
  const std::string named = id + " (" + Utf8(ctx, p.row->Name()) + ")";
  // The channel is checked after the row is found, so the message can name the parameter. A
  // negative channel is reported as "that long" rather than as a number.
  if (at.channel < 1 || at.channel > catalogue::kChannels)
    return Refused(named + ": there is no channel " +
                   (at.channel < 0 ? std::string("that long") : std::to_string(at.channel)) +
                   "; channels are 1..4");
  // Four loops per station, e.g. station 3 channel 2 gives loop 4*2+1 = 9.
  p.loop = 4 * (at.station - 1) + at.channel - 1;
  p.reg = p.row->reg[at.channel - 1];
  const catalogue::ValueContext values{ctx.store, ctx.catalogue.specialRegs};
  // A register of 0 means the row has nothing on this channel. ChannelCarries can still rule it
  // out from the store's values.
  if (p.reg == 0 || !catalogue::ChannelCarries(values, p.loop, kind, 0, *p.row))
    return Refused(named + " does not exist on channel " + std::to_string(at.channel) +
                   " of station " + std::to_string(at.station));
  // A row with a register only on channel 1 is treated as station-wide, and its label omits the
  // channel.
  const bool stationWide = p.row->reg[1] == 0 && p.row->reg[2] == 0 && p.row->reg[3] == 0;
  p.label = named + " on station " + std::to_string(at.station) +
            (stationWide ? std::string() : " channel " + std::to_string(at.channel));
  return 0;
}

// Holds the line lock and the open port while the station is read in one go.
class OpenLine {
 public:
  // The lock is taken before the port opens. The destructor body closes the port before the lock
  // member is destroyed, so the port is always closed while the lock is still held.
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
  // Marks the station present and copies in its model code. RebuildLoopLists then lets the later
  // lookups in the store see the station.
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
    // If the module rejects the address or value, the register is marked unsupported instead of
    // failing. Any other link error ends the read.
    if (rc == link::kIllegalDataAddress || rc == link::kIllegalDataValue) {
      ctx.store.MarkUnsupported(station, p.reg, 1);  // the module lacks it
    } else if (rc != link::kLinkOk) {
      return Refused("reading " + p.label + " failed: " + LinkFailure(rc));
    } else {
      // The register image is indexed from kFirstInputRegister.
      ctx.store.Record(station).registerImage[p.reg - catalogue::kFirstInputRegister] = v;
      ctx.store.RecheckUnsupported(station, p.reg, 1);
    }
  }
  return 0;
}

}  // namespace

int FindParameters(LoaderContext& ctx, const Request& r, std::vector<Parameter>& out) {
  const int kind = SheetKindOf(ctx.store, r.at.station);
  if (kind == 0)
    return Refused("station " + std::to_string(r.at.station) +
                   " holds no module the tables know (" +
                   Utf8(ctx, TrimRight(ctx.store.Record(r.at.station).ModelCode())) + ")");
  out.clear();
  // Resizing gives each Parameter its own fresh ParaDef for FindParameter to fill.
  out.resize(r.ids.size());
  for (std::size_t i = 0; i < r.ids.size(); ++i)
    if (FindParameter(ctx, kind, r.at, r.ids[i], out[i]) != 0) return 1;
  return 0;
}

int PrepareOnline(LoaderContext& ctx, transfer::TransferEngine& engine, const Request& r,
                  std::vector<Parameter>& params) {
  if (OpenLineLock(ctx) != 0) return 1;
  OpenLine line(ctx);
  if (line.Result() != 0) return Refused("cannot open the line");
  if (ReadIdentity(ctx, engine, r.at.station) != 0) return 1;
  if (FindParameters(ctx, r, params) != 0) return 1;
  // The line is still held while the registers are read, and it closes when this function returns.
  return ReadRegisters(ctx, engine, r.at.station, params);
}

}  // namespace vrx::cli
