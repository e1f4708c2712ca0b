/*
 * Finds, creates and vets the private runtime folder, and maps system object names to file paths
 * in it. EnsureRuntimeDir picks the folder from VRX_RUNTIME_DIR, else XDG_RUNTIME_DIR plus
 * "/vrx-loader", else a /tmp folder named with the effective uid. It hands the folder to Check,
 * which refuses links, non-folders, folders of another uid and folders open to group or others.
 * RuntimePath escapes a name so that distinct names give distinct files.
 */
#include "platform/runtime_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vrx::platform {
namespace {

// For example: "runtime folder /x: exists and is not a folder".
RuntimeDirResult Fail(int error, const std::string& path, const std::string& why) {
  RuntimeDirResult r;
  r.error = error;
  r.path = path;
  r.message = "runtime folder " + path + ": " + why;
  return r;
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Creates the folder when missing, then insists that it is a real folder of
// ours that nobody else can enter. The checks run on an O_NOFOLLOW descriptor
// so that a symlink swapped in after lstat() is still caught.
RuntimeDirResult Check(const std::string& path) {
  // An existing folder is accepted here and vetted below. The created mode is further reduced by
  // the umask.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return Fail(errno, path, std::string("cannot create: ") + std::strerror(errno));

  struct stat st {};
  if (lstat(path.c_str(), &st) != 0)
    return Fail(errno, path, std::string("cannot inspect: ") + std::strerror(errno));
  // This test comes first because lstat reports a link's own mode.
  if (S_ISLNK(st.st_mode)) return Fail(ELOOP, path, "is a symbolic link; refusing to use it");
  if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR, path, "exists and is not a folder");

  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    return Fail(e, path,
                e == ELOOP ? "is a symbolic link; refusing to use it"
                           : std::string("cannot open: ") + std::strerror(e));
  }
  int rc = fstat(fd, &st);
  // errno is saved before close, which may change it.
  int e = errno;
  close(fd);
  if (rc != 0) return Fail(e, path, std::string("cannot inspect: ") + std::strerror(e));

  if (st.st_uid != geteuid())
    return Fail(EPERM, path,
                "belongs to uid " + std::to_string(st.st_uid) + ", not to us (uid " +
                    std::to_string(geteuid()) + "); refusing to use it");
  // Any group or other bit refuses the folder: 0750 fails and 0700 passes. The message prints the
  // mode, for example "0755".
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return Fail(EACCES, path,
                std::string("is open to other users (mode ") + mode +
                    "); it must be 0700 - refusing to use it");
  }
  RuntimeDirResult ok;
  ok.path = path;
  return ok;
}

}  // namespace

RuntimeDirResult EnsureRuntimeDir() {
  // An empty value is ignored; the value need not be absolute.
  if (const char* own = std::getenv("VRX_RUNTIME_DIR"); own && *own)
    return Check(StripTrailingSlashes(own));
  // A relative XDG_RUNTIME_DIR is ignored.
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && xdg[0] == '/')
    return Check(StripTrailingSlashes(xdg) + "/vrx-loader");
  return Check("/tmp/vrx-loader-" + std::to_string(geteuid()));
}

std::string RuntimePath(const std::string& runtimeDir, const std::string& name,
                        const std::string& suffix) {
  std::string file;
  file.reserve(name.size() + 8);
  // Only the exact names are escaped; "..." stays as it is.
  if (name == "." || name == "..") {
    // These would name the folder itself or its parent.
    for (std::size_t i = 0; i < name.size(); ++i) file += "%2E";
  } else {
    for (char c : name) {
      switch (c) {
        case '/': file += "%2F"; break;
        case '\0': file += "%00"; break;
        case '%': file += "%25"; break;
        default: file += c;
      }
    }
  }
  // For example, name "a/b%c" with ".lock" gives "<dir>/a%2Fb%25c.lock".
  return runtimeDir + "/" + file + suffix;
}

}  // namespace vrx::platform
