#pragma once
// vrxctl's command line: its options, commands and help. Scripts depend on
// every spelling, message and exit status here.
#include <optional>
#include <string>
#include <vector>

#include "cli/console_user_port.h"
#include "platform/command_line_reader.h"

namespace vrx::cli {

struct Options {
  std::string port, baud, parity, dataBits, stopBits, workdir;
  bool gateway = false, debug = false;
  std::optional<int> classification, language;
  std::optional<int> kind;               // list
  std::string comment = "user comment";  // list
  bool spreadsheet = false;              // list
  std::string stations, out;             // upload, download
  ConsoleUserPort::Policy policy = ConsoleUserPort::Policy::Ask;
  std::vector<std::string> words;  // the command and its arguments
};

struct ParsedCommandLine {
  Options options;
  bool help = false;  // --help: print UsageText() and end with 0
  std::string error;  // not empty: a wrong command line (exit status 2)
};

// Reads the arguments after the program's name: options before or after the
// command, "--name VALUE" or "--name=VALUE". The first wrong argument is the
// one reported; --help is obeyed where it stands.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The --help text.
const char* UsageText();

// The options vrxctl knows.
const platform::CommandLineReader& OptionReader();

// A number argument within [min, max]: decimal, or hexadecimal after "0x".
std::optional<long> Number(const std::string& s, long min, long max);

}  // namespace vrx::cli
