/*
 * Reads files by name only when they are regular files, and words the refusals for the user.
 * OpenRegularFile checks the kind with stat before opening. It opens without blocking, checks the
 * kind again on the descriptor, then clears O_NONBLOCK. ReadRegularFile joins that to ReadUpTo,
 * and FileErrorText uses FileKindName and RefusedLinkText to explain an error.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"

namespace vrx::platform {

namespace {

int RefusalOf(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : kNotRegularFile;
}

}  // namespace

int OpenRegularFile(const std::string& path) {
  // Looked at first, so that a device is not even opened (opening a serial
  // line raises its modem lines).
  struct stat st {};
  // When stat fails, for example on a missing file, the open below reports its own error.
  if (::stat(path.c_str(), &st) == 0) {
    if (const int refused = RefusalOf(st.st_mode)) {
      errno = refused;
      return -1;
    }
  }
  int fd;
  do {
    // O_NONBLOCK keeps a FIFO's open from waiting for a writer. O_NOCTTY keeps a terminal from
    // becoming the controlling terminal.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // This check catches a file of another kind put in place between the stat and the open.
  int refused = ::fstat(fd, &st) != 0 ? errno : RefusalOf(st.st_mode);
  // Reads of a regular file never block anyway; the flag goes so that the
  // descriptor behaves as a plain open's would.
  if (!refused) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refused = errno;
  }
  if (refused) {
    ::close(fd);
    // errno is set after close, which may change it.
    errno = refused;
    return -1;
  }
  return fd;
}

int ReadUpTo(int fd, std::string& bytes, std::size_t limit) {
  bytes.clear();
  struct stat st {};
  // The size only sizes the reservation; reading goes on to the end, so a file that grows is read
  // further.
  if (::fstat(fd, &st) == 0 && st.st_size > 0)
    bytes.reserve(std::min(limit, static_cast<std::size_t>(st.st_size)));
  char buffer[65536];
  while (bytes.size() < limit) {
    // With limit 100000, the reads ask for 65536, then 34464, and the loop ends.
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // On a read error, the bytes read so far stay in bytes.
      return errno;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return 0;
}

int ReadRegularFile(const std::string& path, std::string& bytes, std::size_t limit) {
  bytes.clear();
  const int fd = OpenRegularFile(path);
  if (fd < 0) return errno;
  const int error = ReadUpTo(fd, bytes, limit);
  ::close(fd);
  return error;
}

const char* FileKindName(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "not a regular file";
}

std::string FileErrorText(const std::string& path, int error) {
  if (error == EACCES) {
    // A non-empty link text replaces the system's text.
    if (std::string link = RefusedLinkText(path); !link.empty()) return link;
  }
  if (error == EISDIR || error == kNotRegularFile) {
    struct stat st {};
    // The file is looked at again when the message is built. If it has since vanished or become
    // regular, the system's text is used.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return std::string(FileKindName(st.st_mode)) + ", not a regular file";
  }
  return std::strerror(error);
}

}  // namespace vrx::platform
