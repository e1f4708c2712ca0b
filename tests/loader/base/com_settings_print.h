/*
 * Lets gtest print a ComSettings field by field, with each port device path last as a quoted
 * string, so a failed comparison shows which setting differs.
 */
#pragma once
// ComSettings as a failed comparison shows it.
#include <ostream>

#include "loader/base/com_settings.h"

namespace vrx::core {

inline void PrintTo(const ComSettings& s, std::ostream* os) {
  *os << "{comNo " << s.comNo << ", baudIndex " << s.baudIndex << ", parityIndex " << s.parityIndex
      << ", dataBitsIndex " << s.dataBitsIndex << ", stopBitsIndex " << s.stopBitsIndex
      << ", commandMode " << s.commandMode << ", language " << s.language << ", debugMode "
      << s.debugMode << ", comDevice";
  for (const std::string& device : s.comDevice) *os << " \"" << device << "\"";
  *os << "}";
}

}  // namespace vrx::core
