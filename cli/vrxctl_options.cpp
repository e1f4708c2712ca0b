/*
 * Parses the vrxctl command line into Options and holds the --help text. ParseCommandLine walks
 * the items that the shared OptionReader splits out of the arguments, in their order on the line.
 * Plain words go to Options::words. Number options are range-checked by Number and stored through
 * kNumberOptions' member pointers, text options through kTextOptions, and flags are set directly.
 * --help and --version end the walk at once. The first error also ends it, and only a clean walk
 * goes on to check the first word against the known commands. Number, LooksLikeStation,
 * ParseStationChannel and SplitAssignment are the word parsers that the commands call on their own
 * arguments.
 */
#include "cli/vrxctl_options.h"

#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string_view>

#include "common/parse_int.h"
#include "loader/catalogue/language_list.h"

namespace vrx::cli {

namespace {

// Printed by UsageText for --help. It repeats several ranges that the code enforces (the
// kNumberOptions bounds, STATION 1..32, VALUE -32768..65535), so a bound changed there has to be
// changed here as well.
const char kUsage[] =
    "Usage: vrxctl [options] COMMAND [arguments]\n"
    "\n"
    "Commands:\n"
    "  read STATION REGISTER [COUNT]   read COUNT registers (default 1) from REGISTER;\n"
    "                                  prints one line per register: REGISTER VALUE\n"
    "  write STATION REGISTER VALUE... write the values to consecutive registers\n"
    "                                  (--verify: read them back); exit 1 when the\n"
    "                                  module answers or holds another value\n"
    "  list FILE --kind K [--comment TEXT] [--spreadsheet]\n"
    "                                  load the parameter file FILE (32 station records)\n"
    "                                  and print the parameter list of module kind K\n"
    "                                  (1 control, 2 event, 3 analog, 4 analog input,\n"
    "                                  5 analog output; the Com classifications ignore K)\n"
    "                                  as CSV in the language's code page; --comment sets\n"
    "                                  its first line (default \"user comment\"),\n"
    "                                  --spreadsheet writes hex words and bit patterns\n"
    "                                  with a leading ' as for a spreadsheet. list does\n"
    "                                  not use the line.\n"
    "  list FILE --kind K [--comment TEXT] --pdf OUT.pdf\n"
    "                                  the printed form of the list instead: landscape\n"
    "                                  A4 pages, the header lines and the three name\n"
    "                                  columns on every page when the loop columns run\n"
    "                                  over several. Needs no display.\n"
    "  copy-channel FILE.dat STATION FROM FIRST LAST [--out OUT.dat]\n"
    "                                  copy the parameters of channel FROM of STATION\n"
    "                                  (1..16) to its channels FIRST..LAST\n"
    "  copy-station FILE.dat FROM FIRST LAST [--out OUT.dat]\n"
    "                                  copy all parameters of station FROM to the\n"
    "                                  stations FIRST..LAST of the same half (1..16 or\n"
    "                                  17..32); among 1..16 the modules must be of the\n"
    "                                  source's kind (A and B together, V, N, T each\n"
    "                                  alone); undefined targets get the values too\n"
    "  move-station FILE.dat FROM TO [--out OUT.dat]\n"
    "                                  move station FROM with its model code, values and\n"
    "                                  marks to station TO of the same half; FROM is no\n"
    "                                  longer defined, a station defined at TO is\n"
    "                                  overwritten.\n"
    "                                  The three change the values in the file only, as\n"
    "                                  the loader's utility does (a download sends them);\n"
    "                                  every other byte stays. The file is replaced (or\n"
    "                                  written to --out); a refusal (reversed range,\n"
    "                                  module kinds that differ, a target in the other\n"
    "                                  half, a source not defined, FROM equal to TO)\n"
    "                                  exits 1 and writes nothing. None of them uses the\n"
    "                                  line.\n"
    "                                  These three and set FILE.dat hold the file's edit\n"
    "                                  lock from reading it to replacing it: a second\n"
    "                                  edit of the file waits (--lock-wait).\n"
    "  upload --stations LIST --out FILE.dat\n"
    "                                  read the model codes of the listed stations from\n"
    "                                  the modules, upload them and save a parameter file\n"
    "  download FILE.dat --stations LIST\n"
    "                                  download the listed stations of a parameter file\n"
    "                                  after the model check against the modules\n"
    "  diff OLD.dat NEW.dat [--stations LIST]\n"
    "  diff FILE.dat [--stations LIST]\n"
    "                                  the parameters that differ between two parameter\n"
    "                                  files, or between the modules (old) and the file\n"
    "                                  (new): what a download of the file would change.\n"
    "                                  One line per parameter and channel, values as the\n"
    "                                  sheet shows them:\n"
    "                                    ST= 1 CH=2 ID Name: OLD -> NEW [unit]\n"
    "                                  then holding registers no parameter shows, by number.\n"
    "                                  The modules are read after the model check against\n"
    "                                  the file. Exit status 0 equal, 1 they differ, 3 not\n"
    "                                  everything could be compared (said on stderr).\n"
    "  set FILE.dat STATION[.CHANNEL] ID=VALUE... [--out OUT.dat]\n"
    "  set STATION[.CHANNEL] ID=VALUE... [--poll-timeout SECONDS]\n"
    "                                  change parameters as the sheet's value input\n"
    "                                  does: the range, read-only and excluded-value\n"
    "                                  checks, the write mark, the parameters that\n"
    "                                  depend on the changed one. ID is the parameter's\n"
    "                                  identifier, CHANNEL 1..4 (default 1), VALUE as the\n"
    "                                  sheet shows it (25.0, 0A1F, 09:05; a selection by\n"
    "                                  the text the sheet shows, or by option number).\n"
    "                                  With FILE.dat the file is edited offline and\n"
    "                                  replaced (or written to --out); every byte the\n"
    "                                  change does not touch stays, marks and firmware\n"
    "                                  versions included. Without a file the module is\n"
    "                                  read, written, a command followed until the module\n"
    "                                  ends it (--poll-timeout, default 30 s) and the\n"
    "                                  station re-read after a change others depend on.\n"
    "                                  The values are set in the order given; a refused\n"
    "                                  one (said on stderr, exit 1) writes no file, and\n"
    "                                  online stops the rest. Prints one line per\n"
    "                                  register that changed, dependents included:\n"
    "                                    STATION REGISTER OLD NEW\n"
    "                                  OLD and NEW are the raw register words in decimal\n"
    "                                  (0..65535), as read prints them.\n"
    "  get FILE.dat STATION[.CHANNEL] ID...\n"
    "  get STATION[.CHANNEL] ID...     the parameters as the sheet shows them, from the\n"
    "                                  file or read from the module, one line each:\n"
    "                                    ID VALUE UNIT\n"
    "                                  (no UNIT when the row has none; VALUE - when the\n"
    "                                  station's firmware lacks the parameter).\n"
    "                                  A STATION[.CHANNEL] is digits [.digits]; name a\n"
    "                                  file that looks like one with ./ in front.\n"
    "  init --stations STATION=MODEL,... --out FILE.dat\n"
    "  init --classification C --out FILE (C 1..3: .da2, .da3, .da4)\n"
    "                                  the loader's initial value start-up written to\n"
    "                                  a parameter file: the listed stations with those\n"
    "                                  model codes (completed with blanks to 13\n"
    "                                  characters) and the factory defaults of the\n"
    "                                  tables; an analog module at 1..16 also gets those\n"
    "                                  of its own kind. Stations 1..16 take A, B, V, N\n"
    "                                  or T codes, 17..32 E codes, e.g.\n"
    "                                    --stations 1=VRXASKK00GC,3=VRXVM4000G,17=VRXEMPT00G\n"
    "                                  In the communication classifications station 1\n"
    "                                  is the communication module with its fixed model\n"
    "                                  code (the F variant with --language 1, else G) and\n"
    "                                  --stations is not taken. A model code that does\n"
    "                                  not fit its station (no VRX, a kind letter of the\n"
    "                                  other half, more than 13 characters) is refused\n"
    "                                  (exit 1) and nothing is written. init does not\n"
    "                                  use the line.\n"
    "  trend [--trend N] [--group G] [--count K] [--file FILE.dat]\n"
    "                                  the loader's trend sampling without a window: group\n"
    "                                  G (1..10, default 1) of trend N (1..3, default 1) of\n"
    "                                  DataTrendDefine.csv in the language folder, sampled\n"
    "                                  every cycle of the group into the shared buffer\n"
    "                                  VRXLD_LDTrBufN and the log DATA/DataTrend1_N.csv, as\n"
    "                                  the first loader copy does. Prints each data line\n"
    "                                  as it is logged:\n"
    "                                    YYYY/MM/DD hh:mm:ss,value,...   (nine commas)\n"
    "                                  Stops after K ticks, or at SIGINT/SIGTERM after the\n"
    "                                  current tick. The decimal point and unit of each\n"
    "                                  pen's channel come from FILE.dat, else from the\n"
    "                                  modules. Refused (exit 1) while a running loader\n"
    "                                  or another vrxctl samples that trend. Exit status\n"
    "                                  1 also when a configured pen got no value in the\n"
    "                                  run (each such pen is named on stderr) or the port\n"
    "                                  cannot be opened.\n"
    "  status [--stations LIST]        the module status screen's poll: one line per\n"
    "                                  module in the screen's order (address 64,\n"
    "                                  stations 1..32, address 128):\n"
    "                                    ADDRESS<TAB>MODEL_CODE<TAB>S1 S2 ... S10\n"
    "                                  S1..S10 the ten status registers in decimal;\n"
    "                                    ADDRESS<TAB>-<TAB>no answer\n"
    "                                  for a listed station that does not answer.\n"
    "                                  LIST defaults to 1-32; the addresses 64 and 128\n"
    "                                  are asked in the controller system and listed\n"
    "                                  only when they answer. Exit status 1 when a\n"
    "                                  listed station did not answer or the port\n"
    "                                  cannot be opened.\n"
    "LIST: station numbers and ranges, e.g. 1,2,17 or 1-4,17.\n"
    "\n"
    "STATION is 1..32; REGISTER 30001..39999 (input) or 40001..49999 (holding);\n"
    "VALUE is a decimal number -32768..65535 or hexadecimal with 0x.\n"
    "\n"
    "Options (before or after the command):\n"
    "  --port DEVICE        serial device (/dev/ttyUSB0, a pty) or comN for the device\n"
    "                       COM number N maps to; default: the settings' COM number\n"
    "  --baud BPS           2400 4800 9600 19200 38400 57600 115200 230400 460800 921600\n"
    "  --parity P           none, odd or even\n"
    "  --data-bits N        7 or 8\n"
    "  --stop-bits N        1, 1.5 or 2\n"
    "  --gateway            wrap every request in the gateway frame (special command mode)\n"
    "  --classification C   0 controller system, 1 Com, 2 ProfCom, 3 EthCom (station 1\n"
    "                       then answers as address 128)\n"
    "  --workdir DIR        working folder (file/ with the tables, DATA/ for the log);\n"
    "                       it must exist (file/ and DATA/ are made and filled)\n"
    "  --language N         read the tables of folder languageN (1..5)\n"
    "  --debug              log failed attempts to DATA/TIMELOG.txt\n"
    "  --poll-timeout S     set online: give up on a command the module has not\n"
    "                       ended after S seconds (1..86400, default 30); exit 1\n"
    "  --lock-wait S        set, copy-channel, copy-station, move-station on a file:\n"
    "                       wait up to S seconds (0..3600, default 10) while another\n"
    "                       edit of the file runs; then exit 1, nothing written\n"
    "  --verify             write: read the registers back; exit 1 when one holds\n"
    "                       another value than was written\n"
    "  --yes, --no          the answer to any question (default: ask on a terminal,\n"
    "                       else No)\n"
    "  --help               this text\n"
    "  --version            print the version and exit\n"
    "\n"
    "Line settings not given come from the loader's settings. vrxctl takes the same\n"
    "line lock as the loader, so it can run beside one.\n"
    "Every command but read and write names on stderr what is wrong with the tables\n"
    "(FILE:LINE: what), once per table; init then writes nothing (exit 1). Files are\n"
    "read only when they are regular files (a FIFO, device, socket or folder in their\n"
    "place is refused), and a file is not written through a link in a sticky folder\n"
    "everyone may write (/tmp) unless the link is the user's own or the folder\n"
    "owner's.\n"
    "Exit status: 0 success, 1 the line, the module or the file failed, 2 wrong\n"
    "command line.\n";

// Where each option that takes a text goes.
const std::map<std::string, std::string Options::*> kTextOptions = {
    {"port", &Options::port},
    {"baud", &Options::baud},
    {"parity", &Options::parity},
    {"data-bits", &Options::dataBits},
    {"stop-bits", &Options::stopBits},
    {"workdir", &Options::workdir},
    {"comment", &Options::comment},
    {"stations", &Options::stations},
    {"out", &Options::out},
    {"pdf", &Options::pdf},
    {"file", &Options::file},
};

// A number option: the message names the range for a bad value and for none.
struct NumberOption {
  // Inclusive bounds handed to Number. They apply to the value as typed, before offset is
  // subtracted.
  long min, max;
  // Message used for a missing value, a value Number cannot parse and a value out of range alike.
  const char* error;
  // The Options member the accepted value is written into. It stays empty when the option is not
  // given, which is how commands tell "not given" from a value.
  std::optional<int> Options::*field;
  // Subtracted after the range check, so --language 3 passes the 1..5 check and stores 2.
  int offset;  // --language N keeps N - 1
};
// Looked up by the option name the reader reports. Each entry's bounds must fit in int, because
// the parsed long is narrowed with static_cast<int> when stored; the largest, 100000000 for
// --count, does.
const std::map<std::string, NumberOption> kNumberOptions = {
    {"kind", {1, 5, "--kind takes 1..5", &Options::kind, 0}},
    {"classification", {0, 3, "--classification takes 0..3", &Options::classification, 0}},
    {"language", {1, catalogue::kLanguageCount, "--language takes 1..5", &Options::language, 1}},
    {"poll-timeout", {1, 86400, "--poll-timeout takes 1..86400 seconds", &Options::pollTimeout, 0}},
    {"lock-wait", {0, 3600, "--lock-wait takes 0..3600 seconds", &Options::lockWait, 0}},
    {"trend", {1, 3, "--trend takes 1..3", &Options::trend, 0}},
    {"group", {1, 10, "--group takes 1..10", &Options::group, 0}},
    {"count", {1, 100000000, "--count takes 1..100000000 ticks", &Options::count, 0}},
};

}  // namespace

// A function-local static, built on the first call and shared by every later one. Each entry gives
// the option's names (help also answers to "h") and whether it takes a value. An option listed
// here but handled by no branch of ParseCommandLine is accepted and has no effect, so a new option
// needs both an entry here and a branch or map entry there.
const platform::CommandLineReader& OptionReader() {
  // Function-local static initialisation runs once, even with concurrent first calls.
  static const platform::CommandLineReader reader({
      {{"help", "h"}, false},
      {{"port"}, true},
      {{"baud"}, true},
      {{"parity"}, true},
      {{"data-bits"}, true},
      {{"stop-bits"}, true},
      {{"workdir"}, true},
      {{"comment"}, true},
      {{"stations"}, true},
      {{"out"}, true},
      {{"kind"}, true},
      {{"spreadsheet"}, false},
      {{"pdf"}, true},  // list: the printed form as a PDF
      {{"classification"}, true},
      {{"language"}, true},
      {{"poll-timeout"}, true},
      {{"lock-wait"}, true},  // file edits: how long to wait for another edit
      {{"verify"}, false},    // write: read the registers back
      {{"trend"}, true},
      {{"group"}, true},
      {{"count"}, true},
      {{"file"}, true},
      {{"gateway"}, false},
      {{"debug"}, false},
      {{"yes"}, false},
      {{"no"}, false},
      {{"version"}, false},  // print the version
  });
  return reader;
}

// The returned pointer is to a static array and stays valid for the whole run.
const char* UsageText() {
  return kUsage;
}

// Blanks and a '+' before a decimal number are taken, as strtol took them.
std::optional<long> Number(const std::string& s, long min, long max) {
  // Stays empty if the text does not parse, and the range check below then turns that into nullopt
  // as well.
  std::optional<long> v;
  // A hexadecimal value must start with 0x or 0X in its very first characters and have at least
  // one character after them. No blanks and no sign are skipped on this path, so " 0x10" goes to
  // the decimal branch instead.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    v = ParseIntOrHex<long>(s);
  } else {
    // Skips space and the characters tab through carriage return ('\t'..'\r'), the blanks strtol
    // skips in the C locale. For example "  +42" becomes "+42" here.
    std::string_view t = s;
    while (!t.empty() && (t[0] == ' ' || (t[0] >= '\t' && t[0] <= '\r'))) t.remove_prefix(1);
    // The '+' is dropped only when a digit follows, so "+42" becomes "42", while "+" alone or
    // "+-3" reach ParseInt unchanged. A '-' is always left for ParseInt to read.
    if (t.size() > 1 && t[0] == '+' && t[1] >= '0' && t[1] <= '9') t.remove_prefix(1);
    v = ParseInt<long>(t);
  }
  // Both bounds are inclusive. Unparsable and out-of-range text give the same nullopt, so a caller
  // that wants to tell them apart checks the text itself; Write does that with LooksLikeNumber.
  // For example Number("65536", -32768, 65535) gives nullopt.
  if (!v || *v < min || *v > max) return std::nullopt;
  return v;
}

