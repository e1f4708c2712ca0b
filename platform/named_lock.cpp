#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime_dir.h"

namespace vrx::platform {

class NamedLockState;

namespace {

// The locks this thread owns, in the order it took them.
thread_local std::vector<NamedLockState*> ownedByThisThread;

void NoteOwned(NamedLockState* s) {
  std::erase(ownedByThisThread, s);
  ownedByThisThread.push_back(s);
}

void NoteReleased(NamedLockState* s) {
  std::erase(ownedByThisThread, s);
}

int FlockRetry(int fd, int op) {
  int rc;
  do rc = flock(fd, op);
  while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

// One per lock file and process. flock() belongs to the open file
// description, so every handle of one name must share this single fd: a
// second fd of the same file would make a thread block on itself.
class NamedLockState {
 public:
  using Key = std::pair<dev_t, ino_t>;
  NamedLockState(int fd, Key key) : fd(fd), key(key) {}
  ~NamedLockState();

  const int fd;
  const Key key;

  std::mutex m;  // guards everything below
  std::condition_variable cv;
  std::thread::id owner;                        // none when free in this process
  int depth = 0;                                // levels taken by the owner
  bool flockHeld = false;                       // the owner holds the flock
  bool acquiring = false;                       // the owner waits in flock(LOCK_EX)
  std::map<unsigned long long, int> perHandle;  // the owner's levels by handle

  // Gives back `levels` of the owner's levels; the caller holds m.
  void ReleaseLocked(int levels) {
    depth -= levels;
    if (depth > 0) return;
    depth = 0;
    if (flockHeld) flock(fd, LOCK_UN);
    flockHeld = false;
    owner = std::thread::id();
    perHandle.clear();
    cv.notify_one();
    NoteReleased(this);
  }
  // Makes the calling thread the owner at depth 0: waits until no thread of
  // this process owns the lock, then for the flock. The caller holds m
  // through lk.
  void AcquireLocked(std::unique_lock<std::mutex>& lk) {
    cv.wait(lk, [&] { return owner == std::thread::id(); });
    owner = std::this_thread::get_id();
    depth = 0;
    acquiring = true;
    // Other threads wait on the condition variable meanwhile, so only one
    // thread of this process ever sits in flock().
    lk.unlock();
    const bool ok = FlockRetry(fd, LOCK_EX) == 0;
    lk.lock();
    acquiring = false;
    // Should flock fail (no lock support on the file system), the lock
    // still excludes the threads of this process.
    flockHeld = ok;
    NoteOwned(this);
  }
};

namespace {

// Lock files are found by inode, not by path string, so "dir" and "dir/"
// (or a second spelling of the folder) still give one shared state.
std::mutex registryMutex;
std::map<NamedLockState::Key, std::weak_ptr<NamedLockState>>& Registry() {
  static auto* registry = new std::map<NamedLockState::Key, std::weak_ptr<NamedLockState>>;
  return *registry;
}

std::atomic<unsigned long long> nextHandleId{1};

}  // namespace

NamedLockState::~NamedLockState() {
  {
    std::lock_guard lk(registryMutex);
    auto it = Registry().find(key);
    // A new state for the same file may already have replaced ours.
    if (it != Registry().end() && it->second.expired()) Registry().erase(it);
  }
  close(fd);  // also drops the flock should a handle have been lost while held
}

NamedLock::~NamedLock() {
  Close();
}

NamedLock::NamedLock(NamedLock&& other) noexcept
    : state_(std::move(other.state_)),
      name_(std::move(other.name_)),
      handleId_(std::exchange(other.handleId_, 0)) {}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
  if (this != &other) {
    Close();
    state_ = std::move(other.state_);
    name_ = std::move(other.name_);
    handleId_ = std::exchange(other.handleId_, 0);
  }
  return *this;
}

int NamedLock::Open(const std::string& runtimeDir, const std::string& name) {
  Close();
  if (name.empty()) return EINVAL;
  const std::string path = RuntimePath(runtimeDir, name, ".lock");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return e;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return EINVAL;
  }
  const NamedLockState::Key key{st.st_dev, st.st_ino};

