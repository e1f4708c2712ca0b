#pragma once
// What a control module recalculates by itself when a parameter that defines
// how others are expressed changes: the input range, the decimal point, the
// unit, the input type, the bounds of the limited value and the alarm types.
// Offline the loader does the same on its store, so that a later download
// sends values that agree with each other; the simulator does it on its
// modules' images.
#include <array>
#include <cstdint>

#include "loader/catalogue/definition_tables.h"

namespace vrx::catalogue {
class StationStore;
}

namespace vrx::editing {

// A range of raw values: its low end and its width.
struct ScaleRange {
  std::int16_t low;
  std::uint16_t span;
};

// v moved from one range to the other with rounding, by the module's integer
// arithmetic: an empty source range or a result too far away counts as the
// largest distance, and the result stays within -32767..32767.
std::int16_t Rescale(std::int16_t v, ScaleRange from, ScaleRange to);
// Rescale, then limited to to.low .. to.low + to.span.
std::int16_t RescaleClamped(std::int16_t v, ScaleRange from, ScaleRange to);

// Register classes: what a changed register is to its channel.
namespace dependent_class {
inline constexpr int None = 0;
inline constexpr int ValueLimitLow = 1;
inline constexpr int ValueLimitHigh = 2;
inline constexpr int RangeLow = 3;
inline constexpr int RangeHigh = 4;
inline constexpr int DecimalPoint = 5;
inline constexpr int Unit = 6;
inline constexpr int AlarmType1 = 7;  // 7..11: alarm types 1..5
inline constexpr int InputType = 12;
}  // namespace dependent_class

// The class of reg on channel 0..3, the first role that matches in the
// order input type, value limit low, value limit high, range high, range low,
// decimal point, unit, alarm types 1..5. A role the tables name no register
// for (register 0) never matches; nor does any channel outside 0..3.
int RegisterClass(const catalogue::SpecialRegs& special, int reg, int channel);

// Input types 0..20 are sensors with a fixed range; from 21 on the engineer
// sets the range.
inline constexpr int kFirstScaledInputType = 21;

// The highest decimal point setting of an input type 0..25 in a unit. Unit
// 0 is the first column, every other unit the second (as for the sensor
// ranges). An input type outside 0..25 gives 0: no decimals is the setting
// every input has, and a decimal point limited by it always indexes the
// sensor ranges.
int MaxDecimals(int inputType, int unit);

// The fixed range of a sensor input (type 0..20) in a unit (0, else the
// second column) with decimal point 0 or 1. False, with low and high
// untouched, for any other input type or decimal point.
bool SensorRange(int inputType, int unit, int decimalPoint, std::int16_t& low, std::int16_t& high);

// The register image the recalculation works on: the loader's station store
// or a simulated module.
class ChannelRegisters {
 public:
  virtual ~ChannelRegisters() = default;
  // An unsupported register reads 0.
  virtual std::uint16_t Read(int reg) = 0;
  // Stores the value and sets the register's write mark; nothing for an
  // unsupported register.
  virtual void StoreWithMark(int reg, std::uint16_t v) = 0;
  // Stores the value and sets the write mark only when it differs from the
  // stored one; nothing for an unsupported register.
  virtual void StoreMarked(int reg, std::uint16_t v) = 0;
};

// Recalculates channel 0..3 after the register of class cls changed from
// oldValue (the new value is already stored): clamps the limited value,
// rescales what is expressed in the input range, forces a sensor's fixed
// range, or converts an alarm's setpoints to the way its new type expresses
// them. holdingKind and holdingChannel are the usage maps of the main list
// (register R at R - 40000). True when there was anything to look at
// (cls 1..12 on a channel 0..3).
bool Recalculate(ChannelRegisters& regs, const catalogue::SpecialRegs& special,
                 const std::array<std::uint8_t, 10000>& holdingKind,
                 const std::array<std::uint8_t, 10000>& holdingChannel, int channel, int cls,
                 std::uint16_t oldValue);

// One station of the loader's store. A register is unsupported when the
// store says so (firmware too old, or marked after a failed read): it reads
// 0 and is neither stored nor marked.
class StoreRegisters final : public ChannelRegisters {
 public:
  StoreRegisters(catalogue::StationStore& store, int station) : store_(store), station_(station) {}
  std::uint16_t Read(int reg) override;
  void StoreWithMark(int reg, std::uint16_t v) override;
  void StoreMarked(int reg, std::uint16_t v) override;

 private:
  bool Supported(int reg);

  catalogue::StationStore& store_;
  int station_;
};

}  // namespace vrx::editing
