// vrxctl: the loader's core from the command line.
#include <unistd.h>

#include <QGuiApplication>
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
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/command_files.h"
#include "cli/console_user_port.h"
#include "cli/copy_command.h"
#include "cli/parameter_command.h"
#include "cli/trend_command.h"
#include "cli/vrxctl_options.h"
#include "common/codepage.h"
#include "common/station_list.h"
#include "common/version.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/language_list.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/table_check.h"
#include "loader/core/loader_context.h"
#include "loader/core/startup.h"
#include "loader/core/working_folder.h"
#include "loader/editing/station_tree.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "loader/monitor/module_status.h"
#include "loader/output/parameter_diff.h"
#include "loader/output/parameter_list.h"
#include "loader/output/print/list_painter.h"
#include "loader/setup/initial_values.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/parameter_file_reader.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/trend/trend_blocks.h"
#include "loader/trend/trend_sampler.h"
#include "platform/atomic_file.h"
#include "platform/runtime_dir.h"
#include "platform/system_info.h"

namespace {

using vrx::cli::Number;
using vrx::cli::Options;
using vrx::core::LoaderContext;

int Usage(const std::string& error) {
  return vrx::cli::UsageError(error);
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
  if (!o.port.empty()) {
    if (o.port.size() > 3 && o.port.compare(0, 3, "com") == 0) {
      auto n = Number(o.port.substr(3), 1, 255);
      if (!n) return error = "--port comN needs a number", false;
      s.comNo = static_cast<int>(*n);
    } else {
      ctx.link.portOverride = o.port;
    }
  }
  return true;
}

// Digits with an optional sign, or 0x and hexadecimal digits: a number,
// though maybe not one that fits.
bool LooksLikeNumber(const std::string& word) {
  static const std::regex kNumber("[-+]?[0-9]+|0[xX][0-9a-fA-F]+");
  return std::regex_match(word, kNumber);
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
  vrx::link::ComHandleGuard lock(ctx.link);
  for (long done = 0; done < *count;) {
    const long n = std::min<long>(16, *count - done);
    const int r = vrx::link::LinkRead(
        ctx.link, static_cast<int>(*station), static_cast<int>(2 * n),
        std::span<std::uint16_t>(values.data() + done, static_cast<std::size_t>(n)),
        static_cast<int>(*reg + done));
    if (r != 0) return Failed(r, "reading register " + std::to_string(*reg + done));
    done += n;
  }
  for (long i = 0; i < *count; ++i)
    std::printf("%ld %u\n", *reg + i, values[static_cast<std::size_t>(i)]);
  return 0;
}

// Reads the registers just written back: a module can end up holding
// another value than it echoed (a command it has already ended, a later
// write whose recalculation changed it). 0, or 1 after naming each.
int VerifyWritten(LoaderContext& ctx, int station, long reg,
                  const std::vector<std::uint16_t>& written) {
  std::vector<std::uint16_t> held(written.size());
  for (std::size_t done = 0; done < written.size();) {
    const std::size_t n = std::min<std::size_t>(16, written.size() - done);
    const long at = reg + static_cast<long>(done);
    const int r =
        vrx::link::LinkRead(ctx.link, station, static_cast<int>(2 * n),
                            std::span<std::uint16_t>(held.data() + done, n), static_cast<int>(at));
    if (r != 0) return Failed(r, "reading back register " + std::to_string(at));
    done += n;
  }
  int rc = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (held[i] == written[i]) continue;
    std::cerr << "vrxctl: register " << reg + static_cast<long>(i) << " of station " << station
              << " holds " << held[i] << " after " << written[i]
              << " was written: the module did not keep the value\n";
    rc = 1;
  }
  return rc;
}

