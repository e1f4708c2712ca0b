#pragma once
// Table files read once and kept while they stay unchanged on disk.
//
// A lookup of a parameter searches the whole definition file for
// "," + id + "," and takes the first occurrence. A field between two commas
// is exactly such a match, so an index of the first position of every field
// gives the same answer as the search, without reading the file again for
// every row of a sheet. A file that changed (size, time or inode) is read anew.
#include <cstddef>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "loader/catalogue/csv_fields.h"

namespace vrx::catalogue {

class TableFile {
 public:
  explicit TableFile(std::string bytes);

  // The text up to its first NUL byte (tables are scanned as one C text).
  std::string_view Text() const { return text_.View(); }
  TableText Cut() const { return text_; }
  // Position of the first "," + key + "," in the text, or npos. Keys with a
  // comma in them are never found.
  std::size_t FindKeyField(std::string_view key) const;

 private:
  std::string bytes_;
  TableText text_;
  // First position of the comma in front of each field that has a comma on
  // both sides; built on the first lookup. Its entries live as long as the
  // file and come from one pool: a table has thousands of fields, and an
  // allocation for each was most of the time a new file took.
  mutable std::once_flag indexed_;
  mutable std::pmr::monotonic_buffer_resource indexPool_;
  mutable std::pmr::unordered_map<std::string_view, std::size_t> index_{&indexPool_};
};

class TableCache {
 public:
  // The file, or null when it cannot be read.
  std::shared_ptr<const TableFile> Get(const std::string& path);
  // From now on until Clear() the table at path is this one, whatever the
  // disk holds: tables given from memory (the fuzz targets).
  void Hold(const std::string& path, std::shared_ptr<const TableFile> file);
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<const TableFile> file;
    long long size = -1;
    long long mtimeNs = -1;
    unsigned long long inode = 0;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::map<std::string, std::shared_ptr<const TableFile>> held_;
};

}  // namespace vrx::catalogue
