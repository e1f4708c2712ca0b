#pragma once
// PLACEHOLDER until the dependent branch lands (declarations only).
#include <array>
#include <cstdint>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"

namespace vrx::editing {
int RegisterClass(const catalogue::SpecialRegs& special, int reg, int channel);
int MaxDecimals(int inputType, int unit);
class ChannelRegisters {
 public:
  virtual ~ChannelRegisters() = default;
  virtual std::uint16_t Read(int reg) = 0;
  virtual void StoreWithMark(int reg, std::uint16_t v) = 0;
  virtual void StoreMarked(int reg, std::uint16_t v) = 0;
};
bool Recalculate(ChannelRegisters& regs, const catalogue::SpecialRegs& special,
                 const std::array<std::uint8_t, 10000>& holdingKind,
                 const std::array<std::uint8_t, 10000>& holdingChannel, int channel, int cls,
                 std::uint16_t oldValue);
class StoreRegisters final : public ChannelRegisters {
 public:
  StoreRegisters(catalogue::StationStore& store, int station);
  std::uint16_t Read(int reg) override;
  void StoreWithMark(int reg, std::uint16_t v) override;
  void StoreMarked(int reg, std::uint16_t v) override;
};
}  // namespace vrx::editing
