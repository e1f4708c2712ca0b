#include "loader/transfer/run_planner.h"

#include <algorithm>
#include <iterator>

namespace vrx::transfer {

using catalogue::SpecialRegs;

namespace {

// The special registers a download sends first, one group of 4 channel
// registers per role, in this order: what the module checks the other
// values against goes before them.
constexpr int kPreparedRoles[] = {
    SpecialRegs::InputType,      SpecialRegs::Unit,           SpecialRegs::DecimalPoint,
    SpecialRegs::RangeHigh,      SpecialRegs::RangeLow,       SpecialRegs::ValueLimitHigh,
    SpecialRegs::ValueLimitLow,  SpecialRegs::AlarmType1,     SpecialRegs::AlarmType1 + 1,
    SpecialRegs::AlarmType1 + 2, SpecialRegs::AlarmType1 + 3, SpecialRegs::AlarmType1 + 4};

bool PreparesControlPosition(const catalogue::StationStore& store, int station) {
  return station <= 16 && !catalogue::IsCommunication(store.classification());
}

}  // namespace

std::vector<int> ExcludedSetpoints(const SpecialRegs& special, const AlarmTypes& types) {
  std::vector<int> excluded;
  for (int alarm = 1; alarm <= 5; ++alarm)
    for (int ch = 0; ch < catalogue::kChannels; ++ch)
      if (types[alarm - 1][ch] > kExclusionAlarmType) {
        excluded.push_back(special.AlarmValue(alarm, ch));
        excluded.push_back(special.AlarmValueH(alarm, ch));
      }
  return excluded;
}

int RunPlanner::KindOf(int station) const {
  return catalogue::KindIndexOf(store_.classification(), store_.Record(station).modelCode[3]);
}

bool RunPlanner::ModuleLacks(int station, int reg) const {
  return store_.ModuleKindOf(station) == catalogue::kKindB &&
         store_.classification() == catalogue::Classification::ControllerSystem &&
         catalogue_.usageMaps.TwoLoopLacks(reg);
}

std::vector<RunStep> RunPlanner::StationSteps(TransferMode mode, int station, RegisterSpace space,
                                              std::span<const int> excluded) const {
  std::vector<RunStep> steps;
  if (station < 1 || station > catalogue::kStations) return steps;
  const bool writing = mode == TransferMode::Download;
  const bool holding = space == RegisterSpace::Holding;
  const int base = holding ? catalogue::kFirstHoldingRegister : catalogue::kFirstInputRegister;
  const int kind = KindOf(station);
  const auto& maps = catalogue_.usageMaps;
  const auto& map = holding ? maps.holdingKind[kind] : maps.inputUsed[kind];
  // The setpoints are those of the control list's alarms.
  const bool checkExcluded = writing && kind == 0 && !excluded.empty();
  auto isExcluded = [&](int reg) {
    return checkExcluded && std::find(excluded.begin(), excluded.end(), reg) != excluded.end();
  };
  // Asked for in a run, a register the module or its firmware lacks would
  // make the module refuse the registers beside it too.
  auto joins = [&](int d) {
    return map[d] != 0 && !isExcluded(base + d) && !ModuleLacks(station, base + d);
  };

  for (int d = 0; d < kRangeSize;) {
    const int reg = base + d;
    if (map[d] == 0) {
      ++d;
    } else if (ModuleLacks(station, reg)) {
      steps.push_back({StepKind::Lacked, reg, 1, 0});
      ++d;
    } else if (isExcluded(reg)) {
      steps.push_back({StepKind::Excluded, reg, 1, 0});
      ++d;
    } else if (store_.FirmwareTooOld(station, reg)) {
      steps.push_back({StepKind::TooOld, reg, 1, 0});
      ++d;
    } else {
      int run = 1;
      while (run < kMaxRun && d + run < kRangeSize && joins(d + run) &&
             !store_.FirmwareTooOld(station, reg + run))
        ++run;
      steps.push_back({StepKind::Move, reg, run, writing ? kWriteWaitMs : 0});
      d += run;
    }
  }
  return steps;
}

std::vector<PreparedRole> RunPlanner::PreparedRoles(int station) const {
  std::vector<PreparedRole> roles;
  if (station < 1 || !PreparesControlPosition(store_, station)) return roles;
  const auto& special = catalogue_.specialRegs;
  // The roles are the control list's: an analog module at a control
  // position gets only those of its own list (it has no others).
  const auto& used = catalogue_.usageMaps.holdingKind[KindOf(station)];
  for (int role : kPreparedRoles) {
    PreparedRole& prepared = roles.emplace_back(PreparedRole{role, {}});
    for (int ch = 0; ch < catalogue::kChannels; ++ch) {
      const int reg = special.Reg(role, ch);
      if (reg == 0) continue;  // the tables name no register for this role
      if (reg < 40000 || reg > 49999 || used[reg - 40000] == 0) continue;
      const StepKind kind = store_.FirmwareTooOld(station, reg) ? StepKind::TooOld
                            : ModuleLacks(station, reg)         ? StepKind::Lacked
                                                                : StepKind::Move;
      prepared.steps.push_back({kind, reg, 1, 0});
    }
  }
  return roles;
}

long RunPlanner::StationUnits(TransferMode mode, int station) const {
  const auto& maps = catalogue_.usageMaps;
  const bool writing = mode == TransferMode::Download;
  const int kind = KindOf(station);
  long units = 0;
  for (int d = 0; d < kRangeSize; ++d)
    units += (maps.holdingKind[kind][d] != 0) + (!writing && maps.inputUsed[kind][d] != 0);
  if (writing && PreparesControlPosition(store_, station))
    units += static_cast<long>(std::size(kPreparedRoles)) * kPreparedGroupUnits;
  return units;
}

}  // namespace vrx::transfer
