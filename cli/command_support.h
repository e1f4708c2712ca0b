#pragma once
// What several vrxctl commands share: how a refusal is said, the line lock,
// station lists, loading a set, the transfers and their results, and a
// parameter file edited in place.
#include <array>
#include <memory>
#include <string>

#include "cli/vrxctl_options.h"

namespace vrx::core {
struct LoaderContext;
}
namespace vrx::catalogue {
class StationStore;
}
namespace vrx::platform {
class FileEditLock;
}
namespace vrx::transfer {
class ParameterFileEdit;
class TransferEngine;
}  // namespace vrx::transfer

namespace vrx::cli {

// Says what on stderr after "vrxctl: "; returns 1, the exit status of a
// refusal.
int Refused(const std::string& what);

// "result N: TEXT" for a link result.
std::string LinkFailure(int code);

// Says "vrxctl: WHAT failed: result N: TEXT"; returns 1.
int Failed(int code, const std::string& what);

// Puts the tool online and opens the line lock; 0, or 1 after saying why
// not.
int OpenLineLock(core::LoaderContext& ctx);

// "1,2,17" or "1-4,17" into flags for stations 1..32 (index 0 unused).
bool ParseStations(const std::string& text, std::array<int, 33>& flags, std::string& error);

// Loads a parameter file into the store; false (said on stderr) when it
// cannot be read or is no parameter set.
bool LoadSet(catalogue::StationStore& store, const std::string& path);

// A second store beside the context's, for the same classification.
std::unique_ptr<catalogue::StationStore> OtherStore(const core::LoaderContext& ctx);

// The upload of the selected stations into the context's store, as the
// loader runs it but without the backup question: vrxctl keeps no set of
// its own that an upload could overwrite.
int UploadSelected(core::LoaderContext& ctx, transfer::TransferEngine& engine);

// The exit status of a transfer: 0 only when it ran without an error and
// every station asked for took part to the end (the model check and the
// identity refresh leave out the stations they refuse). what names it.
int TransferResult(core::LoaderContext& ctx, int result, const char* what,
                   const std::array<int, 33>& wanted);

// Names on stderr the registers the modules refused in the engine's last
// transfer (done: "read" or "written"); true when there were any.
bool TellRefused(const transfer::TransferEngine& engine, const char* done);

// Starts an edit of the parameter file itself: takes the edit lock of the
// file and of --out (held by lock until the file is written) and loads the
// file into the store, for the loader's checks, and into edit, every byte
// as read. 0, or 1 after saying why not.
int LoadForEdit(core::LoaderContext& ctx, const Options& o, const std::string& path,
                platform::FileEditLock& lock, transfer::ParameterFileEdit& edit);

// Writes the edited file over file, or to --out; an edit that changed
// nothing leaves the file alone. 0, or 1 after saying why not.
int WriteEdit(const Options& o, const std::string& file, const transfer::ParameterFileEdit& edit);

}  // namespace vrx::cli
