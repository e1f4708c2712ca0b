/*
 * Keeps the hidden flags of the tree's parameter nodes in ten blocks of little-endian integers.
 * ReadViewFlags fills each branch from its block and marks the flags loaded. WriteViewFlags writes
 * the same layout back, but only once the flags were loaded, so a read must come before any write.
 */
#include "loader/editing/view_flags.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace vrx::editing {

void ViewFlags::Preset() {
  // An int32 of -1 has every byte 0xFF, and clearing loaded keeps WriteViewFlags from storing
  // these presets.
  for (auto& branch : hidden) branch.fill(-1);
  loaded = false;
}

int WriteViewFlags(const std::string& path, const ViewFlags& flags) {
  if (!flags.loaded) return 0;
  std::string bytes;
  bytes.reserve(kViewBranches * kViewBlockBytes);
  for (const auto& branch : flags.hidden) {
    for (std::int32_t v : branch) {
      auto u = static_cast<std::uint32_t>(v);
      // Least significant byte first: -1 becomes FF FF FF FF and 1 becomes 01 00 00 00, the order
      // ReadViewFlags reassembles.
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
    }
  }
  return platform::WriteFileAtomically(path, bytes);
}

void ReadViewFlags(const std::string& path, ViewFlags& flags) {
  // A file that is no regular one reads as missing: every flag 0.
  int fd = platform::OpenRegularFile(path);
  unsigned char block[kViewBlockBytes];
  for (int k = 0; k < kViewBranches; ++k) {
    auto& branch = flags.hidden[k];
    ssize_t got = -1;
    if (fd >= 0) {
      size_t done = 0;
      // pread may return less than asked, so the loop resumes at the block's offset plus the bytes
      // already read and stops at end of file or on an error.
      while (done < kViewBlockBytes) {
        ssize_t n = ::pread(fd, block + done, kViewBlockBytes - done,
                            static_cast<off_t>(kViewBlockBytes * k + done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      got = static_cast<ssize_t>(done);
    }
    if (got != static_cast<ssize_t>(kViewBlockBytes)) {
      branch.fill(0);
      continue;
    }
    for (int i = 0; i < kViewSlots; ++i) {
      const unsigned char* p = block + 4 * i;
      branch[i] = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                            std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    }
  }
  if (fd >= 0) ::close(fd);
  flags.loaded = true;
}

}  // namespace vrx::editing
