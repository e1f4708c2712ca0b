/*
 * Turns vrx-loader's arguments into a CommandLine and, from it, a start-up preset.
 * ParseCommandLine walks the items LoaderOptionReader splits out and stops at the first wrong one.
 * It lets QApplication's own dash options and their values pass, then checks how --start, FILE and
 * --stations fit together, using CheckStations for the station list. StartupPresetOf parses the
 * station list again without looking at its errors, so it relies on a command line that
 * ParseCommandLine accepted.
 */
#include "loader/shell/ui/command_line.h"

#include <filesystem>
#include <set>

#include "common/parse_int.h"
#include "common/station_list.h"

namespace vrx::shell::ui {

namespace {

// QApplication's options that take the next argument as their value.
bool QtOptionWithValue(const std::string& a) {
  static const std::set<std::string> kTakesValue = {"-platform", "-platformtheme",
                                                    "-platformpluginpath", "-style", "-stylesheet"};
  // For -platform xcb this is true, so xcb is skipped instead of being taken as FILE.
  return kTakesValue.count(a) != 0;
}

// The start-up's station texts: model codes for the initial start-up, a
// list of connected stations for the online start.
std::string CheckStations(const CommandLine& cl) {
  // --stations with no --start, or with --start file, is refused here.
  if (cl.start != "initial" && cl.start != "online")
    return "--stations goes with --start initial or --start online";
  // An unset classification passes; only an explicit 1..3 conflicts with a station list.
  if (cl.classification && *cl.classification != 0)
    return "--stations is for the controller system (--classification 0)";
  std::string error;
  if (cl.start == "initial") {
    setup::StationCodes codes;
    // The list must first parse and then pass StationCodesProblem; either failure is reported with
    // its reason after the option name.
    if (!setup::ParseStationCodes(cl.stations, codes, error)) return "--stations: " + error;
    if (std::string why = setup::StationCodesProblem(codes); !why.empty())
      return "--stations: " + why;
    return {};
  }
  // Online: the list is parsed only to find errors, and the set is dropped; StartupPresetOf parses
  // it again.
  std::set<int> connected;
  if (!ParseStationList(cl.stations, connected, error)) return "--stations: " + error;
  return {};
}

}  // namespace

const platform::CommandLineReader& LoaderOptionReader() {
  // Built once on first use; each entry gives the option's names (help also answers to h) and
  // whether it takes a value.
  static const platform::CommandLineReader reader({
      {{"help", "h"}, false},
      {{"version"}, false},
      {{"workdir"}, true},
      {{"port"}, true},
      {{"classification"}, true},
      {{"start"}, true},
      {{"stations"}, true},
  });
  return reader;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool qtValue = false;  // the argument is the value of a QApplication option
  bool stationsGiven = false;
  for (const platform::CommandLineItem& item : LoaderOptionReader().Read(args)) {
    const std::string& a = item.text;
    // Items without an option are plain arguments: the value of a QApplication option, a dash
    // option, or the parameter file.
    if (item.option.empty()) {
      if (qtValue) {
        qtValue = false;
      } else if (!a.empty() && a[0] == '-') {
        // "-platform xcb" and the like are QApplication's.
        if (a.rfind("-platform", 0) != 0 && a.rfind("-style", 0) != 0)
          cl.error = "unknown option " + a;
        // Anything starting with -platform or -style passes, including -platformtheme and
        // -stylesheet; the set decides whether it also takes the next argument.
        qtValue = QtOptionWithValue(a);
      } else if (!cl.file.empty()) {
        // A second plain argument is an error, e.g. a.dat b.dat names b.dat.
        cl.error = "one parameter file at most: " + a;
      } else {
        cl.file = a;
      }
    } else if (item.option == "help") {
      cl.help = true;
    } else if (item.option == "version") {
      cl.version = true;
    } else if (!item.hasValue || (!item.inlineValue && item.value.empty())) {
      // "--workdir=" asks for the default folder; "--workdir ''" is a mistake.
      cl.error = a + " needs a value";
    } else if (item.option == "classification") {
      // Text that ParseInt cannot read, and values outside 0..3 such as 4 or -1, are refused.
      const auto c = ParseInt<int>(item.value);
      if (!c || *c < 0 || *c > 3)
        cl.error = "--classification takes 0..3";
      else
        cl.classification = *c;
    } else if (item.option == "start") {
      if (item.value != "initial" && item.value != "online" && item.value != "file")
        cl.error = "--start takes initial, online or file";
      else
        cl.start = item.value;
    } else if (item.option == "stations") {
      cl.stations = item.value;
      // Kept apart from cl.stations because --stations= leaves the text empty but still has to
      // reach the combined check below.
      stationsGiven = true;
    } else {
      (item.option == "workdir" ? cl.workdir : cl.port) = item.value;
    }
    // Returning here keeps the combined checks after the loop from replacing the first error with
    // a later one.
    if (!cl.error.empty()) return cl;
  }
  // What the options say together.
  if (!cl.file.empty() && !cl.start.empty() && cl.start != "file")
    cl.error = "a parameter file goes with --start file, not --start " + cl.start;
  else if (stationsGiven)
    cl.error = CheckStations(cl);
  return cl;
}

setup::StartupPreset StartupPresetOf(const CommandLine& cl, const std::string& currentDir) {
  setup::StartupPreset preset;
  preset.classification = cl.classification;
  // With neither --start nor FILE, only the classification is preset and no mode is assigned.
  if (cl.start.empty() && cl.file.empty()) return preset;
  setup::ModeChoice choice;
  if (cl.start == "initial") {
    choice.mode = setup::StartupMode::InitialValues;
    if (!cl.stations.empty()) {
      setup::StationCodes codes;
      std::string error;
      // Errors are ignored here; CheckStations in ParseCommandLine is where a bad list is
      // reported.
      setup::ParseStationCodes(cl.stations, codes, error);
      choice.stations = codes;
      // Model codes are the controller system's.
      preset.classification = 0;
    }
  } else if (cl.start == "online") {
    choice.mode = setup::StartupMode::ModuleData;
    if (!cl.stations.empty()) {
      std::set<int> connected;
      std::string error;
      ParseStationList(cl.stations, connected, error);
      // Naming the connected stations turns the connection specification on, so only the listed
      // stations are marked in connected.
      choice.connectionSpecification = true;
      choice.connected = setup::StationFlags{};
      // Station numbers start at 1: the list 1-5,17 sets entries 0..4 and 16 to 1.
      for (int s : connected) (*choice.connected)[static_cast<std::size_t>(s - 1)] = 1;
      preset.classification = 0;
    }
  } else {
    // Reached for --start file and also for a FILE given without --start.
    choice.mode = setup::StartupMode::ParameterFile;
    if (!cl.file.empty()) {
      std::filesystem::path p(cl.file);
      // A relative FILE is joined to currentDir, e.g. a.dat with /home/op becomes /home/op/a.dat.
      // An empty currentDir leaves it as given, and the classification is read from the name as
      // typed.
      choice.file = p.is_absolute() || currentDir.empty()
                        ? cl.file
                        : (std::filesystem::path(currentDir) / p).string();
      // The file's kind tells the classification when nobody else does.
      if (!preset.classification) preset.classification = setup::ClassificationOfFileName(cl.file);
    }
  }
  preset.mode = choice;
  return preset;
}

std::string UsageText() {
  return "Usage: vrx-loader [--workdir DIR] [--port DEVICE] [--classification C]\n"
         "                  [--start initial|online|file] [--stations LIST] [FILE]\n"
         "       vrx-loader --version | --help\n"
         "\n"
         "Parameter loader of the VRX module line: keeps an image of every register\n"
         "of up to 32 modules, reads and writes it over RS-485, saves and loads\n"
         "parameter files, and logs trends.\n"
         "\n"
         "  --workdir DIR   working folder holding file/ (tables) and DATA/ (logs);\n"
         "                  it must exist. Default: the current folder when it has\n"
         "                  file/, else $XDG_DATA_HOME/vrx-loader (seeded from the\n"
         "                  installed tables)\n"
         "  --port DEVICE   serial device for this run (e.g. /dev/ttyUSB0), instead of\n"
         "                  the device the COM number of the settings maps to\n"
         "  --version       print the version and exit\n"
         "  --help          print this text and exit\n"
         "\n"
         "Start-up (without these the start-up asks in two dialogs; each option\n"
         "answers one question and its dialog is left out):\n"
         "  --classification C\n"
         "                  the module classification: 0 controller system, 1 Com,\n"
         "                  2 ProfCom, 3 EthCom\n"
         "  --start MODE    initial: the initial value start-up, the defined stations\n"
         "                  with the factory defaults. Com, ProfCom, EthCom: station 1,\n"
         "                  the communication module. Controller system: the stations\n"
         "                  of --stations, else the station definition dialog.\n"
         "                  online: the module data reception start-up, everything\n"
         "                  read from the modules; all 32 stations are tried and those\n"
         "                  that answer stay, unless --stations names the connected ones.\n"
         "                  file: the file selection start-up, FILE, else the file dialog.\n"
         "  --stations LIST with --start initial: STATION=MODEL_CODE,... e.g.\n"
         "                    1=VRXASKK00GC,3=VRXVM4000G,17=VRXEMPT00G\n"
         "                  (stations 1..16 take A, B, V, N, T codes, 17..32 E codes);\n"
         "                  with --start online: the connected stations, e.g. 1-5,17.\n"
         "                  Either means the controller system.\n"
         "  FILE            a parameter file (.dat, .da2, .da3, .da4) alone means\n"
         "                  --start file with it; its extension gives the\n"
         "                  classification unless --classification does.\n"
         "A start-up that cannot go on as asked (a file that cannot be read, a\n"
         "cancelled dialog) says so and shows the start-up mode dialog.\n";
}

}  // namespace vrx::shell::ui
