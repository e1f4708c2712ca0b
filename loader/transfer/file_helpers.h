#pragma once
// Small file helpers shared by the features that write logs, lists and
// parameter files. Every call opens and closes the file. Results follow one
// pattern: a count of bytes (>= 0), -1 when the file cannot be opened or
// created, -2 on a read or write error. (Reading a line of a text file is
// catalogue::ReadLine.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrx::transfer {

inline constexpr std::int64_t kCannotOpen = -1;
inline constexpr std::int64_t kIoError = -2;

// How AppendFile opens its file.
enum class CreationMode {
  OpenExisting,  // the file must exist
  OpenAlways,    // open, or create when it does not exist
  CreateNew,     // the file must not exist yet
  CreateAlways,  // create, emptying an existing file
};

// Reads up to count bytes at offset of an existing file into buffer. Bytes
// read (fewer at the end of the file), -1, -2.
std::int64_t ReadFileAt(const std::string& path, void* buffer, std::int64_t offset,
                        std::size_t count);

// Opens the file with the given creation mode, moves to its end and writes
// count bytes. Bytes written, -1, -2.
std::int64_t AppendFile(CreationMode mode, const std::string& path, const void* buffer,
                        std::size_t count);

// Appends text at the end of the file, creating it when it does not exist.
// While it writes, other writers of the same file are refused (an exclusive
// advisory lock). Length written; -1 when the file cannot be created; -2
// when it exists but cannot be opened for writing, is locked by another
// writer, or the write fails.
std::int64_t AppendText(const std::string& path, std::string_view text);

// Removes the file when it exists. 0, or an errno value when an existing
// file cannot be removed.
int DeleteFileIfExists(const std::string& path);

// Makes sure the file exists and is empty. 0, or an errno value.
int TruncateFile(const std::string& path);

}  // namespace vrx::transfer
