#pragma once
// What a transfer will do with a station before it touches the line: which
// registers go in which requests and in which order, which are left out and
// why, and how long to wait before a request. Decided from the tables and
// the store alone, so it can be checked without a line.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"

namespace vrx::transfer {

// Modes of StartTransfer / TransferThread / TransferStation.
enum class TransferMode : int {
  Upload = 0,
  Download = 1,
  OnlineStart = 2,
  Reread = 10,  // TransferStation only: a read without the first marking
};

enum class RegisterSpace { Holding, Input };

inline constexpr int kMaxRun = 16;              // registers of one request
inline constexpr int kRangeSize = 10000;        // registers of one space
inline constexpr int kExclusionAlarmType = 46;  // alarm types above this have no setpoints to send
inline constexpr int kWriteWaitMs = 50;         // a module's pause before each block write
inline constexpr int kPreparedGroupUnits = 20;  // meter units of one prepared role

enum class StepKind {
  Move,      // one request: count registers read or written
  Lacked,    // the module does not have the register: failed, without traffic
  TooOld,    // the station's firmware lacks the register: failed, without traffic
  Excluded,  // a setpoint a download leaves out: neither sent nor failed
};

// One step of a station's transfer. Only a Move goes on the line; the others
// take one register each.
struct RunStep {
  StepKind kind = StepKind::Move;
  int firstRegister = 0;
  int count = 1;
  int waitMs = 0;  // before the request
  bool operator==(const RunStep&) const = default;
};

// The special registers of one role a download prepares, and the steps for
// them (one register each).
struct PreparedRole {
  int role = 0;  // a SpecialRegs row
  std::vector<RunStep> steps;
  bool operator==(const PreparedRole&) const = default;
};

// The alarm types of a station, [alarm - 1][channel].
using AlarmTypes = std::array<std::array<std::uint16_t, catalogue::kChannels>, 5>;

// The setpoint registers (both of each alarm) whose alarm type has none to
// send: the type is above kExclusionAlarmType.
std::vector<int> ExcludedSetpoints(const catalogue::SpecialRegs& special, const AlarmTypes& types);

class RunPlanner {
 public:
  // Reads only; both outlive the planner.
  RunPlanner(const catalogue::Catalogue& catalogue, const catalogue::StationStore& store)
      : catalogue_(catalogue), store_(store) {}

  // The steps of one station's space, from its first register up. The
  // registers its usage map names go in runs of at most kMaxRun that stop
  // at a register the module lacks, one the firmware lacks and, in a
  // download of a control-list station, an excluded setpoint. Lacked and
  // excluded registers are passed one by one; a register the firmware lacks
  // ends the run before it and is passed alone. A download waits
  // kWriteWaitMs before each write.
  std::vector<RunStep> StationSteps(TransferMode mode, int station, RegisterSpace space,
                                    std::span<const int> excluded) const;

  // The special registers a download writes to a control position (1..16)
  // before the blocks, role after role in a fixed order, channels 1..4 of
  // each: those the station's usage map names. Every role is listed, also
  // one with no register to write, since each fills the meter alike.
  std::vector<PreparedRole> PreparedRoles(int station) const;

  // The meter units of the station in a transfer: the registers its usage
  // maps name (holding, and input when reading), plus a download's
  // prepared roles on a control position.
  long StationUnits(TransferMode mode, int station) const;

  // A register the station's module does not have at all: the channels 3
  // and 4 of a two-loop module carry only the rows whose channel count
  // reaches them.
  bool ModuleLacks(int station, int reg) const;

 private:
  int KindOf(int station) const;

  const catalogue::Catalogue& catalogue_;
  const catalogue::StationStore& store_;
};

}  // namespace vrx::transfer
