/*
 * Turns vrx-sim's command-line arguments into a SimOptions, checking each value against its own
 * range before storing it. SimOptionReader names the options and whether each takes a value;
 * ParseSimOptions walks the items that reader returns, in order, and stops at the first bad one
 * with a message naming it. ToLong, ToRate and KnownBaud do the range checks, and SimUsage holds
 * the help text that describes the same options.
 */
#include "sim/sim_options.h"

#include <cstdlib>

#include "common/parse_int.h"
#include "platform/serial_device.h"
#include "sim/line_description.h"

namespace vrx::sim {

namespace {

// Takes an integer only inside the inclusive range lo..hi; out is left untouched when the text
// does not parse or lies outside.
bool ToLong(const std::string& s, long lo, long hi, long& out) {
  const auto v = ParseInt<long>(s);
  if (!v || *v < lo || *v > hi) return false;
  out = *v;
  return true;
}

// Accepts a probability 0..1 only when strtod consumes the whole string, so "0.5x" is refused.
bool ToRate(const std::string& s, double& out) {
  // An empty string must be refused here: strtod would stop at its start, which is also its end,
  // and the test below would pass it as 0.
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The negated form also refuses NaN, since every comparison with NaN is false; "inf" fails the
  // upper bound.
  if (end != s.c_str() + s.size() || !(v >= 0.0 && v <= 1.0)) return false;
  out = v;
  return true;
}

// A rate counts as known only when SpeedConstant maps it to a termios speed other than B0, so 9600
// passes and 9601 does not.
bool KnownBaud(long b) {
  return b > 0 && b <= 921600 && platform::SpeedConstant(static_cast<int>(b)) != B0;
}

}  // namespace

// Built once, on the first call, as a function-local static; the bool after each name says whether
// that option takes a value.
const platform::CommandLineReader& SimOptionReader() {
  static const platform::CommandLineReader reader({
      {{"help", "h"}, false},
      {{"verbose", "v"}, false},
      {{"gateway"}, false},
      {{"tables"}, true},
      {{"language"}, true},
      {{"classification"}, true},
      {{"trigger-ms"}, true},
      {{"download-hold-ms"}, true},
      {{"silent"}, true},
      {{"exception"}, true},
      {{"drop-rate"}, true},
      {{"crc-error-rate"}, true},
      {{"garbage"}, true},
      {{"seed"}, true},
      {{"delay-ms"}, true},
      {{"turnaround-ms"}, true},
      {{"disconnect-after"}, true},
      {{"baud"}, true},
      {{"parity"}, true},
      {{"stop-bits"}, true},
      {{"link"}, true},
      {{"version"}, false},  // print the version
  });
  return reader;
}

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
  // Resets to the defaults first, so nothing from an earlier use of out survives; an option not
  // given keeps its SimOptions default.
  out = SimOptions{};
  // Items come in command-line order, so a scalar option given twice keeps the later value.
  for (const platform::CommandLineItem& item : SimOptionReader().Read(args)) {
    // A switch given "=VALUE" is taken; the value means nothing to it.
    const std::string& name = item.option.empty() ? item.flagWithValue : item.option;
    const std::string& arg = item.text;
    const std::string& value = item.value;
    // Only the options that take a value call this; the error names the argument as written.
    auto need = [&]() -> bool {
      if (item.hasValue) return true;
      error = arg + " needs a value";
      return false;
    };
    // The message joins the argument, its value and the reason, and the false it returns ends the
    // parse.
    auto bad = [&](const std::string& what) {
      error = arg + " " + value + ": " + what;
      return false;
    };
    // Scratch for ToLong, cast to each field's own type once it is in range.
    long n = 0;
    if (name == "help") {
      out.help = true;
    } else if (name == "version") {
      out.version = true;
    } else if (name == "verbose") {
      out.verbose = true;
    } else if (name == "gateway") {
      out.gateway = true;
    } else if (name == "tables") {
      if (!need()) return false;
      out.tablesDir = value;
    } else if (name == "language") {
      if (!need()) return false;
      if (!ToLong(value, 1, 5, n)) return bad("expected a language folder 1..5");
      out.language = static_cast<int>(n);
    } else if (name == "classification") {
      if (!need()) return false;
      if (!ToLong(value, 0, 3, n))
        return bad("expected 0 (controller system), 1 Com, 2 ProfCom or 3 EthCom");
      out.handler.classification = static_cast<int>(n);
    } else if (name == "trigger-ms") {
      if (!need()) return false;
      if (!ToLong(value, 0, 3600000, n)) return bad("expected milliseconds 0..3600000");
      out.handler.triggerMs = static_cast<std::uint32_t>(n);
    } else if (name == "download-hold-ms") {
      if (!need()) return false;
      if (!ToLong(value, 0, 3600000, n)) return bad("expected milliseconds 0..3600000");
      out.handler.downloadHoldMs = static_cast<std::uint32_t>(n);
    } else if (name == "silent") {
      if (!need()) return false;
      std::string why;
      // The station-list parser supplies its own reason, which is passed on as it is.
      if (!ParseStationList(value, out.handler.silentStations, why)) return bad(why);
    } else if (name == "exception") {
      if (!need()) return false;
      // The value must be REGISTER:CODE; with no colon it is refused before either half is parsed.
      const std::size_t colon = value.find(':');
      long reg = 0, code = 0;
      if (colon == std::string::npos || !ToLong(value.substr(0, colon), 30001, 49999, reg) ||
          (reg > 39999 && reg < 40001) || !ToLong(value.substr(colon + 1), 1, 255, code))
        return bad(
            "expected REGISTER:CODE, a register 30001..39999 or 40001..49999 and a code 1..255");
      // Assignment by register, so a repeated --exception for the same register leaves the later
      // code. E.g. "41001:2" stores code 2 under 41001, while "40000:2" passes the first range
      // check but is refused by the test for 40000.
      out.handler.injectedExceptions[static_cast<int>(reg)] = static_cast<std::uint8_t>(code);
    } else if (name == "drop-rate") {
      if (!need()) return false;
      if (!ToRate(value, out.faults.dropRate)) return bad("expected a probability 0..1");
    } else if (name == "crc-error-rate") {
      if (!need()) return false;
      if (!ToRate(value, out.faults.crcErrorRate)) return bad("expected a probability 0..1");
    } else if (name == "garbage") {
      if (!need()) return false;
      if (!ToLong(value, 0, 255, n)) return bad("expected 0..255 bytes");
      out.faults.garbageBytes = static_cast<int>(n);
    } else if (name == "seed") {
      if (!need()) return false;
      // The seed has no range of its own beyond what ParseInt accepts for a 64-bit unsigned value.
      const auto s = ParseInt<std::uint64_t>(value);
      if (!s) return bad("expected a number");
      out.faults.seed = *s;
    } else if (name == "delay-ms") {
      if (!need()) return false;
      if (!ToLong(value, 0, 60000, n)) return bad("expected milliseconds 0..60000");
      out.delayMs = static_cast<std::uint32_t>(n);
    } else if (name == "turnaround-ms") {
      if (!need()) return false;
      if (!ToLong(value, 0, 60000, n)) return bad("expected milliseconds 0..60000");
      out.turnaroundMs = static_cast<std::uint32_t>(n);
    } else if (name == "disconnect-after") {
      if (!need()) return false;
      // The lower bound is 1 because 0 is the default that means the line is never closed.
      if (!ToLong(value, 1, 1000000000, n)) return bad("expected a number of replies >= 1");
      out.disconnectAfter = n;
    } else if (name == "baud") {
      if (!need()) return false;
      // The range test alone would accept any rate up to 921600, so KnownBaud keeps only those
      // with a terminal speed.
      if (!ToLong(value, 1, 921600, n) || !KnownBaud(n))
        return bad("expected a standard rate 1200..921600");
      out.baud = static_cast<int>(n);
    } else if (name == "parity") {
      if (!need()) return false;
      // Exact, lower-case matches only; the string is stored as given.
      if (value != "none" && value != "even" && value != "odd")
        return bad("expected none, even or odd");
      out.parity = value;
    } else if (name == "stop-bits") {
      if (!need()) return false;
      if (!ToLong(value, 1, 2, n)) return bad("expected 1 or 2");
      out.stopBits = static_cast<int>(n);
    } else if (name == "link") {
      if (!need()) return false;
      // "--link=" gives a value that is present but empty, which need() lets through.
      if (value.empty()) return bad("expected a path");
      out.linkPath = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // "--bogus=3" is named without its value.
      const std::string shown = arg.rfind("--", 0) == 0 ? arg.substr(0, arg.find('=')) : arg;
      error = "unknown option " + shown + " (see --help)";
      return false;
    } else {
      // A second positional argument is an error that names both files, not a replacement of the
      // first.
      if (!out.lineFile.empty()) {
        error = "only one line description can be given (" + out.lineFile + ", " + arg + ")";
        return false;
      }
      out.lineFile = arg;
    }
  }
  // Help and version only set flags, so the parse still runs to the end and a later bad argument
  // still fails it.
  return true;
}

