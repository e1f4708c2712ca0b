/*
 * Holds helpers shared by the fuzz targets. Fail reports a broken check and aborts. ScratchDir
 * makes one private folder on its first call and removes it when static objects are destroyed at
 * exit. FreshPath numbers names inside that folder, WriteFile and ReadFile move whole files
 * through plain system calls, and SplitParts cuts one input into pieces.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vrx::fuzz {

void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

namespace {

std::string MakeScratchDir() {
  std::string base = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && *t) base = t;
  struct stat st {};
  // A writable /dev/shm takes precedence over both TMPDIR and /tmp.
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
    base = "/dev/shm";
  std::string pattern = base + "/vrx-fuzz-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the new folder's name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}

struct Scratch {
  std::string path = MakeScratchDir();
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& ScratchDir() {
  // A function-local static: made on first use, and its destructor removes the tree at exit, with
  // any error ignored.
  static Scratch scratch;
  return scratch.path;
}

std::string FreshPath(std::string_view stem) {
  // The counter runs for the whole process: "1-stem", then "2-stem", and so on.
  static unsigned long long serial = 0;
  return ScratchDir() + "/" + std::to_string(++serial) + "-" + std::string(stem);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  // Plain system calls: a stream's buffer would be most of the cost of the
  // small files written for every input.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted call is retried; any other error, or a write of zero bytes, ends the loop,
    // and the shortfall throws after the descriptor is closed.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  if (done != bytes.size()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  // As WriteFile: a stream's buffer would cost more than the read.
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing or unreadable file reads as empty, just like an empty file.
  if (fd < 0) return bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

std::vector<std::string_view> SplitParts(std::string_view data, std::size_t maxParts) {
  constexpr std::string_view kMark = "\n@@\n";
  std::vector<std::string_view> parts;
  // The +1 keeps a place for the last piece: with maxParts 2, "a\n@@\nb\n@@\nc" gives "a" and
  // "b\n@@\nc"; with 0 or 1, the whole input is one piece.
  while (parts.size() + 1 < maxParts) {
    const std::size_t at = data.find(kMark);
    if (at == std::string_view::npos) break;
    parts.push_back(data.substr(0, at));
    data.remove_prefix(at + kMark.size());
  }
  parts.push_back(data);
  return parts;
}

}  // namespace vrx::fuzz
