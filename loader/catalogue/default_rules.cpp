#include "loader/catalogue/default_rules.h"

#include <string>

#include "common/parse_int.h"

namespace vrx::catalogue {

namespace {

// An empty string is not all digits, so an empty register or pattern part never matches.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool RegisterIs(std::string_view text, int reg) {
  // Digits only and at most nine of them, so the number always fits an int before it is compared.
  if (!AllDigits(text) || text.size() > 9) return false;
  return ParseInt<int>(text) == reg;
}

// "head*tail" against the register's decimal digits.
bool DigitPatternMatches(std::string_view pattern, int position, int reg) {
  std::size_t star = pattern.find('*');
  std::string_view head = pattern.substr(0, star), tail = pattern.substr(star + 1);
  if ((!head.empty() && !AllDigits(head)) || (!tail.empty() && !AllDigits(tail))) return false;
  const std::string digits = std::to_string(reg);
  // The register must have exactly head + 1 + tail digits: "1*5" against 125 has "1" as head, any
  // middle digit and "5" as tail.
  if (digits.size() != head.size() + 1 + tail.size()) return false;
  if (digits.compare(0, head.size(), head) != 0) return false;
  if (digits.compare(head.size() + 1, tail.size(), tail) != 0) return false;
  // The second digit also ties the pattern to its position: with 125 the second digit is 2, so the
  // pattern only applies under position 6.
  if (digits.size() >= 2) {
    const char second = digits[1];
    if ((second == '1' || second == '2') && position != 6) return false;
    if ((second == '3' || second == '4') && position != 7) return false;
  }
  return true;
}

}  // namespace

bool RuleApplies(const ParaDef& def, int r, std::string_view modelCode, int reg) {
  if (r < 0 || r >= kRules) return false;
  // A condition marked overlong in the row never applies, whatever its stored text.
  if (def.ruleCondOverlong & (1u << r)) return false;
  std::string_view cond = def.ruleCond[r];
  // An empty condition is the unconditional rule, but only in slot 0.
  if (cond.empty()) return r == 0;
  if (cond.size() > 25) return false;
  if (cond.substr(0, 3) == "**/") return RegisterIs(cond.substr(3), reg);

  // The character is the last one before any "/", and everything before it
  // is the position: "90" is position 9 and the digit 0, "120" position 12
  // and 0, since model codes hold digits as well as letters.
  const std::size_t slash = cond.find('/');
  const std::string_view head = cond.substr(0, slash);
  // The head is two or three characters, a position of one or two digits plus the character: "120"
  // is position 12 and character '0'.
  if (head.size() < 2 || head.size() > 3) return false;
  const std::string_view digits = head.substr(0, head.size() - 1);
  if (!AllDigits(digits)) return false;
  const int position = ParseInt<int>(digits).value_or(0);
  if (position < 1 || position > 25) return false;
  const char c = head.back();
  // A position past the end of the model code never matches.
  if (static_cast<std::size_t>(position) > modelCode.size() || modelCode[position - 1] != c)
    return false;
  if (slash == std::string_view::npos) return true;
  std::string_view rest = cond.substr(slash + 1);
  // Only positions 6 and 7 use digit patterns; elsewhere a "*" makes the register test fail.
  if ((position == 6 || position == 7) && rest.find('*') != std::string_view::npos)
    return DigitPatternMatches(rest, position, reg);
  return RegisterIs(rest, reg);
}

int FindApplyingRule(const ParaDef& def, std::string_view modelCode, int reg) {
  // Tried in rule order, so an earlier rule that applies hides any later one.
  for (int r = 0; r < kRules; ++r)
    if (RuleApplies(def, r, modelCode, reg)) return r;
  return -1;
}

}  // namespace vrx::catalogue
