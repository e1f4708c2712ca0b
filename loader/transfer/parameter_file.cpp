#include "loader/transfer/parameter_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "loader/app/loader_context.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace vrx::transfer {

using catalogue::kStations;
using catalogue::StationRecord;

namespace {

// Text 102: the file cannot be opened.
constexpr int kTextFileFailed = text_id::kFileFailed;
// Text 118: save a backup first?
constexpr int kTextBackupQuestion = text_id::kBackupQuestion;

// Remembers the process's current folder and sets it back when it ends, so
// that relative paths stay valid whatever a file dialog did.
class CurrentFolderGuard {
 public:
  CurrentFolderGuard() { saved_ = std::filesystem::current_path(error_); }
  ~CurrentFolderGuard() {
    if (error_) return;
    std::error_code ignored;
    if (std::filesystem::current_path(ignored) != saved_)
      std::filesystem::current_path(saved_, ignored);
  }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;
  // A chosen path made absolute against the remembered folder.
  std::string Resolve(const std::string& chosen) const {
    std::filesystem::path p(chosen);
    if (p.is_absolute() || error_) return chosen;
    return (saved_ / p).string();
  }

 private:
  std::filesystem::path saved_;
  std::error_code error_;
};

void TellFailure(core::LoaderContext& ctx) {
  if (ctx.port)
    ctx.port->Message(ctx.GetText(kTextFileFailed), platform::Buttons::Ok, platform::Icon::Error);
}

// -1 for errors of creating the file, -2 for errors while writing it.
std::int64_t SaveResultOfErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EROFS:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:  // a device or a pipe, never replaced
      return kFileCannotOpen;
    default: return kFileReadError;  // -2
  }
}

std::int64_t SaveThroughDialog(core::LoaderContext& ctx, bool& cancelled);

}  // namespace

ParameterFileKind ParameterFileKindOf(catalogue::Classification classification) {
  static const char* const kExtensions[catalogue::kClassificationCount] = {"dat", "da2", "da3",
                                                                           "da4"};
  const std::string ext = kExtensions[catalogue::ToInt(classification)];
  return ParameterFileKind{ext, "*." + ext, platform::FileFilter{"data", "*." + ext}};
}

std::string ParameterFileImage(catalogue::StationStore& store) {
  std::string bytes;
  ParameterFileImage(store, bytes);
  return bytes;
}

void ParameterFileImage(catalogue::StationStore& store, std::string& out) {
  out.clear();
  out.reserve(static_cast<std::size_t>(kParameterFileSize));
  for (int s = 1; s <= kStations; ++s) {
    StationRecord& rec = store.Record(s);
    rec.existsCopy = store.stationExists[s];
    out.append(reinterpret_cast<const char*>(&rec), sizeof rec);
  }
}

ParameterFileSave WriteParameterFile(catalogue::StationStore& store, const std::string& path) {
  ParameterFileSave out;
  const std::string bytes = ParameterFileImage(store);
  if (const int err = platform::WriteFileAtomically(path, bytes)) {
    out.result = SaveResultOfErrno(err);
    out.message = "cannot write " + path + ": " + platform::FileErrorText(path, err);
    return out;
  }
  out.result = static_cast<std::int64_t>(bytes.size());
  return out;
}

std::int64_t SaveParameterFile(core::LoaderContext& ctx) {
  bool cancelled = false;
  return SaveThroughDialog(ctx, cancelled);
}

std::int64_t LoadParameterFile(core::LoaderContext& ctx) {
  if (!ctx.port) return kFileCannotOpen;
  const ParameterFileKind kind = ParameterFileKindOf(ctx.classification());
  std::string path;
  {
    CurrentFolderGuard folder;
    path = ctx.port->ChooseOpenFile({}, kind.filter, ctx.paths.workDir);
    if (path.empty()) return kFileCannotOpen;
    path = folder.Resolve(path);
  }
  const ParameterFileLoad r = LoadParameterFile(ctx.store, path);
  if (r.result < 0) TellFailure(ctx);
  return r.result;
}

namespace {
std::int64_t SaveThroughDialog(core::LoaderContext& ctx, bool& cancelled) {
  cancelled = false;
  if (!ctx.port) return kFileCannotOpen;
  const ParameterFileKind kind = ParameterFileKindOf(ctx.classification());
  std::string path;
  {
    CurrentFolderGuard folder;
    path = ctx.port->ChooseSaveFile({}, kind.filter, kind.extension, ctx.paths.workDir);
    if (path.empty()) {
      cancelled = true;
      return kFileCannotOpen;
    }
    path = folder.Resolve(path);
  }
  const ParameterFileSave r = WriteParameterFile(ctx.store, path);
  if (r.result < 0) TellFailure(ctx);
  return r.result;
}
}  // namespace

std::int64_t RunOpenFileCommand(core::LoaderContext& ctx) {
  if (!ctx.port) return kFileCannotOpen;
  const platform::Answer a = ctx.port->Message(
      ctx.GetText(kTextBackupQuestion), platform::Buttons::OkCancel, platform::Icon::Question);
  if (a == platform::Answer::Ok) {
    // The user's Cancel in the save dialog goes on; a failed backup stops.
    bool cancelled = false;
    const std::int64_t saved = SaveThroughDialog(ctx, cancelled);
    if (saved < 0 && !cancelled) return saved;
  }
  const std::int64_t result = LoadParameterFile(ctx);
  ctx.store.RebuildLoopLists();
  return result;
}

std::int64_t RunSaveFileCommand(core::LoaderContext& ctx) {
  return SaveParameterFile(ctx);
}

}  // namespace vrx::transfer