int Write(LoaderContext& ctx, const std::vector<std::string>& w, bool verify) {
  if (w.size() < 4) return Usage("write needs STATION REGISTER VALUE...");
  auto station = Number(w[1], 1, 32);
  auto reg = Number(w[2], 40001, 49999);
  if (!station) return Usage("STATION must be 1..32");
  if (!reg) return Usage("REGISTER must be a holding register 40001..49999");
  std::vector<std::uint16_t> values;
  for (std::size_t i = 3; i < w.size(); ++i) {
    auto v = Number(w[i], -32768, 65535);
    if (!v && LooksLikeNumber(w[i]))
      return Usage("VALUE " + w[i] + " is not a 16-bit number: out of range -32768..65535");
    if (!v) return Usage("VALUE " + w[i] + " is not a 16-bit number");
    values.push_back(static_cast<std::uint16_t>(*v));
  }
  if (*reg + static_cast<long>(values.size()) - 1 > 49999)
    return Usage("the values run past register 49999");
  vrx::link::ComHandleGuard lock(ctx.link);
  for (std::size_t done = 0; done < values.size();) {
    const std::size_t n = std::min<std::size_t>(16, values.size() - done);
    const int r =
        vrx::link::LinkWrite(ctx.link, static_cast<int>(*station), static_cast<int>(2 * n),
                             std::span<const std::uint16_t>(values.data() + done, n),
                             static_cast<int>(*reg + static_cast<long>(done)));
    if (r != 0)
      return Failed(r, "writing register " + std::to_string(*reg + static_cast<long>(done)));
    done += n;
  }
  return verify ? VerifyWritten(ctx, static_cast<int>(*station), *reg, values) : 0;
}

// The catalogue and the store of a command, loaded for the classification.
vrx::catalogue::StationStore& PrepareStore(LoaderContext& ctx) {
  return ctx.store;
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
  return std::make_unique<vrx::catalogue::StationStore>(ctx.catalogue);
}

// The upload of the selected stations into the context's store, as the
// loader runs it but without the backup question: vrxctl keeps no set of
// its own that an upload could overwrite.
int UploadSelected(LoaderContext& ctx, vrx::transfer::TransferEngine& engine) {
  vrx::link::ComHandleGuard lock(ctx.link);
  const int opened = vrx::link::OpenLinkPort(ctx.link);
  if (opened != 0) return opened;
  const int result = engine.TransferAll(vrx::transfer::TransferMode::Upload);
  vrx::link::ClosePort(ctx.link);
  return result;
}

// The printed form of the list as a PDF. Painting needs Qt's fonts but no
// display: the offscreen platform, whatever DISPLAY says.
int ListPdf(LoaderContext& ctx, const Options& o, int kind,
            const vrx::output::ParameterListResult& list) {
  static char name[] = "vrxctl";
  static char platformOption[] = "-platform";
  static char offscreen[] = "offscreen";
  static char* argv[] = {name, platformOption, offscreen, nullptr};
  static int argc = 3;
  // Qt's notes about the session (no runtime folder and the like) are no
  // business of a command that writes a file; failures are said below.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::cerr << "vrxctl: " << text.toStdString() << "\n";
  });
  QGuiApplication app(argc, argv);
  const std::string codePage = vrx::CodePageOfLanguage(ctx.comSettings.language);
  // The kind's name as the tree shows it heads each page.
  std::string title;
  if (kind <= 5) title = vrx::editing::BranchCaptionOf(ctx.catalogue, kind);
  const auto printable = vrx::output::print::DecodeList(list.table, codePage, title);
  std::string error;
  if (vrx::output::print::WriteListPdf(o.pdf, printable, error) != 0) {
    std::cerr << "vrxctl: " << error << "\n";
    return 1;
  }
  return 0;
}

// Loads a parameter file into a store of its own and prints the parameter
// list of the kind. Nothing here touches the line.
int List(LoaderContext& ctx, const Options& o) {
  if (o.words.size() != 2) return Usage("list needs FILE");
  const vrx::catalogue::Classification classification = ctx.classification();
  if (classification == vrx::catalogue::Classification::ControllerSystem && !o.kind)
    return Usage("list needs --kind 1..5");
  const int kind = vrx::output::ParameterListKind(classification, o.kind.value_or(0));
  if (kind == 0) return Usage("list needs --kind 1..5");
  if (!o.pdf.empty() && o.spreadsheet)
    return Usage(
        "--pdf prints the values as the sheet shows them; --spreadsheet does not go with it");
  auto& catalogue = ctx.catalogue;
  auto& store = ctx.store;
  const auto load = vrx::transfer::LoadParameterFile(store, o.words[1]);
  if (load.result < 0) {
    std::cerr << "vrxctl: " << load.message << "\n";
    return 1;
  }
  // The comment is typed in UTF-8; the list is in the language's code page.
  const std::string comment =
      vrx::FromUtf8(o.comment, vrx::CodePageOfLanguage(ctx.comSettings.language));
  const auto list = vrx::output::BuildParameterList(store, catalogue, kind, comment, o.spreadsheet);
  if (!list.outlineFound) {
    std::string path;
    catalogue.ListFilePath(kind, path);
    std::cerr << "vrxctl: the outline list " << path
              << " cannot be read; only the header is listed\n";
  }
  if (!o.pdf.empty()) return ListPdf(ctx, o, kind, list);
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
        ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] == 0)
      left += (left.empty() ? "" : ",") + std::to_string(s);
  const int error = ctx.link.words.transferError.lastError.load();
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

