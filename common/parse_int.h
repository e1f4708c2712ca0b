#pragma once
// Integers read from text. Two forms: a whole text that must be the number
// (command lines, line files, settings), and the atoi/strtol reading that the
// definition tables and typed-in cell values rely on (blanks, sign, digits,
// stop at anything else).
#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace vrx {

// The whole text is the number: an optional '-' (signed types only) and
// digits of the base, nothing before or after: no blanks, no '+', no "0x".
// nullopt when empty, malformed or outside T.
template <std::integral T>
std::optional<T> ParseInt(std::string_view text, int base = 10) {
  if (text.empty()) return std::nullopt;
  T v{};
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, v, base);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return v;
}

// ParseInt in base 10 of a number that must lie within [min, max].
template <std::integral T>
std::optional<T> ParseIntIn(std::string_view text, T min, T max) {
  const auto v = ParseInt<T>(text);
  if (!v || *v < min || *v > max) return std::nullopt;
  return v;
}

// "0x" or "0X" and hexadecimal digits (no sign), else ParseInt in base 10.
template <std::integral T>
std::optional<T> ParseIntOrHex(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (text[2] == '-') return std::nullopt;
    return ParseInt<T>(text.substr(2), 16);
  }
  return ParseInt<T>(text, 10);
}

namespace detail {

struct LeadingDigits {
  bool found = false;     // at least one digit
  bool negative = false;  // a '-' before the digits
  bool overflow = false;  // more than an unsigned long long holds
  unsigned long long magnitude = 0;
};

LeadingDigits ReadLeadingDigits(std::string_view text, int base);

}  // namespace detail

// The number at the start of the text as atoi and strtol/strtoul read it:
// blanks (space, \t \n \v \f \r), an optional '+' or '-', then digits of the
// base (16: after an optional "0x" or "0X"); the first other character ends
// it. nullopt when there is no digit. A number beyond T stops at T's limit;
// for an unsigned T a '-' negates modulo 2^N, as strtoul does.
template <std::integral T>
std::optional<T> ReadLeadingInt(std::string_view text, int base = 10) {
  const detail::LeadingDigits d = detail::ReadLeadingDigits(text, base);
  if (!d.found) return std::nullopt;
  constexpr T kMax = std::numeric_limits<T>::max();
  constexpr auto kMaxMagnitude = static_cast<unsigned long long>(kMax);
  if constexpr (std::is_signed_v<T>) {
    if (!d.negative)
      return d.overflow || d.magnitude > kMaxMagnitude ? kMax : static_cast<T>(d.magnitude);
    // The lowest value's magnitude is one more than the highest's.
    if (d.overflow || d.magnitude > kMaxMagnitude) return std::numeric_limits<T>::min();
    return static_cast<T>(-static_cast<T>(d.magnitude));
  } else {
    if (d.overflow || d.magnitude > kMaxMagnitude) return kMax;
    const auto v = static_cast<T>(d.magnitude);
    return d.negative ? static_cast<T>(T{0} - v) : v;
  }
}

// ReadLeadingInt, 0 when there is no digit: atoi.
template <std::integral T>
T LeadingIntOrZero(std::string_view text, int base = 10) {
  return ReadLeadingInt<T>(text, base).value_or(T{0});
}

}  // namespace vrx
