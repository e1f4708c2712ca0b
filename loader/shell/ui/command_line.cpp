#include "loader/shell/ui/command_line.h"

namespace vrx::shell::ui {

const platform::CommandLineReader& LoaderOptionReader() {
  static const platform::CommandLineReader reader({
      {{"help", "h"}, false},
      {{"version"}, false},
      {{"workdir"}, true},
      {{"port"}, true},
  });
  return reader;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (const platform::CommandLineItem& item : LoaderOptionReader().Read(args)) {
    const std::string& a = item.text;
    if (item.option.empty()) {
      // Words are not read; "-platform xcb" and the like are QApplication's.
      if (!a.empty() && a[0] == '-' && a.rfind("-platform", 0) != 0 && a.rfind("-style", 0) != 0)
        cl.error = "unknown option " + a;
    } else if (item.option == "help") {
      cl.help = true;
    } else if (item.option == "version") {
      cl.version = true;
    } else {
      // "--workdir=" asks for the default folder; "--workdir ''" is a mistake.
      if (!item.hasValue || (!item.inlineValue && item.value.empty()))
        cl.error = a + " needs a value";
      else
        (item.option == "workdir" ? cl.workdir : cl.port) = item.value;
    }
    if (!cl.error.empty()) break;
  }
  return cl;
}

std::string UsageText() {
  return "Usage: vrx-loader [--workdir DIR] [--port DEVICE]\n"
         "       vrx-loader --version | --help\n"
         "\n"
         "Parameter loader of the VRX module line: keeps an image of every register\n"
         "of up to 32 modules, reads and writes it over RS-485, saves and loads\n"
         "parameter files, and logs trends.\n"
         "\n"
         "  --workdir DIR   working folder holding file/ (tables) and DATA/ (logs);\n"
         "                  default: the current folder when it has file/, else\n"
         "                  $XDG_DATA_HOME/vrx-loader (seeded from the installed tables)\n"
         "  --port DEVICE   serial device for this run (e.g. /dev/ttyUSB0), instead of\n"
         "                  the device the COM number of the settings maps to\n"
         "  --version       print the version and exit\n"
         "  --help          print this text and exit\n";
}

}  // namespace vrx::shell::ui
