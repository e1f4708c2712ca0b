// TEMPORARY: lets the branch link until the recalculation lands. Never merged to main.
#include "loader/editing/dependent_changes.h"
namespace vrx::editing {
int RegisterClass(const catalogue::SpecialRegs&, int, int) {
  return 0;
}
int MaxDecimals(int, int) {
  return 1;
}
bool Recalculate(ChannelRegisters&, const catalogue::SpecialRegs&,
                 const std::array<std::uint8_t, 10000>&, const std::array<std::uint8_t, 10000>&,
                 int, int, std::uint16_t) {
  return false;
}
StoreRegisters::StoreRegisters(catalogue::StationStore&, int) {}
std::uint16_t StoreRegisters::Read(int) {
  return 0;
}
void StoreRegisters::StoreWithMark(int, std::uint16_t) {}
void StoreRegisters::StoreMarked(int, std::uint16_t) {}
}  // namespace vrx::editing
