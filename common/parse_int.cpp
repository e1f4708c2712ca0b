#include "common/parse_int.h"

namespace vrx::detail {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

LeadingDigits ReadLeadingDigits(std::string_view text, int base) {
  LeadingDigits d;
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  // "0x" belongs to the number only when a hex digit follows; "0xg" is 0.
  if (base == 16 && text.size() - i > 2 && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X') && IsHexDigit(text[i + 2]))
    i += 2;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  // An unsigned type: from_chars takes no second sign, as strtol takes none.
  const auto [stop, ec] = std::from_chars(first, last, d.magnitude, base);
  d.found = stop != first;
  d.overflow = ec == std::errc::result_out_of_range;
  if (d.overflow) d.magnitude = 0;
  return d;
}

}  // namespace vrx::detail
