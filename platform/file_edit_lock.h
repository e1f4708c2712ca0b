#pragma once
// An advisory lock for one read-modify-write of a file: taken before the file
// is read and held until the rename that replaces it, so that two edits of
// one file at the same time run one after the other instead of one losing
// the other's change.
//
// It cannot be a lock on the file itself: every write replaces the file by a
// rename (atomic_file.h), and a lock on the old inode guards nothing once the
// new one stands in its place. It is a named lock (named_lock.h) in the
// runtime folder, named after where the file lives: the device and inode of
// its folder, which a rename leaves as they are, and its name in there (a
// symlink followed to the file it names). So every spelling of one file
// ("p.dat", "./p.dat", a symlink to it, another path to its folder) gives
// one lock, and nothing is put beside the user's files. The runtime folder
// is the user's, so the lock orders the edits of one user's programs.
//
// A FileEditLock belongs to the thread that took it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/named_lock.h"

namespace vrx::platform {

// How often a waiting edit tries the lock again.
inline constexpr std::uint32_t kFileEditRetryMs = 50;

// The name of the edit lock of the file at path. Empty when the folder that
// would hold the file does not exist: nothing can be written there, so there
// is nothing to guard.
std::string FileEditLockName(const std::string& path);

class FileEditLock {
 public:
  FileEditLock() = default;
  ~FileEditLock() { Release(); }
  FileEditLock(const FileEditLock&) = delete;
  FileEditLock& operator=(const FileEditLock&) = delete;

  // Takes the edit locks of the files at paths, giving up waitMs after the
  // call (the clock's time, tried every kFileEditRetryMs). Paths of one file
  // count once; the locks are taken in the order of their names, so two
  // edits that need the same files never wait for each other crosswise.
  // Returns 0; ETIMEDOUT when another edit held one for the whole wait
  // (Busy() names its path); or the errno value of a lock that cannot be
  // opened. On failure nothing is held.
  int Acquire(const std::string& runtimeDir, const std::vector<std::string>& paths, Clock& clock,
              std::uint32_t waitMs);
  // Gives every lock back (also done when the object goes).
  void Release();
  bool Held() const { return !locks_.empty(); }
  const std::string& Busy() const { return busy_; }

 private:
  std::vector<NamedLock> locks_;
  std::string busy_;
};

// Whether both paths name one existing file: the same device and inode, links
// followed. False when either does not exist.
bool SameExistingFile(const std::string& a, const std::string& b);

}  // namespace vrx::platform
