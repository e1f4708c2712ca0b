#pragma once
// The private folder in which named locks, shared blocks and window
// endpoints live: $XDG_RUNTIME_DIR/vrx-loader, else /tmp/vrx-loader-<uid>.
// It is created with mode 0700; an existing folder must belong to us, must
// not be open to others and must not be a symbolic link, or nothing of ours
// is put there (error != 0 with a readable message).
#include <string>

namespace vrx::platform {

struct RuntimeDirResult {
  int error = 0;        // 0 ok, else an errno-style code
  std::string path;     // the folder, without a trailing slash
  std::string message;  // readable reason when error != 0
};

// Finds (and creates when missing) the runtime folder. The environment
// variable VRX_RUNTIME_DIR, when set, replaces the whole rule; tests use it to
// get a private folder of their own.
RuntimeDirResult EnsureRuntimeDir();

// Builds the path of a named object inside the runtime folder. Names are the
// system's own (for example "COM_HANDLE" or "VRX loader1"); characters that
// cannot stand in a file name ("/" and NUL) are escaped as %2F and %00, and "%"
// itself as %25, so that two different names never share a file. The names
// "." and ".." become %2E and %2E%2E.
std::string RuntimePath(const std::string& runtimeDir, const std::string& name,
                        const std::string& suffix);

}  // namespace vrx::platform
