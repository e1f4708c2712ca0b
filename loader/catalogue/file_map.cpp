/*
 * Copies a whole regular file into a MappedFile's private byte vector, and frees that vector again
 * on unmap.
 */
#include "loader/catalogue/file_map.h"

#include "platform/regular_file.h"

namespace vrx::catalogue {

int MapFileReadOnly(const std::string& path, MappedFile& file) {
  // Clearing first means a failed read leaves the file closed.
  file.bytes_.clear();
  std::string bytes;
  if (platform::ReadRegularFile(path, bytes) != 0) return 1;
  file.bytes_.assign(bytes.begin(), bytes.end());
  // An empty file still gets this one byte, so IsOpen is true while View is empty.
  file.bytes_.push_back('\0');
  return 0;
}

void UnmapFile(MappedFile& file) {
  file.bytes_.clear();
  file.bytes_.shrink_to_fit();
}

}  // namespace vrx::catalogue
