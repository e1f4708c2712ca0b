#pragma once
// The command line of vrx-sim. The fault switches keep one meaning for the
// simulator and for the tests that start it.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/station_list.h"
#include "platform/command_line_reader.h"
#include "sim/fault_injector.h"
#include "sim/request_handler.h"

namespace vrx::sim {

struct SimOptions {
  std::string lineFile;   // empty: the demo line beside the tables
  std::string tablesDir;  // empty: the installed tables
  int language = 2;       // language folder 1..5
  bool gateway = false;   // requests arrive in gateway 'Z' frames
  HandlerOptions handler;
  FaultOptions faults;
  std::uint32_t delayMs = 0;       // a slow module: extra wait before each reply
  std::uint32_t turnaroundMs = 0;  // the module's own time between request and reply
  long disconnectAfter = 0;        // close the line after this many replies; 0 never
  int baud = 0;                    // 0: bytes take no time
  std::string parity = "none";     // none, even, odd: only the character time
  int stopBits = 1;
  std::string linkPath;  // a symlink to the pty, removed at exit
  bool verbose = false;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name. Returns false with a
// message naming the option on a bad argument; the first bad argument is the
// one named. An option's value is the next argument whatever it looks like.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);

// "3,5,17-20" into station numbers 1..32: the list form vrxctl reads too.
using vrx::ParseStationList;

std::string SimUsage();

// The options vrx-sim knows.
const platform::CommandLineReader& SimOptionReader();

}  // namespace vrx::sim