// Names on stderr the registers the modules refused in the engine's last
// transfer (done: "read" or "written"); true when there were any.
bool TellRefused(const vrx::transfer::TransferEngine& engine, const char* done) {
  const auto runs = engine.RefusedRuns();
  for (const auto& r : runs) {
    std::cerr << "vrxctl: station " << r.station << " refused register"
              << (r.count > 1 ? "s " : " ") << r.firstRegister;
    if (r.count > 1) std::cerr << "-" << r.firstRegister + r.count - 1;
    std::cerr << " (result " << r.result << ": " << vrx::link::LinkResultText(r.result) << "); not "
              << done << "\n";
  }
  return !runs.empty();
}

int Upload(LoaderContext& ctx, const Options& o) {
  if (o.words.size() != 1) return Usage("upload takes no file argument; name the file with --out");
  if (o.out.empty()) return Usage("upload needs --out FILE.dat");
  if (o.stations.empty()) return Usage("upload needs --stations LIST");
  std::array<int, 33> wanted{};
  std::string error;
  if (!ParseStations(o.stations, wanted, error)) return Usage(error);
  // Found out before the line is used, not after the whole upload.
  if (const int e = vrx::platform::CheckReplaceable(o.out)) {
    if (e == EISDIR) return Usage("--out " + o.out + " is a folder; name the parameter file");
    if (const std::string link = vrx::platform::RefusedLinkText(o.out); !link.empty()) {
      std::cerr << "vrxctl: cannot write " << o.out << ": " << link << "\n";
      return 1;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status file = fs::status(o.out, ec);  // of the file a symlink names
    const fs::perms anyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const bool readOnly =
        fs::is_regular_file(file) &&
        ((file.permissions() & anyWrite) == fs::perms::none || access(o.out.c_str(), W_OK) != 0);
    if (e == EINVAL) {
      std::cerr << "vrxctl: " << o.out << " is not a plain file; it is not replaced\n";
    } else if (readOnly) {
      std::cerr << "vrxctl: " << o.out << " is read-only; it is not replaced\n";
    } else {
      const fs::path outFolder = fs::absolute(o.out, ec).parent_path();
      std::cerr << "vrxctl: cannot write into " << outFolder.string() << ": " << std::strerror(e)
                << "\n";
    }
    return 1;
  }
  auto& store = PrepareStore(ctx);
  vrx::transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  int answered = 0;
  {
    vrx::link::ComHandleGuard lock(ctx.link);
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
      ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
      ++answered;
    }
  }
  if (answered == 0) {
    std::cerr << "vrxctl: no listed station answered; nothing was saved\n";
    return 1;
  }
  // The file is written only when the whole upload succeeded: a set with
  // stations missing must not replace a complete one.
  if (answered != std::count(wanted.begin(), wanted.end(), 1)) {
    std::cerr << "vrxctl: not every listed station answered; nothing was saved\n";
    return 1;
  }
  std::array<int, 33> answering{};
  for (int s = 1; s <= 32; ++s)
    answering[static_cast<std::size_t>(s)] =
        ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)].load();
  const int rc = TransferResult(ctx, UploadSelected(ctx, engine), "upload", answering);
  // What a module does not keep is not in the file either; it is said.
  TellRefused(engine, "read");
  if (rc != 0) {
    std::cerr << "vrxctl: nothing was saved\n";
    return rc;
  }
  const auto saved = vrx::transfer::WriteParameterFile(store, o.out);
  if (saved.result < 0) {
    std::cerr << "vrxctl: " << saved.message << "\n";
    return 1;
  }
  return 0;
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
    ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
  }
  vrx::transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  engine.StartTransfer(vrx::transfer::TransferMode::Download);
  const int rc = TransferResult(ctx, engine.WaitTransfer(), "download", wanted);
  // A module that refused registers does not hold the set that was sent.
  const bool refused = TellRefused(engine, "written");
  return rc != 0 ? rc : refused ? 1 : 0;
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
                          vrx::output::DiffParameterSets(*oldSet, newSet, ctx.catalogue, &only));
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
    ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] = 1;
    ++wanted;
  }
  if (wanted == 0) {
    std::cerr << "vrxctl: no station to compare: the file defines none of them\n";
    return kNotCompared;
  }
  vrx::transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  const int result = UploadSelected(ctx, engine);
  TellRefused(engine, "read, nor compared");
  complete = complete && result == 0 && ctx.link.words.transferError.lastError.load() == 0;
  if (!complete && result != 0 && result != 1)
    std::cerr << "vrxctl: reading the modules failed: result " << result << ": "
              << vrx::link::LinkResultText(result) << "\n";
  for (int s = 1; s <= 32; ++s) {
    auto& flag = compare[static_cast<std::size_t>(s)];
    if (!flag) continue;
    if (ctx.link.words.transferSelection[static_cast<std::size_t>(s - 1)] == 0) {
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
      ctx, vrx::output::DiffParameterSets(modules, *fileSet, ctx.catalogue, &compare));
  return complete ? rc : kNotCompared;
}

