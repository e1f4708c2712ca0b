#pragma once
// The application object: command line, instance check, working folder,
// main window and event loop.
#include <string>
#include <vector>

namespace vrx::shell::ui {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string workdir;
  std::string port;
  std::string error;  // not empty: the command line is wrong
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

class CKalvoLDApp {
 public:
  // Runs the program; returns the process exit code.
  int Run(int argc, char** argv);
};

}  // namespace vrx::shell::ui
