#pragma once
// vrx-loader's command line: --workdir, --port, --version, --help. The
// options Qt takes for itself (-platform, -style, ...) are left to
// QApplication.
#include <string>
#include <vector>

#include "platform/command_line_reader.h"

namespace vrx::shell::ui {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string workdir;
  std::string port;
  std::string error;  // not empty: the command line is wrong
};

// Reads the arguments after the program's name; the first wrong one is the
// one named.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// The options vrx-loader knows.
const platform::CommandLineReader& LoaderOptionReader();

}  // namespace vrx::shell::ui
