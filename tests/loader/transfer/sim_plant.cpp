/*
 * Runs transfer tests against a real vrx-sim child process. LineModules parses a line file into
 * modules. The Plant constructor starts the sim on that file and takes the terminal path the sim
 * prints first. It then builds a loader context around a temporary work folder, the scripted user
 * and the manual clock, loads the text and catalogue tables, and opens the link. Define marks
 * stations in the store and the selection before Transfer runs an engine to its end. Stored,
 * OnModule, Failed and Used then inspect the outcome.
 */
#include "tests/loader/transfer/sim_plant.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/regular_file.h"

namespace vrx::test {

using catalogue::kFirstHoldingRegister;
using catalogue::kFirstInputRegister;

// STATION,MODEL_CODE,VERSION[,REGISTER=VALUE...] a line, # to the end of a
// line a comment; a value is decimal, negative or 0x hexadecimal.
std::vector<LineModule> LineModules(const std::string& lineFile) {
  std::vector<LineModule> out;
  std::ifstream in(lineFile);
  for (std::string line; std::getline(in, line);) {
    // Cuts the line at the first '#'; when there is none, find gives npos and the whole line is
    // kept.
    line = line.substr(0, line.find('#'));
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
    // Blank and comment-only lines have fewer than three fields and are skipped.
    if (fields.size() < 3) continue;
    LineModule m{std::stoi(fields[0]), fields[1], fields[2], {}};
    // resize pads a short code with blanks to kModelCells and cuts a longer one to that length.
    m.code.resize(transfer::kModelCells, ' ');
    for (std::size_t i = 3; i < fields.size(); ++i) {
      const auto eq = fields[i].find('=');
      const std::string value = fields[i].substr(eq + 1);
      // Any value containing "0x" is parsed in base 16, which stoi accepts with the prefix;
      // "40010=0x1F" gives the pair (40010, 31).
      const bool hex = value.find("0x") != std::string::npos;
      m.overrides.emplace_back(std::stoi(fields[i].substr(0, eq)),
                               std::stoi(value, nullptr, hex ? 16 : 10));
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::string DemoLine() {
  return ShareDir() + "/sim/demo-line.txt";
}
std::string FullLine() {
  return ShareDir() + "/sim/full-line.txt";
}

Plant::Plant(bool gateway, const std::string& lineFile, std::vector<std::string> args)
    : line(LineModules(lineFile)) {
  if (gateway) args.push_back("--gateway");
  args.push_back(lineFile);
  sim_ = std::make_unique<ChildProcess>(ProductBinary("vrx-sim"), args);
  // The sim's first output line is taken as the path of its terminal; it becomes the link's port
  // override below.
  tty = sim_->ReadLine();
  ::mkdir((dir / "run").c_str(), 0700);
  ::mkdir((dir / "DATA").c_str(), 0755);
  ctx.paths.workDir = dir.Path();
  ctx.paths.runtimeDir = dir / "run";
  ctx.port = &user;
  ctx.clock = &clock;
  ctx.link.portOverride = tty;
  ctx.link.onlineFlag = 1;
  ctx.comSettings.commandMode = gateway ? 1 : 0;
  const std::string lang = ShareDir() + "/file/language2";
  std::string table, add;
  // Only the name table decides readiness; the result of reading the add list is ignored, so that
  // file may be absent.
  ready = platform::ReadRegularFile(lang + "/NameStringTBL.csv", table) == 0;
  platform::ReadRegularFile(lang + "/AddContList.csv", add);
  ctx.textTable.Parse(table, add);
  ctx.catalogue.SetLanguageDir(lang);
  ready = ready && ctx.catalogue.LoadForClassification(catalogue::Classification::ControllerSystem,
                                                       ctx.textTable) == catalogue::kTableOk;
  // rfind with position 0 is a prefix test; && short-circuits, so the port is opened only when the
  // tables loaded and the line and path look right.
  ready =
      ready && !line.empty() && tty.rfind("/dev/", 0) == 0 && link::OpenComHandle(ctx.link) == 0;
}

void Plant::Define(const std::vector<int>& only) {
  for (const auto& m : line) {
    // An empty list means every module of the line.
    if (!only.empty() && std::find(only.begin(), only.end(), m.station) == only.end()) continue;
    ctx.store.stationExists[m.station] = 1;
    ctx.store.Record(m.station).SetModelCode(m.code);
    // The selection array is zero-based: station 1 is index 0.
    ctx.link.words.transferSelection[m.station - 1] = 1;
  }
}

void Plant::SelectAll() {
  for (auto& s : ctx.link.words.transferSelection) s = 1;
}

std::string Plant::CodeOf(int station) const {
  for (const auto& m : line)
    if (m.station == station) return m.code;
  return {};
}

std::uint16_t Plant::Stored(int station, int reg) {
  std::uint16_t v = 0;
  // Starts at 0, which the caller gets unless ReadValue writes it.
  ctx.store.ReadValue(station, reg, v);
  return v;
}

std::uint16_t Plant::OnModule(int station, int reg) {
  std::uint16_t v = 0;
  // EXPECT_EQ records a failure but lets the test go on with whatever v holds.
  EXPECT_EQ(link::ReadOneRegister(ctx.link, station, reg, v), link::kLinkOk)
      << station << "/" << reg;
  return v;
}

int Plant::Transfer(transfer::TransferMode mode) {
  // Each call builds a fresh engine over the context's link, store, catalogue and meter;
  // WaitTransfer returns the result once the transfer thread ends.
  transfer::TransferEngine engine(ctx.link, ctx.store, ctx.catalogue, ctx.meter);
  engine.StartTransfer(mode);
  return engine.WaitTransfer();
}

bool Plant::Selected(int station) const {
  return ctx.link.words.transferSelection[station - 1].load() != 0;
}

bool Plant::Failed(int station, int reg) const {
  return ctx.store.IsUnsupported(station, reg);
}

bool Plant::Used(int station, int reg) const {
  // The kind comes from the fourth character of the stored model code; for ControllerSystem, 'A'
  // gives 0 and 'E' gives 1.
  const int kind = catalogue::KindIndexOf(catalogue::Classification::ControllerSystem,
                                          ctx.store.Record(station).modelCode[3]);
  const auto& maps = ctx.catalogue.usageMaps;
  // Holding and input registers index separate maps, each offset from the first register of its
  // space.
  return reg >= kFirstHoldingRegister ? maps.holdingKind[kind][reg - kFirstHoldingRegister] != 0
                                      : maps.inputUsed[kind][reg - kFirstInputRegister] != 0;
}

std::vector<platform::ScriptedUserPort::MessageCall> Plant::Reported() const {
  std::vector<platform::ScriptedUserPort::MessageCall> out;
  for (auto& m : user.Messages())
    if (m.text != ctx.GetText(118)) out.push_back(m);
  return out;
}

}  // namespace vrx::test
