#pragma once
#include <string>

namespace vrx::core {

// Where the program's files are.
struct Paths {
  std::string workDir;     // holds file/ and DATA/
  std::string shareDir;    // the installed tables (seed of a new working folder)
  std::string runtimeDir;  // named locks, shared blocks, window endpoints; may be empty
  std::string binDir;      // the folder of our executables (vrx-trend lives there)

  std::string FileDir() const { return workDir + "/file"; }
  std::string DataDir() const { return workDir + "/DATA"; }
};

}  // namespace vrx::core
