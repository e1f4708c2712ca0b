#pragma once
// Files the program writes are replaced whole: the new contents go to a
// temporary file in the same folder, are flushed to disk and then renamed
// over the old file. A crash or a full disk leaves the old file as it was.
#include <string>
#include <string_view>

namespace vrx::platform {

// Writes all the bytes to fd, going on after a short write or a signal.
// Returns 0 or the errno value of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// Returns 0 or an errno value. The temporary file is removed on failure.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vrx::platform
