#pragma once
// Files the program writes are replaced whole: the new contents go to a
// temporary file in the same folder, are flushed to disk and then renamed
// over the old file. A crash or a full disk leaves the old file as it was.
//
// The temporary file is "." + file name + ".vrx-tmp-" + writer pid + "-" +
// the writer's start time + "-" + a random part. A writer that was killed
// leaves it behind; the next write of the same file removes it once that
// process is gone.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace vrx::platform {

// Writes all the bytes to fd, going on after a short write or a signal.
// Returns 0 or the errno value of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// Whether a link may be followed, as the kernel's rule for links in shared
// folders has it: in a folder that is sticky and writable by everyone (/tmp)
// only the follower's own links and those of the folder's owner are
// followed, since anyone could have planted another one there.
bool MayFollowLink(uid_t follower, uid_t linkOwner, uid_t folderOwner, mode_t folderMode);

// The file a write of path ends at: a symlink (also one whose target does
// not exist yet) is followed to its target, so that the link stays a link.
// Returns 0, ELOOP for a cycle, or EACCES for a link MayFollowLink refuses
// (refusedLink, when given, then names it; else it is emptied).
int ResolveWriteTarget(const std::string& path, std::string& target,
                       std::string* refusedLink = nullptr);

// Why a write of path is refused when a link on the way may not be
// followed, naming that link; empty when no link is refused.
std::string RefusedLinkText(const std::string& path);

// Whether WriteFileAtomically could put a file at path, without writing
// anything: 0, or the errno value it would fail with: EISDIR for a folder,
// EINVAL for a device or a pipe, EACCES for a read-only file (no write
// permission bit at all, which also stops a process that could write
// anyway, or no write access) or a link that is not followed, EROFS, EACCES
// or ENOENT for a folder that cannot take the file.
int CheckReplaceable(const std::string& path);

// Replaces the file at path (the target of a symlink) with the bytes. An
// existing file keeps its permission bits (and its owner and group where the
// process may set them); a new one gets 0666 less the umask, as a plain
// create gives. Refuses what CheckReplaceable refuses. Returns 0 or an errno
// value; the temporary file is removed on failure.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// Removes the temporary files of earlier writes of path whose writer has
// ended. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& path);

}  // namespace vrx::platform
