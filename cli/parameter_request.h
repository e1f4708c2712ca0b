#pragma once
// What set and get share: the request as typed (a parameter file, or none
// for the module; a station and channel; the identifiers), the parameters it
// names, found as the sheet finds its rows, and the station read from the
// module for an online request.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/vrxctl_options.h"
#include "loader/catalogue/para_def.h"

namespace vrx::core {
struct LoaderContext;
}
namespace vrx::catalogue {
class StationStore;
}
namespace vrx::transfer {
class TransferEngine;
}

namespace vrx::cli {

// Text of the language's code page in UTF-8, and back.
std::string Utf8(const core::LoaderContext& ctx, std::string_view bytes);
std::string CodePageText(const core::LoaderContext& ctx, std::string_view utf8);

// The text without the blanks and tabs at its end.
std::string TrimRight(std::string s);

// A set or get as typed: the file (offline) or none (online), the station
// and channel, and the ID=VALUE or ID words.
struct Request {
  bool online = false;
  std::string file;
  StationChannel at;
  std::vector<std::string> ids;
  std::vector<std::string> values;  // set only, UTF-8 as typed
};

// Reads the request of the set or get command line; 0, or the exit status
// of the usage error.
int ReadRequest(const Options& o, Request& r);

// The sheet kind that shows the station (1..8), 0 when none does.
int SheetKindOf(const catalogue::StationStore& s, int station);

// One parameter on one channel, found as the sheet finds its row.
struct Parameter {
  std::unique_ptr<catalogue::ParaDef> row = std::make_unique<catalogue::ParaDef>();
  int loop = -1;
  int reg = 0;
  std::string label;  // "SV (Set value) on station 1 channel 2", UTF-8
  int Station() const { return loop / 4 + 1; }
  int Channel() const { return loop % 4; }
};

// Finds every identifier of the request on its station in the context's
// store; 0, or 1 after saying why not.
int FindParameters(core::LoaderContext& ctx, const Request& r, std::vector<Parameter>& out);

// Online: opens the line lock, reads the station's identity and registers
// into the store and finds the parameters; 0, or 1 after saying why not.
int PrepareOnline(core::LoaderContext& ctx, transfer::TransferEngine& engine, const Request& r,
                  std::vector<Parameter>& params);

}  // namespace vrx::cli
