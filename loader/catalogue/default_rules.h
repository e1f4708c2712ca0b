#pragma once
// The default-value rules of a definition row (columns 13..22).
#include <string_view>

#include "loader/catalogue/para_def.h"

namespace vrx::catalogue {

// Whether rule r of def applies to one register of the row on a station with
// this model code (characters counted from 1).
//   "" or a value alone   only as the first rule
//   "**/R"               register R
//   "pc"                 model code character p is c; c is the last
//                        character before any "/" and may be a digit
//   "pc/R"               and register R
//   "6c/h*t", "7c/h*t"   and the register's digits are h, any digit, t; a
//                        register whose second digit is 1 or 2 belongs to
//                        position 6, 3 or 4 to position 7
// A condition longer than 25 characters and a position 0 never apply.
bool RuleApplies(const ParaDef& def, int r, std::string_view modelCode, int reg);

// The first rule that applies, or -1.
int FindApplyingRule(const ParaDef& def, std::string_view modelCode, int reg);

}  // namespace vrx::catalogue
