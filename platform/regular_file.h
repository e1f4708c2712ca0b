#pragma once
// Every file the programs read by name is opened here. Only a regular file
// (or a link to one) is read: a FIFO would hold the open or the first read
// until some writer comes, a device could deliver bytes for ever, and a
// folder or a socket holds no contents. Such a file is refused before it is
// opened, and the open itself does not block, in case one was put in the
// file's place in between.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace vrx::platform {

// The errno value of a refused file that is not a folder: a FIFO, a device
// or a socket. (A folder gives EISDIR.) FileErrorText says which it was.
inline constexpr int kNotRegularFile = EINVAL;

// Opens a regular file for reading. Returns the descriptor (close-on-exec,
// blocking reads) or -1 with errno set: EISDIR for a folder,
// kNotRegularFile for any other kind of file, else the open's error.
int OpenRegularFile(const std::string& path);

// Reads at most limit bytes of a regular file into bytes (emptied first).
// Returns 0 or an errno value as OpenRegularFile gives, or the read's.
int ReadRegularFile(const std::string& path, std::string& bytes,
                    std::size_t limit = static_cast<std::size_t>(-1));

// Reads from fd until its end or until bytes holds limit bytes; 0 or the
// read's errno value. fd stays open.
int ReadUpTo(int fd, std::string& bytes, std::size_t limit = static_cast<std::size_t>(-1));

// What a file is, for messages: "a folder", "a FIFO", "a character
// device", "a block device", "a socket", "a link", "a regular file".
const char* FileKindName(mode_t mode);

// Why a file could not be read or written, in words for the user after
// "cannot open PATH: ": what stands at path for a file refused here (a
// folder, "a FIFO, not a regular file"), the link for a link that is not
// followed, else the system's text of the error.
std::string FileErrorText(const std::string& path, int error);

}  // namespace vrx::platform
