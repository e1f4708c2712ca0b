#include "platform/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/runtime_dir.h"

namespace vrx::platform {
namespace {

// Data() of an empty block: not null, so that IsOpen() holds, never mapped.
char emptyBlock;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// A temporary file beside `path`, for building a block before it appears
// under its name. Returns the fd (or -errno) and fills tmpPath.
int MakeTemp(const std::string& path, std::string& tmpPath) {
  std::vector<char> buf(path.begin(), path.end());
  const char tail[] = ".~XXXXXX";
  buf.insert(buf.end(), tail, tail + sizeof tail);  // includes the NUL
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  tmpPath = buf.data();
  return fd;
}

// Gives a fresh file its size with the blocks really allocated, so that a
// full disk shows here and not as SIGBUS in a reader later.
int Allocate(int fd, std::size_t size) {
  if (size == 0) return 0;
  int rc = posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (rc == 0) return 0;
  if (rc != EINVAL && rc != EOPNOTSUPP) return rc;
  return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

}  // namespace

SharedBlock::~SharedBlock() {
  Close();
}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void SharedBlock::Close() {
  if (data_ && size_ > 0) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

namespace {

int MapFd(int fd, SharedBlock::Access access, std::size_t size, void** out) {
  if (size == 0) {
    *out = &emptyBlock;
    return 0;
  }
  int prot = PROT_READ;
  int flags = MAP_SHARED;
  if (access == SharedBlock::Access::ReadWrite) prot |= PROT_WRITE;
  if (access == SharedBlock::Access::CopyOnWrite) {
    prot |= PROT_WRITE;
    flags = MAP_PRIVATE;
  }
  void* p = mmap(nullptr, size, prot, flags, fd, 0);
  if (p == MAP_FAILED) return errno;
  *out = p;
  return 0;
}

int RegularFileSize(int fd, std::size_t* size) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return EINVAL;
  *size = static_cast<std::size_t>(st.st_size);
  return 0;
}

}  // namespace

int SharedBlock::Create(const std::string& runtimeDir, const std::string& name, std::size_t size,
                        bool* existed) {
  Close();
  if (existed) *existed = false;
  if (name.empty()) return EINVAL;
  const std::string path = RuntimePath(runtimeDir, name, "");

  // Open-or-create without a window in which another opener sees the file
  // shorter than its size: a new block is built aside and linked in, and
  // link() fails when someone else was quicker.
  for (int attempt = 0; attempt < 8; ++attempt) {
    Fd existing(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (existing.fd >= 0) {
      std::size_t have = 0;
      if (int e = RegularFileSize(existing.fd, &have)) return e;
      if (have != size) return EINVAL;
      if (int e = MapFd(existing.fd, Access::ReadWrite, size, &data_)) return e;
      size_ = size;
      if (existed) *existed = true;
      return 0;
    }
    if (errno != ENOENT) return errno;

    std::string tmp;
    int fd = MakeTemp(path, tmp);
    if (fd < 0) return -fd;
    Fd fresh(fd);
    int e = Allocate(fresh.fd, size);
    if (e == 0 && link(tmp.c_str(), path.c_str()) != 0) e = errno;
    unlink(tmp.c_str());
    if (e == EEXIST) continue;
    if (e != 0) return e;
    if ((e = MapFd(fresh.fd, Access::ReadWrite, size, &data_)) != 0) {
      unlink(path.c_str());
      return e;
    }
    size_ = size;
    return 0;
  }
  return EAGAIN;  // the name kept appearing and vanishing under us
}

int SharedBlock::Open(const std::string& runtimeDir, const std::string& name, Access access) {
  Close();
  if (name.empty()) return EINVAL;
  const std::string path = RuntimePath(runtimeDir, name, "");
  const int mode = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
  Fd fd(open(path.c_str(), mode | O_CLOEXEC | O_NOFOLLOW));
  if (fd.fd < 0) return errno;
  std::size_t size = 0;
  if (int e = RegularFileSize(fd.fd, &size)) return e;
  if (int e = MapFd(fd.fd, access, size, &data_)) return e;
  size_ = size;
  return 0;
}

int SharedBlock::Publish(const std::string& runtimeDir, const std::string& name, const void* data,
                         std::size_t size) {
  if (name.empty() || (size > 0 && data == nullptr)) return EINVAL;
  const std::string path = RuntimePath(runtimeDir, name, "");
  std::string tmp;
  int fd = MakeTemp(path, tmp);
  if (fd < 0) return -fd;
  int e = WriteAll(fd, std::string_view(static_cast<const char*>(data), size));
  if (e == 0 && fsync(fd) != 0) e = errno;
  if (close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && rename(tmp.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0) unlink(tmp.c_str());
  return e;
}

void SharedBlock::Remove(const std::string& runtimeDir, const std::string& name) {
  if (name.empty()) return;
  unlink(RuntimePath(runtimeDir, name, "").c_str());
}

}  // namespace vrx::platform
