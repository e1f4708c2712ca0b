#include "loader/catalogue/file_map.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vrx::catalogue {

int MapFileReadOnly(const std::string& path, MappedFile& file) {
  file.bytes_.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 1;
  }
  std::vector<char> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size) + 1);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return 1;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  bytes.push_back('\0');
  file.bytes_ = std::move(bytes);
  return 0;
}

void UnmapFile(MappedFile& file) {
  file.bytes_.clear();
  file.bytes_.shrink_to_fit();
}

}  // namespace vrx::catalogue
