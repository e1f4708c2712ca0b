/*
 * Builds a lock name for each file from the device and inode of its folder plus its possibly
 * shortened name, and takes the named locks for a set of paths. Acquire turns each path into a
 * name with FileEditLockName and removes duplicate names. It then opens and polls each lock in
 * name order against one deadline from the given Clock. Locks that are taken are kept in locks_
 * until Release closes them in reverse order. SameExistingFile compares device and inode of two
 * paths.
 */
#include "platform/file_edit_lock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/atomic_file.h"

namespace vrx::platform {

namespace {

// A file name longer than this (counted as the runtime folder escapes it)
// is cut, and the cut names are told apart by a hash of the whole, so that
// the lock file's name stays within the 255 bytes a name may have.
constexpr std::size_t kLongestKeptName = 160;
// The kept prefix is 64 bytes, then '~' and 16 hex digits, so a cut name is 81 bytes. For example,
// a 200-byte name becomes 81 bytes.
constexpr std::size_t kCutNameLength = 64;

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string ShortEnough(const std::string& name) {
  // RuntimePath writes a '%' as three characters.
  const std::size_t escaped =
      name.size() + 2 * static_cast<std::size_t>(std::count(name.begin(), name.end(), '%'));
  // Each '%' counts as three bytes. A 158-byte name with one '%' counts 160 and is kept; with two
  // it counts 162 and is cut.
  if (escaped <= kLongestKeptName) return name;
  std::string cut = name.substr(0, kCutNameLength);
  // With no '%' left, the 64-byte prefix keeps its length when RuntimePath escapes it.
  std::replace(cut.begin(), cut.end(), '%', '_');
  char hash[24];
  // The buffer fits '~', 16 hex digits and the terminator.
  std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
  return cut + hash;
}

}  // namespace

std::string FileEditLockName(const std::string& path) {
  std::string target;
  // When the target cannot be resolved, the path as given is used.
  if (ResolveWriteTarget(path, target) != 0) target = path;
  const std::size_t slash = target.find_last_of('/');
  // For example, "p.dat" gives ".", "/p.dat" gives "/", and "a/b/p.dat" gives "a/b".
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  struct stat st {};
  // A path ending in '/' has an empty name and gets no lock, as does a path whose folder is
  // missing or is not a folder.
  if (name.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  char place[64];
  std::snprintf(place, sizeof place, "VRX edit %llx-%llx ",
                static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return place + ShortEnough(name);
}

int FileEditLock::Acquire(const std::string& runtimeDir, const std::vector<std::string>& paths,
                          Clock& clock, std::uint32_t waitMs) {
  Release();
  busy_.clear();
  // The map keeps the first path for a repeated name and iterates in name order, which gives the
  // fixed lock order.
  std::map<std::string, std::string> byName;  // lock name -> the first path that gave it
  for (const std::string& path : paths)
    if (std::string name = FileEditLockName(path); !name.empty())
      byName.emplace(std::move(name), path);
  // One deadline covers every lock, so the whole call waits at most about waitMs, not waitMs per
  // lock.
  const std::uint64_t deadline = clock.TickCount() + waitMs;
  for (const auto& [name, path] : byName) {
    NamedLock lock;
    if (const int e = lock.Open(runtimeDir, name)) {
      Release();
      return e;
    }
    // TryLock also succeeds when this thread already owns the lock.
    while (!lock.TryLock()) {
      const std::uint64_t now = clock.TickCount();
      if (now >= deadline) {
        Release();
        // busy_ is set after Release, and Release leaves busy_ untouched.
        busy_ = path;
        return ETIMEDOUT;
      }
      // With 30 ms left, it sleeps 30 instead of kFileEditRetryMs.
      clock.SleepMs(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(kFileEditRetryMs, deadline - now)));
    }
    locks_.push_back(std::move(lock));
  }
  return 0;
}

void FileEditLock::Release() {
  for (auto it = locks_.rbegin(); it != locks_.rend(); ++it) it->Close();
  locks_.clear();
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace vrx::platform