  std::shared_ptr<NamedLockState> state;
  {
    std::lock_guard lk(registryMutex);
    auto& slot = Registry()[key];
    state = slot.lock();
    if (!state) {
      state = std::make_shared<NamedLockState>(fd, key);
      slot = state;
      fd = -1;
    }
  }
  if (fd >= 0) close(fd);  // the shared state already has the file open
  state_ = std::move(state);
  name_ = name;
  handleId_ = nextHandleId++;
  return 0;
}

void NamedLock::Lock() {
  if (!state_) return;
  NamedLockState& s = *state_;
  const auto me = std::this_thread::get_id();
  std::unique_lock lk(s.m);
  if (s.owner != me) s.AcquireLocked(lk);
  ++s.depth;
  ++s.perHandle[handleId_];
}

bool NamedLock::TryLock() {
  if (!state_) return false;
  NamedLockState& s = *state_;
  const auto me = std::this_thread::get_id();
  std::lock_guard lk(s.m);
  if (s.owner != me) {
    if (s.owner != std::thread::id()) return false;
    if (FlockRetry(s.fd, LOCK_EX | LOCK_NB) != 0) return false;
    s.owner = me;
    s.depth = 0;
    s.flockHeld = true;
    NoteOwned(&s);
  }
  ++s.depth;
  ++s.perHandle[handleId_];
  return true;
}

void NamedLock::Unlock() {
  if (!state_) return;
  NamedLockState& s = *state_;
  std::lock_guard lk(s.m);
  if (s.owner != std::this_thread::get_id() || s.depth == 0) return;
  // Count the level against this handle, else against any handle that has
  // one (it was taken through another handle of the same name).
  auto it = s.perHandle.find(handleId_);
  if (it == s.perHandle.end())
    it = std::find_if(s.perHandle.begin(), s.perHandle.end(),
                      [](const auto& level) { return level.second > 0; });
  if (it != s.perHandle.end() && --it->second == 0) s.perHandle.erase(it);
  s.ReleaseLocked(1);
}

void NamedLock::Close() {
  if (!state_) return;
  {
    NamedLockState& s = *state_;
    std::lock_guard lk(s.m);
    auto it = s.perHandle.find(handleId_);
    if (it != s.perHandle.end() && s.owner == std::this_thread::get_id()) {
      const int levels = it->second;
      s.perHandle.erase(it);
      s.ReleaseLocked(levels);
    }
  }
  state_.reset();
  name_.clear();
  handleId_ = 0;
}

bool NamedLock::HeldElsewhere() const {
  if (!state_) return false;
  NamedLockState& s = *state_;
  std::lock_guard lk(s.m);
  if (s.flockHeld) return false;
  // A thread of ours waiting in flock() means another process has it.
  if (s.acquiring) return true;
  // No thread of ours can enter flock() while we hold m, so probing the
  // shared descriptor cannot disturb this process's own users.
  if (FlockRetry(s.fd, LOCK_EX | LOCK_NB) == 0) {
    flock(s.fd, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

}  // namespace vrx::platform

namespace vrx::platform {

// What a suspension keeps of one lock: the state, alive until it is taken
// back, and the levels by handle.
struct NamedLocksReleased::Held {
  std::shared_ptr<NamedLockState> state;
  int depth = 0;
  std::map<unsigned long long, int> perHandle;
};

NamedLocksReleased::NamedLocksReleased() {
  const std::vector<NamedLockState*> owned = ownedByThisThread;
  // Given back in reverse order, taken back in the order first taken: the
  // lock order (trend before line) holds both ways.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    Held h;
    {
      // Found by address, never dereferenced before: a state whose last
      // handle went away while it was held is gone, and so is its lock.
      std::lock_guard lk(registryMutex);
      for (const auto& [key, weak] : Registry())
        if (auto state = weak.lock(); state.get() == *it) h.state = std::move(state);
    }
    if (!h.state) {
      NoteReleased(*it);
      continue;
    }
    NamedLockState& s = *h.state;
    std::lock_guard lk(s.m);
    h.depth = s.depth;
    h.perHandle = s.perHandle;
    s.ReleaseLocked(s.depth);
    held_.insert(held_.begin(), std::move(h));
  }
}

NamedLocksReleased::~NamedLocksReleased() {
  for (Held& h : held_) {
    NamedLockState& s = *h.state;
    std::unique_lock lk(s.m);
    s.AcquireLocked(lk);
    s.depth = h.depth;
    s.perHandle = std::move(h.perHandle);
  }
}

}  // namespace vrx::platform
