/*
 * Implements one-shot file helpers on POSIX descriptors: each call opens its file, works on it and
 * closes it. Failures are returned as kCannotOpen or kIoError, or as the errno value. Fd closes
 * the descriptor on every early return, and its Close lets a caller see a close that fails.
 * OpenRetrying repeats an open that a signal interrupted.
 */
#include "loader/transfer/file_helpers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace vrx::transfer {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; false when the close reports an error (a late write error).
  bool Close() {
    const int fd = fd_;
    // The descriptor is cleared before closing so the destructor cannot close the same number a
    // second time.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all bytes; false on an error.
}  // namespace

std::int64_t ReadFileAt(const std::string& path, void* buffer, std::int64_t offset,
                        std::size_t count) {
  if (offset < 0) return kIoError;
  Fd fd(platform::OpenRegularFile(path));
  if (!fd.ok()) return kCannotOpen;
  auto* out = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    // pread can return fewer bytes than asked, so the loop goes on at offset plus got.
    const ssize_t n = ::pread(fd.get(), out + got, count - got,
                              static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return kIoError;
    }
    // End of file: a 100-byte file read at offset 90 for 20 bytes returns 10.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(got);
}

std::int64_t AppendFile(CreationMode mode, const std::string& path, const void* buffer,
                        std::size_t count) {
  int flags = O_WRONLY;
  switch (mode) {
    case CreationMode::OpenExisting: break;
    case CreationMode::OpenAlways: flags |= O_CREAT; break;
    case CreationMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case CreationMode::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
  }
  // With no flags added, OpenExisting fails on a missing file, which gives kCannotOpen.
  Fd fd(OpenRetrying(path.c_str(), flags));
  if (!fd.ok()) return kCannotOpen;
  if (::lseek(fd.get(), 0, SEEK_END) < 0) return kIoError;
  if (platform::WriteAll(fd.get(), std::string_view(static_cast<const char*>(buffer), count)) != 0)
    return kIoError;
  if (!fd.Close()) return kIoError;
  return static_cast<std::int64_t>(count);
}

std::int64_t AppendText(const std::string& path, std::string_view text) {
  // Opening without O_CREAT first tells a missing file (created next, -1 on failure) from one that
  // exists but refuses writing (-2).
  int raw = OpenRetrying(path.c_str(), O_WRONLY);
  if (raw < 0) {
    if (errno != ENOENT) return kIoError;  // exists but cannot be opened for writing
    raw = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT);
    if (raw < 0) return kCannotOpen;
  }
  Fd fd(raw);
  // Because of LOCK_NB, a file that another writer holds is refused at once with -2 instead of
  // being waited for.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return kIoError;
  if (::lseek(fd.get(), 0, SEEK_END) < 0) return kIoError;
  if (platform::WriteAll(fd.get(), text) != 0) return kIoError;
  if (!fd.Close()) return kIoError;
  return static_cast<std::int64_t>(text.size());
}

int DeleteFileIfExists(const std::string& path) {
  // A file that is already gone counts as removed.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
  return errno;
}

int TruncateFile(const std::string& path) {
  Fd fd(OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC));
  // A failed open or close returns the errno left by that call.
  if (!fd.ok()) return errno;
  if (!fd.Close()) return errno;
  return 0;
}

}  // namespace vrx::transfer
