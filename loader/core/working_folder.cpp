/*
 * Decides which folder the loader works in and gets it ready. A folder the user named is checked
 * first. Then file/ and DATA/ are created, and file/ is filled from the installed share folder.
 * Most filesystem calls take a std::error_code, so failures come back as codes and messages.
 */
#include "loader/core/working_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace vrx::core {

std::string ChooseWorkingFolder(const std::string& cliWorkdir, const std::string& currentDir) {
  std::error_code ec;
  if (!cliWorkdir.empty()) return fs::absolute(cliWorkdir, ec).lexically_normal().string();
  // The current folder is used only when it already holds file/, which marks an existing working
  // folder.
  if (!currentDir.empty() && fs::is_directory(fs::path(currentDir) / "file", ec)) return currentDir;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
  if (xdg && *xdg == '/') return std::string(xdg) + "/vrx-loader";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/vrx-loader";
}

WorkingFolderResult CheckGivenWorkingFolder(const std::string& workDir) {
  WorkingFolderResult r;
  r.path = workDir;
  std::error_code ec;
  const fs::file_status status = fs::status(workDir, ec);
  if (fs::is_directory(status)) return r;
  const bool missing = !fs::exists(status);
  // A status that cannot be read counts as missing.
  r.error = missing ? ENOENT : ENOTDIR;
  r.message = "The working folder " + workDir +
              (missing ? " does not exist; create it first, or leave --workdir out for the "
                         "default folder"
                       : " is not a folder");
  return r;
}

WorkingFolderResult PrepareWorkingFolder(const std::string& workDir, const std::string& shareDir) {
  WorkingFolderResult r;
  r.path = workDir;
  std::error_code ec;
  for (const char* sub : {"file", "DATA"}) {
    fs::create_directories(fs::path(workDir) / sub, ec);
    // create_directories succeeds quietly when the path already exists. A plain file named file or
    // DATA is therefore caught by the is_directory test and reported as ENOTDIR.
    if (ec || !fs::is_directory(fs::path(workDir) / sub)) {
      r.error = ec ? ec.value() : ENOTDIR;
      r.message = "The working folder " + (fs::path(workDir) / sub).string() +
                  " cannot be created: " + (ec ? ec.message() : std::string("not a folder"));
      return r;
    }
  }
  fs::path seed = fs::path(shareDir) / "file";
  if (shareDir.empty() || !fs::is_directory(seed, ec)) return r;
  for (auto it = fs::recursive_directory_iterator(seed, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    fs::path rel = fs::relative(it->path(), seed, ec);
    if (ec) break;
    fs::path target = fs::path(workDir) / "file" / rel;
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else if (!fs::exists(target, ec)) {
      fs::copy_file(it->path(), target, ec);
    }
    // Cleared after each entry so that one directory or copy that fails does not end the seeding.
    // Only iterator errors and relative-path errors stop it.
    ec.clear();
  }
  return r;
}

std::string InstalledShareDir(const std::string& binDir) {
  const char* env = std::getenv("VRX_SHARE_DIR");
  if (env && *env) return env;
  std::error_code ec;
  return fs::weakly_canonical(fs::path(binDir) / ".." / "share" / "vrx-loader", ec).string();
}

}  // namespace vrx::core
