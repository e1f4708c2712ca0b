// vrxctl: the loader's core from the command line.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/console_user_port.h"
#include "common/codepage.h"
#include "common/station_list.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/language_list.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "loader/output/parameter_diff.h"
#include "loader/output/parameter_list.h"
#include "loader/shell/loader_context.h"
#include "loader/shell/working_folder.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/parameter_file_reader.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/runtime_dir.h"
#include "platform/system_info.h"

namespace {

using vrx::shell::LoaderContext;

const char kUsage[] =
    "Usage: vrxctl [options] COMMAND [arguments]\n"
    "\n"
    "Commands:\n"
    "  read STATION REGISTER [COUNT]   read COUNT registers (default 1) from REGISTER;\n"
    "                                  prints one line per register: REGISTER VALUE\n"
    "  write STATION REGISTER VALUE... write the values to consecutive registers\n"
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
    "  --workdir DIR        working folder (file/ with the tables, DATA/ for the log)\n"
    "  --language N         read the tables of folder languageN (1..5)\n"
    "  --debug              log failed attempts to DATA/TIMELOG.txt\n"
    "  --yes, --no          the answer to any question (default: ask on a terminal,\n"
    "                       else No)\n"
    "  --help               this text\n"
    "\n"
    "Line settings not given come from the loader's settings. vrxctl takes the same\n"
    "line lock as the loader, so it can run beside one.\n"
    "Exit status: 0 success, 1 the line, the module or the file failed, 2 wrong\n"
    "command line.\n";

int Usage(const std::string& error) {
  std::cerr << "vrxctl: " << error << "\n(vrxctl --help lists the commands and options)\n";
  return 2;
}

std::optional<long> Number(const std::string& s, long min, long max) {
  if (s.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  long v = std::strtol(s.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (errno || *end != '\0' || v < min || v > max) return std::nullopt;
  return v;
}

struct Options {
  std::string port, baud, parity, dataBits, stopBits, workdir;
  bool gateway = false, debug = false;
  std::optional<int> classification, language;
  std::optional<int> kind;               // list
  std::string comment = "user comment";  // list
  bool spreadsheet = false;              // list
  std::string stations, out;             // upload, download
  vrx::cli::ConsoleUserPort::Policy policy = vrx::cli::ConsoleUserPort::Policy::Ask;
  std::vector<std::string> words;  // the command and its arguments
};

int ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    auto take = [&](const char* name, std::string& out) {
      std::string n = name;
      if (a == n) {
        if (i + 1 >= argc) {
          error = n + " needs a value";
          return true;
        }
        out = argv[++i];
        return true;
      }
      if (a.rfind(n + "=", 0) == 0) {
        out = a.substr(n.size() + 1);
        if (out.empty()) error = n + " needs a value";
        return true;
      }
      return false;
    };
    std::string cls, lang, kind;
    if (a == "--help" || a == "-h") return 1;
    if (take("--port", o.port) || take("--baud", o.baud) || take("--parity", o.parity) ||
        take("--data-bits", o.dataBits) || take("--stop-bits", o.stopBits) ||
        take("--workdir", o.workdir) || take("--comment", o.comment) ||
        take("--stations", o.stations) || take("--out", o.out)) {
    } else if (take("--kind", kind)) {
      auto k = Number(kind, 1, 5);
      if (!k)
        error = "--kind takes 1..5";
      else
        o.kind = static_cast<int>(*k);
    } else if (a == "--spreadsheet") {
      o.spreadsheet = true;
    } else if (take("--classification", cls)) {
      auto c = Number(cls, 0, 3);
      if (!c)
        error = "--classification takes 0..3";
      else
        o.classification = static_cast<int>(*c);
    } else if (take("--language", lang)) {
      auto n = Number(lang, 1, vrx::catalogue::kLanguageCount);
      if (!n)
        error = "--language takes 1..5";
      else
        o.language = static_cast<int>(*n) - 1;
    } else if (a == "--gateway") {
      o.gateway = true;
    } else if (a == "--debug") {
      o.debug = true;
    } else if (a == "--yes") {
      o.policy = vrx::cli::ConsoleUserPort::Policy::Yes;
    } else if (a == "--no") {
      o.policy = vrx::cli::ConsoleUserPort::Policy::No;
    } else if (a.size() > 1 && a[0] == '-' && !Number(a, -32768, 65535)) {
      error = "unknown option " + a;
    } else {
      o.words.push_back(a);
    }
    if (!error.empty()) return -1;
  }
  return 0;
}

// Applies the line options over the stored settings.
bool ApplyLineOptions(const Options& o, LoaderContext& ctx, std::string& error) {
  auto& s = ctx.comSettings;
  if (!o.baud.empty()) {
    static const std::map<std::string, int> kBaud = {
        {"2400", 0},  {"4800", 1},   {"9600", 2},   {"19200", 3},  {"38400", 4},
        {"57600", 5}, {"115200", 6}, {"230400", 7}, {"460800", 8}, {"921600", 9}};
    auto it = kBaud.find(o.baud);
    if (it == kBaud.end()) return error = "--baud: no such rate " + o.baud, false;
    s.baudIndex = it->second;
  }
  if (!o.parity.empty()) {
    static const std::map<std::string, int> kParity = {{"none", 0}, {"odd", 1}, {"even", 2}};
    auto it = kParity.find(o.parity);
    if (it == kParity.end()) return error = "--parity takes none, odd or even", false;
    s.parityIndex = it->second;
  }
  if (!o.dataBits.empty()) {
    if (o.dataBits != "7" && o.dataBits != "8") return error = "--data-bits takes 7 or 8", false;
    s.dataBitsIndex = o.dataBits == "7" ? 0 : 1;
  }
  if (!o.stopBits.empty()) {
    static const std::map<std::string, int> kStop = {{"1", 0}, {"1.5", 1}, {"2", 2}};
    auto it = kStop.find(o.stopBits);
    if (it == kStop.end()) return error = "--stop-bits takes 1, 1.5 or 2", false;
    s.stopBitsIndex = it->second;
  }
  if (o.gateway) s.commandMode = 1;
  if (o.debug) s.debugMode = 1;
  if (o.classification) ctx.classification = *o.classification;
  if (!o.port.empty()) {
    if (o.port.size() > 3 && o.port.compare(0, 3, "com") == 0) {
      auto n = Number(o.port.substr(3), 1, 255);
      if (!n) return error = "--port comN needs a number", false;
      s.comNo = static_cast<int>(*n);
    } else {
      ctx.portOverride = o.port;
    }
  }
  return true;
}

int Failed(int code, const std::string& what) {
  std::cerr << "vrxctl: " << what << " failed: result " << code << ": "
            << vrx::link::LinkResultText(code) << "\n";
  return 1;
}

int Read(LoaderContext& ctx, const std::vector<std::string>& w) {
  if (w.size() < 3 || w.size() > 4) return Usage("read needs STATION REGISTER [COUNT]");
  auto station = Number(w[1], 1, 32);
  auto reg = Number(w[2], 30001, 49999);
  auto count = w.size() == 4 ? Number(w[3], 1, 1000) : std::optional<long>(1);
  if (!station) return Usage("STATION must be 1..32");
  if (!reg || *reg == 40000)
    return Usage("REGISTER must be 30001..39999 (input) or 40001..49999 (holding)");
  const long last = *reg < 40000 ? 39999 : 49999;
  if (!count || *reg + *count - 1 > last)
    return Usage("COUNT must be 1..1000 and stay within the input or the holding registers");
  std::vector<std::uint16_t> values(static_cast<std::size_t>(*count));
  vrx::link::ComHandleGuard lock(ctx);
  for (long done = 0; done < *count;) {
    const long n = std::min<long>(16, *count - done);
    const int r = vrx::link::LinkRead(
        ctx, static_cast<int>(*station), static_cast<int>(2 * n),
        std::span<std::uint16_t>(values.data() + done, static_cast<std::size_t>(n)),
        static_cast<int>(*reg + done));
    if (r != 0) return Failed(r, "reading register " + std::to_string(*reg + done));
    done += n;
  }
  for (long i = 0; i < *count; ++i)
    std::printf("%ld %u\n", *reg + i, values[static_cast<std::size_t>(i)]);
  return 0;
}

int Write(LoaderContext& ctx, const std::vector<std::string>& w) {
  if (w.size() < 4) return Usage("write needs STATION REGISTER VALUE...");
  auto station = Number(w[1], 1, 32);
  auto reg = Number(w[2], 40001, 49999);
  if (!station) return Usage("STATION must be 1..32");
  if (!reg) return Usage("REGISTER must be a holding register 40001..49999");
  std::vector<std::uint16_t> values;
  for (std::size_t i = 3; i < w.size(); ++i) {
    auto v = Number(w[i], -32768, 65535);
    if (!v) return Usage("VALUE " + w[i] + " is not a 16-bit number");
    values.push_back(static_cast<std::uint16_t>(*v));
  }
  if (*reg + static_cast<long>(values.size()) - 1 > 49999)
    return Usage("the values run past register 49999");
  vrx::link::ComHandleGuard lock(ctx);
  for (std::size_t done = 0; done < values.size();) {
    const std::size_t n = std::min<std::size_t>(16, values.size() - done);
    const int r = vrx::link::LinkWrite(ctx, static_cast<int>(*station), static_cast<int>(2 * n),
                                       std::span<const std::uint16_t>(values.data() + done, n),
                                       static_cast<int>(*reg + static_cast<long>(done)));
    if (r != 0)
      return Failed(r, "writing register " + std::to_string(*reg + static_cast<long>(done)));
    done += n;
  }
  return 0;
}

// The catalogue and the store of a command, loaded for the classification.
vrx::catalogue::StationStore& PrepareStore(LoaderContext& ctx) {
  return vrx::transfer::StoreOf(ctx);
}

// Loads a parameter file into the store; false (said on stderr) when it
// cannot be read or is no parameter set.
bool LoadSet(vrx::catalogue::StationStore& store, const std::string& path) {
  const auto load = vrx::transfer::LoadParameterFile(store, path);
  if (load.result >= 0) return true;
  std::cerr << "vrxctl: " << load.message << "\n";
  return false;
}

// A second store beside the context's, for the same classification.
std::unique_ptr<vrx::catalogue::StationStore> OtherStore(const LoaderContext& ctx) {
  auto store = std::make_unique<vrx::catalogue::StationStore>(ctx.catalogue->versionTable);
  store->classification = ctx.classification;
  return store;
}

// The upload of the selected stations into the context's store, as the
// loader runs it but without the backup question: vrxctl keeps no set of
// its own that an upload could overwrite.
int UploadSelected(LoaderContext& ctx, vrx::transfer::TransferEngine& engine) {
  vrx::link::ComHandleGuard lock(ctx);
  const int opened = vrx::link::OpenLinkPort(ctx);
  if (opened != 0) return opened;
  const int result = engine.TransferAll(vrx::transfer::kModeUpload);
  vrx::link::ClosePort(ctx);
  return result;
}

// Loads a parameter file into a store of its own and prints the parameter
// list of the kind. Nothing here touches the line.
int List(LoaderContext& ctx, const Options& o) {
  if (o.words.size() != 2) return Usage("list needs FILE");
  const int classification = ctx.classification;
  if (classification == 0 && !o.kind) return Usage("list needs --kind 1..5");
  const int kind = vrx::output::ParameterListKind(classification, o.kind.value_or(0));
  if (kind == 0) return Usage("list needs --kind 1..5");
  PrepareStore(ctx);
  auto& catalogue = ctx.catalogue;
  auto& store = ctx.store;
  const auto load = vrx::transfer::LoadParameterFile(*store, o.words[1]);
  if (load.result < 0) {
    std::cerr << "vrxctl: " << load.message << "\n";
    return 1;
  }
  // The comment is typed in UTF-8; the list is in the language's code page.
  const std::string comment =
      vrx::FromUtf8(o.comment, vrx::CodePageOfLanguage(ctx.comSettings.language));
  const auto list =
      vrx::output::BuildParameterList(*store, *catalogue, kind, comment, o.spreadsheet);
  if (!list.outlineFound) {
    std::string path;
    catalogue->ListFilePath(kind, path);
    std::cerr << "vrxctl: the outline list " << path
              << " cannot be read; only the header is listed\n";
  }
  if (std::fwrite(list.text.data(), 1, list.text.size(), stdout) != list.text.size() ||
      std::fflush(stdout) != 0) {
    std::cerr << "vrxctl: cannot write the list: " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}

// "1,2,17" or "1-4,17" into flags for stations 1..32.
bool ParseStations(const std::string& text, std::array<int, 33>& flags, std::string& error) {
  flags.fill(0);
  std::set<int> stations;
  if (!vrx::ParseStationList(text, stations, error)) {
    error = "--stations: " + error;
    return false;
  }
  for (int s : stations) flags[static_cast<std::size_t>(s)] = 1;
  return true;
}

// The exit status of a transfer: 0 only when it ran without an error and
// every station asked for took part to the end (the model check and the
// identity refresh leave out the stations they refuse).
int TransferResult(LoaderContext& ctx, int result, const char* what,
                   const std::array<int, 33>& wanted) {
  std::string left;
  for (int s = 1; s <= 32; ++s)
    if (wanted[static_cast<std::size_t>(s)] &&
        ctx.link.transferSelection[static_cast<std::size_t>(s - 1)] == 0)
      left += (left.empty() ? "" : ",") + std::to_string(s);
  const int error = ctx.link.transferError.lastError.load();
  if (result == 0 && error == 0 && left.empty()) return 0;
  if (!left.empty())
    std::cerr << "vrxctl: left out of the " << what << ": station(s) " << left << "\n";
  // A station left out explains a result of its own (1 after a failed
  // identity refresh); a link error is named.
  if (error != 0 || (result != 0 && left.empty())) {
    const int code = error != 0 ? error : result;
    std::cerr << "vrxctl: the " << what << " did not complete: result " << code << ": "
              << vrx::link::LinkResultText(code) << "\n";
  }
  return 1;
}

int Upload(LoaderContext& ctx, const Options& o) {
  if (o.words.size() != 1) return Usage("upload takes no file argument; name the file with --out");
  if (o.out.empty()) return Usage("upload needs --out FILE.dat");
  if (o.stations.empty()) return Usage("upload needs --stations LIST");
  std::array<int, 33> wanted{};
  std::string error;
  if (!ParseStations(o.stations, wanted, error)) return Usage(error);
  // Found out before the line is used, not after the whole upload.
  const std::filesystem::path outFolder = std::filesystem::absolute(o.out).parent_path();
  if (access(outFolder.c_str(), W_OK | X_OK) != 0) {
    std::cerr << "vrxctl: cannot write into " << outFolder.string() << ": " << std::strerror(errno)
              << "\n";
    return 1;
  }
  auto& store = PrepareStore(ctx);
  vrx::transfer::TransferEngine engine(ctx);
  int answered = 0;
  {
    vrx::link::ComHandleGuard lock(ctx);
    for (int s = 1; s <= 32; ++s) {
      if (!wanted[static_cast<std::size_t>(s)]) continue;
      std::array<std::uint16_t, vrx::transfer::kModelCells> code{};
      const int r = engine.ReadStationIdentity(s, code);
      if (r != 0) {
        std::cerr << "vrxctl: station " << s << " does not answer: result " << r << ": "
                  << vrx::link::LinkResultText(r) << "\n";
        continue;
      }
      // The model code the module gives is the one the upload checks against.
      store.stationExists[s] = 1;
      std::memcpy(store.Record(s).modelCode, code.data(), sizeof(std::uint16_t) * code.size());
      ctx.link.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
      ++answered;
    }
  }
  if (answered == 0) {
    std::cerr << "vrxctl: no listed station answered; nothing was saved\n";
    return 1;
  }
  std::array<int, 33> answering{};
  for (int s = 1; s <= 32; ++s)
    answering[static_cast<std::size_t>(s)] =
        ctx.link.transferSelection[static_cast<std::size_t>(s - 1)].load();
  const int rc = TransferResult(ctx, UploadSelected(ctx, engine), "upload", answering);
  if (rc != 0) return rc;
  const auto saved = vrx::transfer::WriteParameterFile(store, o.out);
  if (saved.result < 0) {
    std::cerr << "vrxctl: " << saved.message << "\n";
    return 1;
  }
  return answered == std::count(wanted.begin(), wanted.end(), 1) ? 0 : 1;
}

int Download(LoaderContext& ctx, const Options& o) {
  if (o.words.size() != 2) return Usage("download needs FILE.dat");
  if (o.stations.empty()) return Usage("download needs --stations LIST");
  std::array<int, 33> wanted{};
  std::string error;
  if (!ParseStations(o.stations, wanted, error)) return Usage(error);
  auto& store = PrepareStore(ctx);
  if (!LoadSet(store, o.words[1])) return 1;
  for (int s = 1; s <= 32; ++s) {
    if (!wanted[static_cast<std::size_t>(s)]) continue;
    if (!store.stationExists[s])
      return Usage("station " + std::to_string(s) + " is not defined in " + o.words[1]);
    ctx.link.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
  }
  vrx::transfer::TransferEngine engine(ctx);
  engine.StartTransfer(1);
  return TransferResult(ctx, engine.WaitTransfer(), "download", wanted);
}

// Exit status of diff when a station or the line could not be compared.
constexpr int kNotCompared = 3;

// Prints the differences, the parameter names in UTF-8; 0 equal, 1 differ.
int PrintDifferences(const LoaderContext& ctx,
                     const std::vector<vrx::output::ParameterDifference>& diffs) {
  const std::string codePage = vrx::CodePageOfLanguage(ctx.comSettings.language);
  for (const auto& d : diffs)
    std::printf("%s\n", vrx::ToUtf8(vrx::output::DifferenceLine(d), codePage).c_str());
  if (std::fflush(stdout) != 0) {
    std::cerr << "vrxctl: cannot write the differences: " << std::strerror(errno) << "\n";
    return kNotCompared;
  }
  return diffs.empty() ? 0 : 1;
}

bool DiffStations(const Options& o, std::array<bool, 33>& flags, std::string& error) {
  flags.fill(o.stations.empty());
  flags[0] = false;
  if (o.stations.empty()) return true;
  std::array<int, 33> wanted{};
  if (!ParseStations(o.stations, wanted, error)) return false;
  for (int s = 1; s <= 32; ++s)
    flags[static_cast<std::size_t>(s)] = wanted[static_cast<std::size_t>(s)] != 0;
  return true;
}

// diff OLD.dat NEW.dat: two files, no line.
int DiffFiles(LoaderContext& ctx, const Options& o) {
  std::array<bool, 33> only{};
  std::string error;
  if (!DiffStations(o, only, error)) return Usage(error);
  auto& newSet = PrepareStore(ctx);
  const auto oldSet = OtherStore(ctx);
  if (!LoadSet(*oldSet, o.words[1]) || !LoadSet(newSet, o.words[2])) return kNotCompared;
  return PrintDifferences(ctx,
                          vrx::output::DiffParameterSets(*oldSet, newSet, *ctx.catalogue, &only));
}

// diff FILE.dat: the modules (old) against the file (new).
int DiffModules(LoaderContext& ctx, const Options& o) {
  std::array<bool, 33> only{};
  std::string error;
  if (!DiffStations(o, only, error)) return Usage(error);
  auto& modules = PrepareStore(ctx);  // starts as the file; the upload puts the modules' values in
  const auto fileSet = OtherStore(ctx);
  if (!LoadSet(*fileSet, o.words[1]) || !LoadSet(modules, o.words[1])) return kNotCompared;
  std::array<bool, 33> compare{};
  int wanted = 0;
  bool complete = true;
  for (int s = 1; s <= 32; ++s) {
    if (!only[static_cast<std::size_t>(s)]) continue;
    if (modules.stationExists[s] == 0) {
      // Asked for by name but not in the file: said, not passed over.
      if (!o.stations.empty()) {
        std::cerr << "vrxctl: station " << s << " is not defined in " << o.words[1]
                  << "; it is not compared\n";
        complete = false;
      }
      continue;
    }
    compare[static_cast<std::size_t>(s)] = true;
    ctx.link.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
    ++wanted;
  }
  if (wanted == 0) {
    std::cerr << "vrxctl: no station to compare: the file defines none of them\n";
    return kNotCompared;
  }
  vrx::transfer::TransferEngine engine(ctx);
  const int result = UploadSelected(ctx, engine);
  complete = complete && result == 0 && ctx.link.transferError.lastError.load() == 0;
  if (!complete && result != 0 && result != 1)
    std::cerr << "vrxctl: reading the modules failed: result " << result << ": "
              << vrx::link::LinkResultText(result) << "\n";
  for (int s = 1; s <= 32; ++s) {
    auto& flag = compare[static_cast<std::size_t>(s)];
    if (!flag) continue;
    if (ctx.link.transferSelection[static_cast<std::size_t>(s - 1)] == 0) {
      std::cerr << "vrxctl: station " << s << " was not read; it is not compared\n";
      flag = false;
      complete = false;
      continue;
    }
    // The firmware the module has decides which registers count, on both sides.
    const auto& from = modules.Record(s);
    auto& to = fileSet->Record(s);
    std::copy(std::begin(from.versionCode), std::end(from.versionCode), std::begin(to.versionCode));
    to.versionValid = from.versionValid;
  }
  const int rc = PrintDifferences(
      ctx, vrx::output::DiffParameterSets(modules, *fileSet, *ctx.catalogue, &compare));
  return complete ? rc : kNotCompared;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  int p = ParseOptions(argc, argv, o, error);
  if (p == 1) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (p < 0) return Usage(error);
  if (o.words.empty()) return Usage("no command given");
  static const std::set<std::string> kCommands = {"read",   "write",    "list",
                                                  "upload", "download", "diff"};
  if (!kCommands.count(o.words[0])) return Usage("unknown command " + o.words[0]);

  auto ctx = std::make_unique<LoaderContext>();
  vrx::cli::ConsoleUserPort port(o.policy);
  ctx->port = &port;
  auto rt = vrx::platform::EnsureRuntimeDir();
  if (rt.error) {
    std::cerr << "vrxctl: " << rt.message << "\n";
    return 1;
  }
  ctx->paths.runtimeDir = rt.path;
  ctx->paths.binDir = vrx::platform::ExecutableDir();
  ctx->paths.shareDir = vrx::shell::InstalledShareDir(ctx->paths.binDir);
  std::error_code ec;
  ctx->paths.workDir =
      vrx::shell::ChooseWorkingFolder(o.workdir, std::filesystem::current_path(ec).string());
  auto wf = vrx::shell::PrepareWorkingFolder(ctx->paths.workDir, ctx->paths.shareDir);
  if (wf.error) {
    std::cerr << "vrxctl: " << wf.message << "\n";
    return 1;
  }
  ctx->settingsStore = std::make_unique<vrx::platform::SettingsStore>(vrx::shell::kOrganisation,
                                                                      vrx::shell::kAppName);
  vrx::shell::LoadSettings(*ctx);
  if (o.language) {
    ctx->comSettings.language = *o.language;
    ctx->languageFolder = vrx::catalogue::LanguageFolderName(*o.language);
  }
  // The tool reads the table of its folder itself and publishes nothing for
  // the program's copies.
  vrx::catalogue::TextTable::Source texts;
  texts.languageDir = ctx->LanguageDir();
  texts.workDir = ctx->paths.workDir;
  texts.publish = false;
  ctx->textTable.LoadTextTable(texts);
  port.SetCodePage(vrx::CodePageOfLanguage(ctx->comSettings.language));
  if (!ApplyLineOptions(o, *ctx, error)) return Usage(error);
  if (o.words[0] == "list") return List(*ctx, o);
  if (o.words[0] == "diff" && o.words.size() == 3) return DiffFiles(*ctx, o);
  if (o.words[0] == "diff" && o.words.size() != 2)
    return Usage("diff needs OLD.dat NEW.dat, or FILE.dat");
  ctx->onlineFlag = 1;  // every command talks to the modules
  if (int e = vrx::link::OpenComHandle(*ctx)) {
    std::cerr << "vrxctl: cannot open the line lock: " << std::strerror(e) << "\n";
    return 1;
  }

  const std::string& command = o.words[0];
  if (command == "read") return Read(*ctx, o.words);
  if (command == "write") return Write(*ctx, o.words);
  if (command == "upload") return Upload(*ctx, o);
  if (command == "download") return Download(*ctx, o);
  return DiffModules(*ctx, o);
}
