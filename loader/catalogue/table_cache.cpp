/*
 * Caches table files by path and reuses a file while its size, modification time in nanoseconds
 * and inode stay the same. A caller can hold a file under a path, and the held file wins over the
 * disk until Clear. A TableFile builds, on its first key lookup only, an index from each
 * comma-delimited field to the offset of the comma before it.
 */
#include "loader/catalogue/table_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/regular_file.h"

namespace vrx::catalogue {

TableFile::TableFile(std::string bytes) : bytes_(std::move(bytes)), text_(bytes_) {}

std::size_t TableFile::FindKeyField(std::string_view key) const {
  // A key that contains a comma can never be a single field, so it is rejected before the index is
  // built.
  if (key.find(',') != std::string_view::npos) return std::string_view::npos;
  std::call_once(indexed_, [this] {
    const std::string_view text = text_.View();
    // One slot per comma is an upper bound on the number of fields.
    index_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')));
    std::size_t comma = text.find(',');
    while (comma != std::string_view::npos) {
      std::size_t next = text.find(',', comma + 1);
      if (next == std::string_view::npos) break;
      // A field before the first comma, or after the last one, is not indexed.
      index_.try_emplace(text.substr(comma + 1, next - comma - 1), comma);  // keeps the first
      comma = next;
    }
  });
  auto it = index_.find(key);
  return it == index_.end() ? std::string_view::npos : it->second;
}

std::shared_ptr<const TableFile> TableCache::Get(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    // A held file is returned without touching the disk.
    if (auto it = held_.find(path); it != held_.end()) return it->second;
  }
  struct stat st {};
  // A missing path or a non-regular file drops any cached entry and gives null.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::lock_guard lock(mutex_);
    entries_.erase(path);
    return nullptr;
  }
  const long long mtimeNs =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    // Size, time and inode must all match, so a file replaced with the same size and time still
    // differs by its inode.
    if (it != entries_.end() && it->second.size == st.st_size && it->second.mtimeNs == mtimeNs &&
        it->second.inode == st.st_ino)
      return it->second.file;
  }
  std::string bytes;
  // A failed read returns null but leaves any older entry in place.
  if (platform::ReadRegularFile(path, bytes) != 0) return nullptr;
  auto file = std::make_shared<const TableFile>(std::move(bytes));
  std::lock_guard lock(mutex_);
  // The stat taken before the read is the one recorded, so a file that changes during the read is
  // read again on the next call.
  entries_[path] = Entry{file, static_cast<long long>(st.st_size), mtimeNs,
                         static_cast<unsigned long long>(st.st_ino)};
  return file;
}

void TableCache::Hold(const std::string& path, std::shared_ptr<const TableFile> file) {
  std::lock_guard lock(mutex_);
  held_[path] = std::move(file);
}

void TableCache::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  held_.clear();
}

}  // namespace vrx::catalogue
