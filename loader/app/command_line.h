#pragma once
// vrx-loader's command line: --workdir, --port, --version, --help, and the
// answers to the start-up dialogs (--classification, --start, --stations,
// a parameter file). The options Qt takes for itself (-platform, -style,
// ...) are left to QApplication.
#include <optional>
#include <string>
#include <vector>

#include "loader/app/startup_sequence.h"
#include "platform/command_line_reader.h"

namespace vrx::shell::ui {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string workdir;
  std::string port;
  // The start-up without its dialogs: the classification 0..3, the start-up
  // mode ("initial", "online", "file"), the stations of that mode as typed
  // and the parameter file.
  std::optional<int> classification;
  std::string start;
  std::string stations;
  std::string file;
  std::string error;  // not empty: the command line is wrong
};

// Reads the arguments after the program's name; the first wrong one is the
// one named.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// The answers the command line gives to the start-up dialogs. currentDir
// makes a relative file name absolute (the program then works in its
// working folder). The command line was checked by ParseCommandLine.
setup::StartupPreset StartupPresetOf(const CommandLine& cl, const std::string& currentDir);

// The options vrx-loader knows.
const platform::CommandLineReader& LoaderOptionReader();

}  // namespace vrx::shell::ui