std::string SimUsage() {
  // The raw string keeps its line breaks and indentation exactly as printed.
  return R"(Usage: vrx-sim [OPTIONS] [LINE_FILE]

A line of VRX modules on a pseudo-terminal, answering Modbus RTU (functions
3, 4, 6, 16) or gateway 'Z' frames. The first line on stdout is the path of
the terminal to open (e.g. /dev/pts/7); everything else goes to stderr.
SIGINT or SIGTERM end it cleanly.

LINE_FILE describes the modules, one station a line:
    STATION,MODEL_CODE,VERSION[,REGISTER=VALUE...]      # comment
e.g.  1,VRXASKK00GN,0200,41001=250
      17,VRXEMPT00G,0100
Registers start from the factory defaults of the tables for the module's
kind, then the module's identity (model code, version, station number,
status), then the overrides. Without LINE_FILE the demo line beside the
tables (sim/demo-line.txt) is used.

Tables and addressing:
  --tables DIR          the installed tables (DIR/file/languageN); default
                        $VRX_SHARE_DIR, else <program>/../share/vrx-loader
  --language N          language folder 1..5 (default 2, English)
  --classification C    0 controller system (default), 1 Com, 2 ProfCom,
                        3 EthCom; in 1..3 station 1 answers as address 128
  --gateway             requests come wrapped in gateway 'Z' frames; the
                        Modbus address inside is the station number
  --trigger-ms MS       an action trigger written non-zero returns to 0
                        after MS (default 1500)
  --download-hold-ms MS download mode (40114) returns to 0 MS after the
                        module's last write (default 30000; 0 never)

