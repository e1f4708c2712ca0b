/*
 * Helpers shared by the vrxctl commands; on failure each one writes a single line to stderr and
 * gives back exit status 1. An edit in place follows a fixed order: LoadForEdit takes the lock and
 * loads the file into both the store and the edit, the command changes the edit, and WriteEdit
 * writes it while the caller still holds the same FileEditLock.
 */
#include "cli/command_support.h"

#include <cstring>
#include <iostream>
#include <set>

#include "cli/command_files.h"
#include "common/station_list.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "loader/transfer/parameter_file_edit.h"
#include "loader/transfer/parameter_file_reader.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/regular_file.h"

namespace vrx::cli {

int Refused(const std::string& what) {
  std::cerr << "vrxctl: " << what << "\n";
  return 1;
}

std::string LinkFailure(int code) {
  return "result " + std::to_string(code) + ": " + link::LinkResultText(code);
}

int Failed(int code, const std::string& what) {
  return Refused(what + " failed: " + LinkFailure(code));
}

int OpenLineLock(core::LoaderContext& ctx) {
  // The tool is marked online before the lock is opened; a nonzero return is an errno value, which
  // strerror puts into words.
  ctx.link.onlineFlag = 1;
  if (const int e = link::OpenComHandle(ctx.link))
    return Refused(std::string("cannot open the line lock: ") + std::strerror(e));
  return 0;
}

bool ParseStations(const std::string& text, std::array<int, 33>& flags, std::string& error) {
  // The flags are cleared first, so a failed parse leaves no station flagged; they are indexed by
  // the station number itself.
  flags.fill(0);
  std::set<int> stations;
  if (!ParseStationList(text, stations, error)) {
    error = "--stations: " + error;
    return false;
  }
  for (int s : stations) flags[static_cast<std::size_t>(s)] = 1;
  return true;
}

bool LoadSet(catalogue::StationStore& store, const std::string& path) {
  const auto load = transfer::LoadParameterFile(store, path);
  if (load.result >= 0) return true;
  Refused(load.message);
  return false;
}

std::unique_ptr<catalogue::StationStore> OtherStore(const core::LoaderContext& ctx) {
  return std::make_unique<catalogue::StationStore>(ctx.catalogue);
}

int UploadSelected(core::LoaderContext& ctx, transfer::TransferEngine& engine) {
  // The line lock is held from before the port opens until return; if the port cannot open, its
  // code is returned and no transfer runs.
  link::ComHandleGuard lock(ctx.link);
  const int opened = link::OpenLinkPort(ctx.link);
  if (opened != 0) return opened;
  const int result = engine.TransferAll(transfer::TransferMode::Upload);
  link::ClosePort(ctx.link);
  return result;
}

int TransferResult(core::LoaderContext& ctx, int result, const char* what,
                   const std::array<int, 33>& wanted) {
  std::string left;
  // Station s sits at s - 1 in transferSelection, and a wanted station whose entry there is 0
  // counts as left out; for example, with stations 3 and 17 wanted and 17 cleared, left is "17".
  for (int s = 1; s <= 32; ++s)
    if (wanted[static_cast<std::size_t>(s)] &&
        ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] == 0)
      left += (left.empty() ? "" : ",") + std::to_string(s);
  const int error = ctx.link.words.transferError.lastError.load();
  // Success needs all three: a result of 0, no link error recorded, and no station left out.
  if (result == 0 && error == 0 && left.empty()) return 0;
  if (!left.empty())
    std::cerr << "vrxctl: left out of the " << what << ": station(s) " << left << "\n";
  // A station left out explains a result of its own (1 after a failed
  // identity refresh); a link error is named.
  if (error != 0 || (result != 0 && left.empty()))
    std::cerr << "vrxctl: the " << what
              << " did not complete: " << LinkFailure(error != 0 ? error : result) << "\n";
  return 1;
}

bool TellRefused(const transfer::TransferEngine& engine, const char* done) {
  const auto runs = engine.RefusedRuns();
  for (const auto& r : runs) {
    std::cerr << "vrxctl: station " << r.station << " refused register"
              << (r.count > 1 ? "s " : " ") << r.firstRegister;
    // A run of 3 registers starting at 100 is printed as "registers 100-102"; a single register is
    // printed with no range.
    if (r.count > 1) std::cerr << "-" << r.firstRegister + r.count - 1;
    std::cerr << " (" << LinkFailure(r.result) << "); not " << done << "\n";
  }
  return !runs.empty();
}

int LoadForEdit(core::LoaderContext& ctx, const Options& o, const std::string& path,
                platform::FileEditLock& lock, transfer::ParameterFileEdit& edit) {
  if (LockForEdit(o, path, ctx.paths.runtimeDir, *ctx.clock, lock) != 0) return 1;
  const auto load = edit.Load(ctx.store, path);
  return load.result < 0 ? Refused(load.message) : 0;
}

int WriteEdit(const Options& o, const std::string& file, const transfer::ParameterFileEdit& edit) {
  // Without --out, an unchanged edit writes nothing; with --out, the file is written even when
  // nothing changed.
  if (!edit.Changed() && o.out.empty()) return 0;
  const std::string out = o.out.empty() ? file : o.out;
  if (const int e = edit.Write(out))
    return Refused("cannot write " + out + ": " + platform::FileErrorText(out, e));
  return 0;
}

}  // namespace vrx::cli
