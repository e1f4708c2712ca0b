#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vrx::platform {

namespace {

constexpr std::string_view kTempMarker = ".vrx-tmp-";
// The file name part of a temporary name, so that marker, pid, start time
// and random part still fit within NAME_MAX.
constexpr std::size_t kTempBaseMax = 180;
constexpr int kSymlinkLimit = 40;  // as the kernel's MAXSYMLINKS

struct PathParts {
  std::string dir;
  std::string base;
};

PathParts Split(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string TempPrefix(const std::string& base) {
  return "." + base.substr(0, kTempBaseMax) + std::string(kTempMarker);
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks
// since boot. With the pid it names one process, also after the pid was
// used again. 0 when it cannot be read (no /proc, or the process is gone).
unsigned long long StartTimeOf(long pid) {
  char name[48];
  std::snprintf(name, sizeof name, "/proc/%ld/stat", pid);
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  std::string_view s(buf, static_cast<std::size_t>(n));
  // The command name in parentheses may hold blanks and parentheses; the
  // numbered fields go on after the last ")", starting with field 3.
  const std::size_t paren = s.rfind(')');
  if (paren == std::string_view::npos) return 0;
  s.remove_prefix(paren + 1);
  int field = 2;
  std::size_t pos = 0;
  while (pos < s.size()) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    const std::size_t end = std::min(s.find(' ', pos), s.size());
    if (++field == 22) {
      unsigned long long v = 0;
      const auto r = std::from_chars(s.data() + pos, s.data() + end, v);
      return r.ec == std::errc() ? v : 0;
    }
    pos = end;
  }
  return 0;
}

// Whether the writer of a temporary file still runs. When in doubt (no
// /proc, another user's process) it counts as running.
bool WriterRuns(long pid, unsigned long long start) {
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  if (start == 0) return true;
  const unsigned long long now = StartTimeOf(pid);
  return now == 0 || now == start;
}

// "PID-START-RANDOM" after the prefix; false for a name that is not ours.
bool ParseTempTail(std::string_view tail, long& pid, unsigned long long& start) {
  const char* p = tail.data();
  const char* end = tail.data() + tail.size();
  auto r = std::from_chars(p, end, pid);
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-') return false;
  r = std::from_chars(r.ptr + 1, end, start);
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-') return false;
  const char* random = r.ptr + 1;
  if (random == end) return false;
  for (const char* c = random; c != end; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
  return true;
}

int RemoveStaleIn(const std::string& dir, const std::string& base) {
  const std::string prefix = TempPrefix(base);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    long pid = 0;
    unsigned long long start = 0;
    if (!ParseTempTail(name.substr(prefix.size()), pid, start)) continue;
    if (WriterRuns(pid, start)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

std::uint32_t RandomPart() {
  std::uint32_t v = 0;
  if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
  static std::atomic<std::uint32_t> counter{0};
  return static_cast<std::uint32_t>(::getpid()) * 2654435761u + counter.fetch_add(1);
}

// Creates the temporary file for base in dir with the mode (less the umask).
// The start time is read for every file, not kept: a forked child is
// another process.
int CreateTemp(const std::string& dir, const std::string& base, mode_t mode, std::string& name) {
  const std::string prefix = dir + "/" + TempPrefix(base) + std::to_string(::getpid()) + "-" +
                             std::to_string(StartTimeOf(::getpid())) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char random[9];
    std::snprintf(random, sizeof random, "%08x", RandomPart());
    name = prefix + random;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// What stands at target, and whether a file may be put there. existing is
// filled when a regular file stands there.
int CheckTarget(const std::string& target, struct stat& existing, bool& exists) {
  exists = false;
  const PathParts parts = Split(target);
  if (parts.base.empty() || parts.base == "." || parts.base == "..") return EISDIR;
  if (::stat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    // A device or a pipe would be replaced by a plain file.
    if (!S_ISREG(existing.st_mode)) return EINVAL;
    // A file nobody may write was made read-only on purpose; the process
    // might still write it (as root), but does not.
    if ((existing.st_mode & 0222) == 0) return EACCES;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    exists = true;
  } else if (errno != ENOENT) {
    return errno;
  }
  if (::faccessat(AT_FDCWD, parts.dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

bool MayFollowLink(uid_t follower, uid_t linkOwner, uid_t folderOwner, mode_t folderMode) {
  if (linkOwner == follower) return true;
  if ((folderMode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return linkOwner == folderOwner;
}

int ResolveWriteTarget(const std::string& path, std::string& target, std::string* refusedLink) {
  if (refusedLink) refusedLink->clear();
  std::string p = path;
  std::vector<char> buf(PATH_MAX);
  for (int i = 0; i <= kSymlinkLimit; ++i) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return 0;
    }
    // The rename goes to the resolved name, where the kernel's own check of
    // links in shared folders no longer looks: it is made here instead.
    const std::string folder = Split(p).dir;
    struct stat folderSt {};
    if (::stat(folder.c_str(), &folderSt) != 0) return errno;
    if (!MayFollowLink(::geteuid(), st.st_uid, folderSt.st_uid, folderSt.st_mode)) {
      if (refusedLink) *refusedLink = p;
      return EACCES;
    }
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (n == 0 || static_cast<std::size_t>(n) >= buf.size()) return ENAMETOOLONG;
    std::string link(buf.data(), static_cast<std::size_t>(n));
    p = link.front() == '/' ? link : folder + "/" + link;
  }
  return ELOOP;
}

std::string RefusedLinkText(const std::string& path) {
  std::string target, link;
  if (ResolveWriteTarget(path, target, &link) != EACCES || link.empty()) return {};
  return "the link " + link + " belongs to another user and lies in the shared folder " +
         Split(link).dir + " (sticky, writable by everyone): it is not followed";
}

int CheckReplaceable(const std::string& path) {
  std::string target;
  if (const int e = ResolveWriteTarget(path, target)) return e;
  struct stat st {};
  bool exists = false;
  return CheckTarget(target, st, exists);
}

int RemoveStaleTemporaries(const std::string& path) {
  std::string target;
  if (ResolveWriteTarget(path, target) != 0) return 0;
  const PathParts parts = Split(target);
  return RemoveStaleIn(parts.dir, parts.base);
}

int WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string target;
  if (const int e = ResolveWriteTarget(path, target)) return e;
  struct stat st {};
  bool exists = false;
  if (const int e = CheckTarget(target, st, exists)) return e;
  const PathParts parts = Split(target);
  RemoveStaleIn(parts.dir, parts.base);

  // A new file is created with 0666 and the kernel applies the umask (and
  // a default ACL), as for any create; the umask is never changed. The copy
  // of an existing file starts private and then takes the old file's mode.
  std::string tmp;
  const int fd = CreateTemp(parts.dir, parts.base, exists ? 0600 : 0666, tmp);
  if (fd < 0) return errno;
  int err = 0;
  if (exists) {
    // Owner and group first, since changing them clears set-id bits. A user
    // may not give a file away; the file is then the writer's.
    [[maybe_unused]] const int chowned = ::fchown(fd, st.st_uid, st.st_gid);
    if (::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
  }
  if (!err) err = WriteAll(fd, bytes);
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmp.c_str());
    return err;
  }
  // Make the rename itself durable.
  if (const int dfd = ::open(parts.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

}  // namespace vrx::platform
