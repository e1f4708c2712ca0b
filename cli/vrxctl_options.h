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
  std::optional<int> kind;                 // list
  std::string comment = "user comment";    // list
  bool spreadsheet = false;                // list
  std::string pdf;                         // list: the printed form as a PDF
  std::string stations, out;               // upload, download, set
  std::optional<int> pollTimeout;          // set online: seconds a command may run
  std::optional<int> lockWait;             // file edits: seconds to wait for another edit
  bool verify = false;                     // write: read the registers back
  std::optional<int> trend, group, count;  // trend
  std::string file;                        // trend: decimal points and units
  ConsoleUserPort::Policy policy = ConsoleUserPort::Policy::Ask;
  std::vector<std::string> words;  // the command and its arguments
};

struct ParsedCommandLine {
  Options options;
  bool help = false;     // --help: print UsageText() and end with 0
  bool version = false;  // --version: print the version and end with 0
  std::string error;     // not empty: a wrong command line (exit status 2)
};

// Reads the arguments after the program's name: options before or after the
// command, "--name VALUE" or "--name=VALUE". The first wrong argument is the
// one reported; --help is obeyed where it stands.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The commands the command line takes, by name.
const std::vector<std::string>& CommandNames();

// The --help text.
const char* UsageText();

// The options vrxctl knows.
const platform::CommandLineReader& OptionReader();

// A number argument within [min, max]: decimal, or hexadecimal after "0x".
std::optional<long> Number(const std::string& s, long min, long max);

// Reports a wrong command line on stderr; returns its exit status, 2.
int UsageError(const std::string& error);

// set and get address a parameter as STATION[.CHANNEL].
struct StationChannel {
  int station = 0;
  // As typed (-1 when too long for a number): channels other than 1..4 are
  // refused by the command, which names the parameter.
  int channel = 1;
};
// Digits, or digits "." digits: what is taken for STATION[.CHANNEL] rather
// than a file name (a file called so is named with "./" in front).
bool LooksLikeStation(const std::string& word);
// STATION must be 1..32: false and the reason otherwise.
bool ParseStationChannel(const std::string& word, StationChannel& out, std::string& error);
// "ID=VALUE" at its first '='; false without one or without an ID.
bool SplitAssignment(const std::string& word, std::string& id, std::string& value);

}  // namespace vrx::cli
