#pragma once
// A plant for the transfer tests: vrx-sim on a terminal of its own, running
// a line file, and a loader context (with its own folders, user, clock,
// tables and store) that talks to it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loader/app/loader_context.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/clock.h"
#include "platform/scripted_user_port.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::test {

// A module of a vrx-sim line file.
struct LineModule {
  int station = 0;
  std::string code;     // completed with blanks to 13 characters, as the module reports it
  std::string version;  // the four firmware version characters
  std::vector<std::pair<int, int>> overrides;  // register, value
};

std::vector<LineModule> LineModules(const std::string& lineFile);

// The line files vrx-sim ships: one module of each kind, and all 32 stations.
std::string DemoLine();
std::string FullLine();

// Sleeps of the link and the engine run on a manual clock; every port
// time-out stays real.
class Plant {
 public:
  // args: more vrx-sim arguments (the line file and --gateway are added).
  Plant(bool gateway, const std::string& lineFile, std::vector<std::string> args = {});
  Plant(const Plant&) = delete;
  Plant& operator=(const Plant&) = delete;

  // Defines the line's stations given (all when none) in the store with
  // their model codes and selects them.
  void Define(const std::vector<int>& only = {});
  void SelectAll();
  std::string CodeOf(int station) const;
  std::uint16_t Stored(int station, int reg);
  // Read over the link; a failed read is a test failure.
  std::uint16_t OnModule(int station, int reg);
  // Runs one transfer to its end; the engine's result.
  int Transfer(transfer::TransferMode mode);
  bool Selected(int station) const;
  bool Failed(int station, int reg) const;
  // The usage map of the station's kind for a register's space.
  bool Used(int station, int reg) const;
  // Everything but the backup question that opens an upload.
  std::vector<platform::ScriptedUserPort::MessageCall> Reported() const;

  const std::vector<LineModule> line;
  TempDir dir;
  std::string tty;  // what the sim printed first: the terminal's path
  // The sim is up on a terminal, the tables are loaded and the line is not empty.
  bool ready = false;
  platform::ScriptedUserPort user;
  platform::ManualClock clock;
  core::LoaderContext ctx;

 private:
  std::unique_ptr<ChildProcess> sim_;
};

}  // namespace vrx::test