int UsageError(const std::string& error) {
  // The hint line goes out with every usage error, so the message passed in needs no advice of its
  // own.
  std::cerr << "vrxctl: " << error << "\n(vrxctl --help lists the commands and options)\n";
  // 2 is the exit status the usage text gives for a wrong command line. Callers return this value
  // straight from main.
  return 2;
}

bool LooksLikeStation(const std::string& word) {
  // Matches the whole word only: "3" and "3.2" match, while "3.", ".2", "-3" and "./3" do not.
  // That is why a file named like a station can be passed with ./ in front.
  static const std::regex kStation("[0-9]+(\\.[0-9]+)?");
  return std::regex_match(word, kStation);
}

bool ParseStationChannel(const std::string& word, StationChannel& out, std::string& error) {
  // Reset first, so a refused word leaves out holding StationChannel's defaults rather than a
  // half-parsed value.
  out = StationChannel{};
  // With no dot, dot is npos and substr(0, npos) below takes the whole word as the station.
  const std::size_t dot = word.find('.');
  // The regex runs before ParseInt, so words such as "3abc" or "3.x" are refused even if a number
  // could be read from their start.
  const auto station = LooksLikeStation(word) ? ParseInt<int>(word.substr(0, dot)) : std::nullopt;
  // Station 0 and anything above 32 are refused here. For example "33.1" fails with the message
  // naming the word.
  if (!station || *station < 1 || *station > 32) {
    error = "STATION must be 1..32 (STATION[.CHANNEL], e.g. 3 or 3.2), not " + word;
    return false;
  }
  out.station = *station;
  // The channel is not range-checked here; the command checks it. Without a dot, out.channel keeps
  // the default from StationChannel{}.
  if (dot != std::string::npos) {
    const auto channel = ParseInt<int>(word.substr(dot + 1));
    // A channel ParseInt cannot take becomes -1, so the command's own range check refuses it
    // instead of seeing a default.
    out.channel = channel.value_or(-1);
  }
  return true;
}