// init: the initial value start-up written to a parameter file.
int Init(LoaderContext& ctx, const Options& o,
         const std::vector<vrx::catalogue::TableFault>& tableFaults) {
  if (o.words.size() != 1) return Usage("init takes no file argument; name the file with --out");
  if (o.out.empty()) return Usage("init needs --out FILE.dat");
  const bool com = vrx::catalogue::IsCommunication(ctx.classification());
  vrx::setup::StationCodes codes;
  if (com) {
    if (!o.stations.empty())
      return Usage(
          "init takes no --stations in the communication classifications: station 1 is the "
          "communication module");
  } else {
    if (o.stations.empty()) return Usage("init needs --stations STATION=MODEL_CODE,...");
    std::string error;
    if (!vrx::setup::ParseStationCodes(o.stations, codes, error))
      return Usage("--stations: " + error);
    if (const std::string why = vrx::setup::StationCodesProblem(codes); !why.empty()) {
      std::cerr << "vrxctl: " << why << "; nothing was written\n";
      return 1;
    }
  }
  // A file without the defaults would look like an initial set and is not
  // one: tables that cannot be read, or lack rows, were named above.
  for (const auto& fault : tableFaults) {
    if (fault.table != vrx::catalogue::TableFault::Table::Definitions) continue;
    std::cerr << "vrxctl: the factory defaults come from these tables; nothing was written\n";
    return 1;
  }
  vrx::setup::FillInitialValues(ctx.store, ctx.catalogue, ctx.comSettings.language,
                                com ? nullptr : &codes);
  const auto saved = vrx::transfer::WriteParameterFile(ctx.store, o.out);
  if (saved.result < 0) {
    std::cerr << "vrxctl: " << saved.message << "\n";
    return 1;
  }
  return 0;
}

