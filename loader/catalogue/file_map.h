#pragma once
// Whole-file read access for the table readers. The contents are followed by
// a terminating zero byte, because the readers scan a table as one text.
#include <string>
#include <string_view>
#include <vector>

namespace vrx::catalogue {

class MappedFile {
 public:
  // The file's bytes, without the terminator.
  std::string_view View() const {
    return bytes_.empty() ? std::string_view() : std::string_view(bytes_.data(), bytes_.size() - 1);
  }
  // The same bytes as a NUL-terminated text.
  const char* CStr() const { return bytes_.empty() ? "" : bytes_.data(); }
  bool IsOpen() const { return !bytes_.empty(); }

 private:
  friend int MapFileReadOnly(const std::string& path, MappedFile& file);
  friend void UnmapFile(MappedFile& file);
  std::vector<char> bytes_;
};

// Reads the whole file. Returns 0, or 1 when the file cannot be opened or
// read (missing, no permission, not a regular file: a folder, a FIFO, a
// device).
//
// The file is read into private memory instead of being mapped: a table
// edited by another program while we run can never change what we parsed,
// and there is no mapping that could fail to be released.
int MapFileReadOnly(const std::string& path, MappedFile& file);
void UnmapFile(MappedFile& file);

}  // namespace vrx::catalogue