Faults:
  --silent LIST         stations that never answer, e.g. 3,5,17-20
  --drop-rate P         probability 0..1 that a reply is lost
  --crc-error-rate P    probability 0..1 that a reply's CRC (gateway: its
                        checksum) is wrong
  --garbage N           N junk bytes before every reply (never a 'Z' in
                        gateway mode)
  --delay-ms MS         a slow module: wait MS more before every reply
  --exception REG:CODE  any request touching register REG is answered with
                        exception CODE (repeatable)
  --disconnect-after N  close the terminal once N replies have gone out
                        (lost ones do not count) and the master has read
                        the last one or sends again: its reads then see
                        end of file, its writes EIO
  --seed S              seed of the fault generator (default 1): the same
                        seed and requests give the same faults

Timing (without --baud bytes take no time and a request ends as soon as it
is whole, or after 20 ms of silence):
  --baud BPS            emulate a line of BPS bit/s: every reply byte is
                        paced, a request ends after 3.5 characters of
                        silence, and a master whose port is set to another
                        speed is not understood
  --parity none|even|odd, --stop-bits 1|2
                        the character frame for the timing (a pseudo-
                        terminal keeps no parity): 10 bits for 8N1
  --turnaround-ms MS    the module's time between request and reply

Other:
  --link PATH           also make PATH a symlink to the terminal (removed
                        at exit)
  --verbose             log every request and reply in hex on stderr
  --help                this text
  --version             print the version and exit

Exceptions: 1 for a function other than 3, 4, 6, 16; 2 for a register the
module does not have (in none of its table's rows, above its firmware
version, past the image); 3 for a quantity outside 1..125 (1..123 for
writes), a byte count that does not match, or a malformed request. A
request with a wrong CRC and a broadcast (address 0) are never answered;
broadcast writes are carried out. Address 63 answers the station scan.
)";
}

}  // namespace vrx::sim