// status: the module status screen's poll, one line per bar.
int Status(LoaderContext& ctx, const Options& o) {
  if (o.words.size() != 1)
    return Usage("status takes no arguments; name the stations with --stations");
  std::array<int, 33> wanted{};
  std::string error;
  if (!ParseStations(o.stations.empty() ? "1-32" : o.stations, wanted, error)) return Usage(error);
  std::array<bool, 33> stations{};
  for (int s = 1; s <= 32; ++s)
    stations[static_cast<std::size_t>(s)] = wanted[static_cast<std::size_t>(s)] != 0;
  const vrx::monitor::ModuleStatus status =
      vrx::monitor::PollModules(ctx.link, ctx.store, ctx.catalogue, stations);
  if (status.result != 0) return 1;  // the port's reason is on stderr already
  bool all = true;
  for (int slot : status.Bars()) {
    const vrx::monitor::ModuleSlot& m = status.modules[static_cast<std::size_t>(slot)];
    if (!m.answered) {
      all = false;
      std::printf("%d\t-\tno answer\n", m.address);
      continue;
    }
    std::string values;
    for (std::uint16_t v : m.status) values += (values.empty() ? "" : " ") + std::to_string(v);
    std::printf("%d\t%s\t%s\n", m.address, vrx::monitor::ModelCodeText(m).c_str(), values.c_str());
  }
  if (std::fflush(stdout) != 0) {
    std::cerr << "vrxctl: cannot write the status: " << std::strerror(errno) << "\n";
    return 1;
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = vrx::cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::fputs(vrx::cli::UsageText(), stdout);
    return 0;
  }
  if (parsed.version) {
    std::printf("vrxctl %s\n", vrx::kVersion);
    return 0;
  }
  if (!parsed.error.empty()) return Usage(parsed.error);
  const Options& o = parsed.options;
  std::string error;

  auto ctx = std::make_unique<LoaderContext>();
  vrx::cli::ConsoleUserPort port(o.policy);
  ctx->SetUserPort(&port);
  vrx::core::StartupRequest request;
  request.workdir = o.workdir;
  std::error_code ec;
  request.currentDir = std::filesystem::current_path(ec).string();
  request.language = o.language;
  if (o.classification)
    request.classification = vrx::catalogue::ClassificationOf(*o.classification);
  // The tool reads the table of its folder itself and publishes nothing for
  // the program's copies.
  request.publishTexts = false;
  const vrx::core::StartupResult started = vrx::core::StartUp(*ctx, request);
  if (started.error) {
    std::cerr << "vrxctl: " << started.message << "\n";
    return 1;
  }
  for (const std::string& warning : started.warnings) std::cerr << "vrxctl: " << warning << "\n";
  if (!ApplyLineOptions(o, *ctx, error)) return Usage(error);
  // Every command but the raw register access reads the tables; what is
  // wrong with them is told once per table before it shows in a result.
  std::vector<vrx::catalogue::TableFault> tableFaults;
  if (o.words[0] != "read" && o.words[0] != "write")
    tableFaults = vrx::catalogue::CheckTables(ctx->catalogue, ctx->textTable);
  for (const auto& fault : tableFaults) std::cerr << "vrxctl: " << fault.Text() << "\n";
  // No command writes over a file it reads.
  const std::string trendLog =
      ctx->DataDir() + "/" +
      vrx::trend::TrendLogName(vrx::trend::CopyNumber(""), o.trend.value_or(1));
  if (const std::string clash =
          vrx::cli::OverwrittenInput(o.words[0], vrx::cli::FilesOf(o, trendLog));
      !clash.empty())
    return Usage(clash);
  if (o.words[0] == "list") return List(*ctx, o);
  if (o.words[0] == "init") return Init(*ctx, o, tableFaults);
  if (o.words[0] == "copy-channel") return vrx::cli::RunCopyChannel(*ctx, o);
  if (o.words[0] == "copy-station") return vrx::cli::RunCopyStation(*ctx, o);
  if (o.words[0] == "move-station") return vrx::cli::RunMoveStation(*ctx, o);
  // set and get decide themselves whether they use the line.
  if (o.words[0] == "set") return vrx::cli::RunSet(*ctx, o);
  if (o.words[0] == "get") return vrx::cli::RunGet(*ctx, o);
  if (o.words[0] == "trend") return vrx::cli::RunTrend(*ctx, o);
  if (o.words[0] == "diff" && o.words.size() == 3) return DiffFiles(*ctx, o);
  if (o.words[0] == "diff" && o.words.size() != 2)
    return Usage("diff needs OLD.dat NEW.dat, or FILE.dat");
  ctx->link.onlineFlag = 1;  // every command talks to the modules
  if (int e = vrx::link::OpenComHandle(ctx->link)) {
    std::cerr << "vrxctl: cannot open the line lock: " << std::strerror(e) << "\n";
    return 1;
  }

  const std::string& command = o.words[0];
  if (command == "read") return Read(*ctx, o.words);
  if (command == "write") return Write(*ctx, o.words, o.verify);
  if (command == "upload") return Upload(*ctx, o);
  if (command == "download") return Download(*ctx, o);
  if (command == "status") return Status(*ctx, o);
  return DiffModules(*ctx, o);
}
