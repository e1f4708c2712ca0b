// vrxctl upload --stations LIST --out FILE.dat: the modules' parameters into
// a parameter file.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/atomic_file.h"

namespace vrx::cli {

namespace {

// Whether the set can be saved at out, found out before the line is used,
// not after the whole upload: 0, or the exit status after saying why not.
int CheckOut(const std::string& out) {
  const int e = platform::CheckReplaceable(out);
  if (e == 0) return 0;
  if (e == EISDIR) return UsageError("--out " + out + " is a folder; name the parameter file");
  if (const std::string link = platform::RefusedLinkText(out); !link.empty())
    return Refused("cannot write " + out + ": " + link);
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status file = fs::status(out, ec);  // of the file a symlink names
  const fs::perms anyWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const bool readOnly =
      fs::is_regular_file(file) &&
      ((file.permissions() & anyWrite) == fs::perms::none || access(out.c_str(), W_OK) != 0);
  if (e == EINVAL) return Refused(out + " is not a plain file; it is not replaced");
  if (readOnly) return Refused(out + " is read-only; it is not replaced");
  const fs::path outFolder = fs::absolute(out, ec).parent_path();
  return Refused("cannot write into " + outFolder.string() + ": " + std::strerror(e));
}

// Reads the model code of each wanted station, as the upload checks it, and
// selects the stations that answer; how many did.
int SelectAnswering(core::LoaderContext& ctx, transfer::TransferEngine& engine,
                    const std::array<int, 33>& wanted) {
  int answered = 0;
  link::ComHandleGuard lock(ctx.link);
  for (int s = 1; s <= 32; ++s) {
    if (!wanted[static_cast<std::size_t>(s)]) continue;
    std::array<std::uint16_t, transfer::kModelCells> code{};
    const int r = engine.ReadStationIdentity(s, code);
    if (r != 0) {
      Refused("station " + std::to_string(s) + " does not answer: " + LinkFailure(r));
      continue;
    }
    // The model code the module gives is the one the upload checks against.
    ctx.store.stationExists[s] = 1;
    std::memcpy(ctx.store.Record(s).modelCode, code.data(), sizeof(std::uint16_t) * code.size());
    ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
    ++answered;
  }
  return answered;
}

}  // namespace

int RunUpload(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  if (o.words.size() != 1)
    return UsageError("upload takes no file argument; name the file with --out");
  if (o.out.empty()) return UsageError("upload needs --out FILE.dat");
  if (o.stations.empty()) return UsageError("upload needs --stations LIST");
  std::array<int, 33> wanted{};
  std::string error;
  if (!ParseStations(o.stations, wanted, error)) return UsageError(error);
  if (const int refused = CheckOut(o.out)) return refused;
  transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  const int answered = SelectAnswering(ctx, engine, wanted);
  if (answered == 0) return Refused("no listed station answered; nothing was saved");
  // The file is written only when the whole upload succeeded: a set with
  // stations missing must not replace a complete one.
  if (answered != std::count(wanted.begin(), wanted.end(), 1))
    return Refused("not every listed station answered; nothing was saved");
  std::array<int, 33> answering{};
  for (int s = 1; s <= 32; ++s)
    answering[static_cast<std::size_t>(s)] =
        ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)].load();
  const int rc = TransferResult(ctx, UploadSelected(ctx, engine), "upload", answering);
  // What a module does not keep is not in the file either; it is said.
  TellRefused(engine, "read");
  if (rc != 0) {
    Refused("nothing was saved");
    return rc;
  }
  const auto saved = transfer::WriteParameterFile(ctx.store, o.out);
  if (saved.result < 0) return Refused(saved.message);
  return 0;
}

}  // namespace vrx::cli
