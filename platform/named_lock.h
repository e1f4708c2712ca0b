#pragma once
// A lock with a name, shared by all processes of the user: the counterpart of
// a named mutex. It is an flock() on "<name>.lock" in the runtime folder plus
// an in-process recursive mutex, so the owning thread may take it again, and
// every NamedLock object of one name in this process is a handle to the same
// lock (two handles never deadlock each other in one thread).
#include <memory>
#include <string>
#include <vector>

namespace vrx::platform {

class NamedLockState;  // one per name and process

class NamedLock {
 public:
  NamedLock() = default;
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  NamedLock(NamedLock&&) noexcept;
  NamedLock& operator=(NamedLock&&) noexcept;

  // Opens (creating when needed) the lock of this name in runtimeDir.
  // Returns 0, or an errno value when the lock file cannot be opened.
  int Open(const std::string& runtimeDir, const std::string& name);
  bool IsOpen() const { return state_ != nullptr; }
  const std::string& Name() const { return name_; }

  // Blocks without a time limit until this thread owns the lock. Recursive.
  void Lock();
  // Takes the lock only when it is free (or already ours). True when taken.
  bool TryLock();
  // Gives back one level of ownership; the last one frees the lock for
  // other threads and processes. Does nothing when this thread is no owner.
  void Unlock();
  // Releases every level this handle took (used before closing a handle).
  // Only the owning thread can give levels back; called from another thread
  // it just detaches the handle.
  void Close();

  // Whether any other process holds the lock right now (false while a
  // thread of this process holds it). Used for the
  // "did the named object already exist" test of the instance check: a lock
  // exists for us while some live process owns it.
  bool HeldElsewhere() const;

 private:
  std::shared_ptr<NamedLockState> state_;
  std::string name_;
  // Identifies this handle inside the shared state, which counts the levels
  // taken through each handle so that Close() gives back exactly those.
  unsigned long long handleId_ = 0;
};

// RAII guard for a NamedLock.
class NamedLockGuard {
 public:
  explicit NamedLockGuard(NamedLock& lock) : lock_(lock) { lock_.Lock(); }
  ~NamedLockGuard() { lock_.Unlock(); }
  NamedLockGuard(const NamedLockGuard&) = delete;
  NamedLockGuard& operator=(const NamedLockGuard&) = delete;

 private:
  NamedLock& lock_;
};

// Lets go of every named lock the calling thread owns for its lifetime and
// takes each back, at the same depth, when it ends. A thread that waits for
// the user holds one, so that no other thread (the GUI thread above all)
// ever waits for the user through a lock.
class NamedLocksReleased {
 public:
  NamedLocksReleased();
  ~NamedLocksReleased();
  NamedLocksReleased(const NamedLocksReleased&) = delete;
  NamedLocksReleased& operator=(const NamedLocksReleased&) = delete;

 private:
  struct Held;
  std::vector<Held> held_;
};

}  // namespace vrx::platform