bool SplitAssignment(const std::string& word, std::string& id, std::string& value) {
  // Splits at the first '=', so the value may itself hold '=': "A=b=c" gives id "A" and value
  // "b=c".
  const std::size_t eq = word.find('=');
  // A missing '=' or an empty id is refused. An empty value is allowed, so "A=" gives value "".
  if (eq == std::string::npos || eq == 0) return false;
  id = word.substr(0, eq);
  value = word.substr(eq + 1);
  return true;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  std::string& error = parsed.error;
  // Items come in command-line order, which is why options are accepted before or after the
  // command and its words land in words in the order typed.
  for (const platform::CommandLineItem& item : OptionReader().Read(args)) {
    const std::string& name = item.option;
    // An empty option name marks a plain word rather than an option.
    if (name.empty()) {
      // A negative number is a word, whatever its size (the command says
      // when it is out of range); anything else with a '-' in front that
      // names no option is refused, "--gateway=1" included.
      if (item.text.size() > 1 && item.text[0] == '-' &&
          !(item.text[1] >= '0' && item.text[1] <= '9'))
        error = "unknown option " + item.text;
      else
        o.words.push_back(item.text);
    } else if (name == "help") {
      // Returns at once, so errors in later items are never reported; an error in an earlier item
      // has already ended the loop.
      parsed.help = true;
      return parsed;
    } else if (name == "version") {
      // Handled like help: the walk stops and the caller prints the version before looking at
      // error.
      parsed.version = true;
      return parsed;
    } else if (const auto number = kNumberOptions.find(name); number != kNumberOptions.end()) {
      const NumberOption& n = number->second;
      // An option given without a value also gets the range message, because nullopt takes the
      // same path as a bad number.
      const auto v = item.hasValue ? Number(item.value, n.min, n.max) : std::nullopt;
      // The offset is applied after the check. For example --kind 4 stores 4, and --language 1
      // stores 0.
      if (!v)
        error = n.error;
      else
        o.*n.field = static_cast<int>(*v) - n.offset;
    } else if (const auto text = kTextOptions.find(name); text != kTextOptions.end()) {
      // "--port=" names nothing; "--port ''" is taken and leaves the setting.
      if (!item.hasValue || (item.inlineValue && item.value.empty()))
        error = item.text + " needs a value";
      else
        o.*text->second = item.value;
    } else if (name == "spreadsheet") {
      // Flags take no value, and repeating one changes nothing.
      o.spreadsheet = true;
    } else if (name == "gateway") {
      o.gateway = true;
    } else if (name == "debug") {
      o.debug = true;
    } else if (name == "verify") {
      o.verify = true;
    } else if (name == "yes") {
      // --yes and --no overwrite the same field, so the later of the two on the line wins.
      o.policy = ConsoleUserPort::Policy::Yes;
    } else if (name == "no") {
      o.policy = ConsoleUserPort::Policy::No;
    }
    // Stops at the first error. The caller sees parsed.error and ignores the options gathered so
    // far.
    if (!error.empty()) return parsed;
  }
  // These names must match the commands main dispatches. A word passing here but handled by none
  // of main's branches falls through to main's last branch, DiffModules.
  static const std::set<std::string> kCommands = {
      "read", "write", "list",         "upload",       "download",     "diff",  "set",
      "get",  "init",  "copy-channel", "copy-station", "move-station", "trend", "status"};
  // Checked only after every item, so a line that holds only options reports "no command given".
  // Options::words[0] is safe to read in main only because an empty words list ends here with an
  // error.
  if (o.words.empty())
    error = "no command given";
  else if (!kCommands.count(o.words[0]))
    error = "unknown command " + o.words[0];
  // The caller checks help, then version, then error, in that order; words beyond the first are
  // left for the command to check.
  return parsed;
}

}  // namespace vrx::cli
