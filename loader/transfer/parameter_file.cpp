/*
 * Saves and loads parameter files through the UserPort's dialogs. The Open and Save commands ask
 * for a path inside a CurrentFolderGuard and resolve it against the folder remembered before the
 * dialog. They then leave the write to WriteParameterFile and the read to the store-and-path
 * LoadParameterFile. A failure other than a cancel shows text 102. The file image is the raw bytes
 * of the station records, with each station's existence flag copied in first.
 */
#include "loader/transfer/parameter_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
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
  // When the current folder cannot be read, error_ is set; the guard then neither restores the
  // folder nor resolves paths.
  CurrentFolderGuard() { saved_ = std::filesystem::current_path(error_); }
  ~CurrentFolderGuard() {
    if (error_) return;
    std::error_code ignored;
    // The folder is set back only when it changed, and failures of either call are ignored.
    if (std::filesystem::current_path(ignored) != saved_)
      std::filesystem::current_path(saved_, ignored);
  }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;
  // A chosen path made absolute against the remembered folder.
  std::string Resolve(const std::string& chosen) const {
    std::filesystem::path p(chosen);
    if (p.is_absolute() || error_) return chosen;
    // E.g. a.dat chosen while /w was current becomes /w/a.dat.
    return (saved_ / p).string();
  }

 private:
  std::filesystem::path saved_;
  std::error_code error_;
};

void TellFailure(const FileCommandSurroundings& env) {
  // Without a port the failure is silent.
  if (env.port)
    env.port->Message(env.texts.GetText(kTextFileFailed), platform::Buttons::Ok,
                      platform::Icon::Error);
}

// -1 for errors of creating the file, -2 for errors while writing it.
std::int64_t SaveResultOfErrno(int err) {
  // Errors about the path, its permissions or its kind map to kFileCannotOpen; any other, such as
  // ENOSPC or EIO, maps to kFileReadError.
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

// Declared here because SaveParameterFile, which is defined before it, calls it.
std::int64_t SaveThroughDialog(const FileCommandSurroundings& env, bool& cancelled);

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
  // Reserving the full size up front avoids regrowth while records are appended, and clear keeps
  // an existing buffer's capacity.
  out.reserve(static_cast<std::size_t>(kParameterFileSize));
  for (int s = 1; s <= kStations; ++s) {
    StationRecord& rec = store.Record(s);
    // The existence flag travels inside the record, so making an image changes the store as well
    // as reading it.
    rec.existsCopy = store.stationExists[s];
    out.append(reinterpret_cast<const char*>(&rec), sizeof rec);
  }
}

ParameterFileSave WriteParameterFile(catalogue::StationStore& store, const std::string& path) {
  ParameterFileSave out;
  const std::string bytes = ParameterFileImage(store);
  // A non-zero errno means the write failed; the message pairs the path with FileErrorText.
  if (const int err = platform::WriteFileAtomically(path, bytes)) {
    out.result = SaveResultOfErrno(err);
    out.message = "cannot write " + path + ": " + platform::FileErrorText(path, err);
    return out;
  }
  out.result = static_cast<std::int64_t>(bytes.size());
  return out;
}

std::int64_t SaveParameterFile(const FileCommandSurroundings& env) {
  bool cancelled = false;
  // The cancel flag is dropped, so a cancel and a file that cannot be created both return -1.
  return SaveThroughDialog(env, cancelled);
}

std::int64_t LoadParameterFile(const FileCommandSurroundings& env) {
  if (!env.port) return kFileCannotOpen;
  const ParameterFileKind kind = ParameterFileKindOf(env.classification);
  std::string path;
  {
    CurrentFolderGuard folder;
    path = env.port->ChooseOpenFile({}, kind.filter, env.workDir);
    // A cancelled dialog returns -1 without a message.
    if (path.empty()) return kFileCannotOpen;
    path = folder.Resolve(path);
  }
  // The store-and-path overload does the read, and its result is passed back unchanged.
  const ParameterFileLoad r = LoadParameterFile(env.store, path);
  if (r.result < 0) TellFailure(env);
  return r.result;
}

namespace {
std::int64_t SaveThroughDialog(const FileCommandSurroundings& env, bool& cancelled) {
  cancelled = false;
  if (!env.port) return kFileCannotOpen;
  const ParameterFileKind kind = ParameterFileKindOf(env.classification);
  std::string path;
  {
    CurrentFolderGuard folder;
    path = env.port->ChooseSaveFile({}, kind.filter, kind.extension, env.workDir);
    if (path.empty()) {
      cancelled = true;
      return kFileCannotOpen;
    }
    path = folder.Resolve(path);
  }
  const ParameterFileSave r = WriteParameterFile(env.store, path);
  if (r.result < 0) TellFailure(env);
  return r.result;
}
}  // namespace

std::int64_t RunOpenFileCommand(const FileCommandSurroundings& env) {
  // A null port returns before the backup question is asked.
  if (!env.port) return kFileCannotOpen;
  const platform::Answer a =
      env.port->Message(env.texts.GetText(kTextBackupQuestion), platform::Buttons::OkCancel,
                        platform::Icon::Question);
  if (a == platform::Answer::Ok) {
    // The user's Cancel in the save dialog goes on; a failed backup stops.
    bool cancelled = false;
    const std::int64_t saved = SaveThroughDialog(env, cancelled);
    if (saved < 0 && !cancelled) return saved;
  }
  const std::int64_t result = LoadParameterFile(env);
  // The loop lists are rebuilt whatever the load returned, including after a cancel or a failure.
  env.store.RebuildLoopLists();
  return result;
}

std::int64_t RunSaveFileCommand(const FileCommandSurroundings& env) {
  return SaveParameterFile(env);
}

}  // namespace vrx::transfer
