#include "common/parse_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace vrx {
namespace {

constexpr long long kIntMax = std::numeric_limits<int>::max();
constexpr long long kIntMin = std::numeric_limits<int>::min();

struct Case {
  std::string text;
  int base;
  std::optional<long long> expected;
};

template <class T>
std::optional<long long> Widened(std::optional<T> v) {
  return v ? std::optional<long long>(*v) : std::nullopt;
}

// Command lines, line files and settings: the text is the number or it is refused.
TEST(ParseInt, TheWholeTextOrNothing) {
  const Case cases[] = {
      {"42", 10, 42},
      {"-42", 10, -42},
      {"-0", 10, 0},
      {"007", 10, 7},
      {"", 10, std::nullopt},
      {" 42", 10, std::nullopt},  // blanks are not skipped
      {"42 ", 10, std::nullopt},
      {"+42", 10, std::nullopt},  // from_chars takes no '+'
      {"4x", 10, std::nullopt},   // trailing garbage
      {"-", 10, std::nullopt},
      {"2147483647", 10, kIntMax},
      {"2147483648", 10, std::nullopt},  // past int: refused, not cut
      {"-2147483648", 10, kIntMin},
      {"-2147483649", 10, std::nullopt},
      {"99999999999999999999999", 10, std::nullopt},
      {"ff", 16, 255},
      {"7FFFFFFF", 16, kIntMax},
      {"0xff", 16, std::nullopt},  // the prefix is ParseIntOrHex's
  };
  for (const Case& c : cases)
    EXPECT_EQ(Widened(ParseInt<int>(c.text, c.base)), c.expected)
        << '"' << c.text << "\" base " << c.base;
  // An unsigned type takes no sign at all.
  EXPECT_EQ(ParseInt<unsigned>("-1"), std::nullopt);
  EXPECT_EQ(ParseInt<std::uint64_t>("18446744073709551615"),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(ParseInt<std::uint64_t>("18446744073709551616"), std::nullopt);
}

TEST(ParseInt, DecimalOrHexWithPrefix) {
  const Case cases[] = {
      {"0x1A", 0, 26},
      {"0X1a", 0, 26},
      {"0x10000", 0, 65536},
      {"12", 0, 12},
      {"-5", 0, -5},
      {"0", 0, 0},
      {"0x", 0, std::nullopt},
      {"0x-5", 0, std::nullopt},  // no sign after the prefix
      {"0x+5", 0, std::nullopt},
      {"0xg", 0, std::nullopt},
      {"-0x10", 0, std::nullopt},
      {"0x1A ", 0, std::nullopt},
      {"x1A", 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Widened(ParseIntOrHex<long>(c.text)), c.expected) << '"' << c.text << '"';
}

// The table fields: atoi's reading, whose saturation stays inside int.
TEST(ParseInt, LeadingIntReadsAsAtoiDoes) {
  const Case cases[] = {
      {"42", 10, 42},
      {"  42xyz", 10, 42},  // leading blanks; the first other character ends it
      {"\t\n\v\f\r-7,", 10, -7},
      {"+8", 10, 8},
      {"12 34", 10, 12},
      {"1.9", 10, 1},
      {"", 10, std::nullopt},
      {"   ", 10, std::nullopt},
      {"abc", 10, std::nullopt},
      {"-", 10, std::nullopt},
      {"+-5", 10, std::nullopt},  // one sign only
      {"- 5", 10, std::nullopt},  // no blank after the sign
      {"0x1A", 10, 0},            // base 10 knows no prefix
      {"2147483647", 10, kIntMax},
      {"2147483648", 10, kIntMax},  // overflow stops at int's limit
      {"99999999999", 10, kIntMax},
      {"-2147483648", 10, kIntMin},
      {"-99999999999", 10, kIntMin},
      {"99999999999999999999999", 10, kIntMax},  // beyond 64 bits as well
      {"-99999999999999999999999", 10, kIntMin},
      {"1A", 16, 26},
      {" -0x1a!", 16, -26},
      {"0xg", 16, 0},  // "0x" without a hex digit is the number 0
      {"g", 16, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Widened(ReadLeadingInt<int>(c.text, c.base)), c.expected)
        << '"' << c.text << "\" base " << c.base;
  EXPECT_EQ(LeadingIntOrZero<int>("abc"), 0);
  EXPECT_EQ(LeadingIntOrZero<int>(" 17 "), 17);
}

// Hexadecimal table fields are unsigned 32-bit words read as strtoul reads them.
TEST(ParseInt, LeadingUnsignedHexAsStrtoul) {
  const Case cases[] = {
      {"00FF", 16, 0xFF},
      {"0x1A", 16, 0x1A},
      {"ffff,1", 16, 0xFFFF},
      {"FFFFFFFF", 16, 0xFFFFFFFF},
      {"FFFFFFFFF", 16, 0xFFFFFFFF},  // overflow stops at the largest word
      {"-1", 16, 0xFFFFFFFF},         // a '-' negates modulo 2^32
      {"-0x10", 16, 0xFFFFFFF0},
      {"zz", 16, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Widened(ReadLeadingInt<std::uint32_t>(c.text, c.base)), c.expected)
        << '"' << c.text << '"';
  // The cell values read into 64 bits keep their sign and their size.
  EXPECT_EQ(ReadLeadingInt<std::int64_t>("-9223372036854775808"),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(ReadLeadingInt<std::int64_t>("99999999999999999999"),
            std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace vrx

TEST(ParseIntIn, BoundsAreInclusiveAndTheWholeTextCounts) {
  EXPECT_EQ(vrx::ParseIntIn(std::string_view("1"), 1, 32), 1);
  EXPECT_EQ(vrx::ParseIntIn(std::string_view("32"), 1, 32), 32);
  EXPECT_EQ(vrx::ParseIntIn(std::string_view("0"), 1, 32), std::nullopt);
  EXPECT_EQ(vrx::ParseIntIn(std::string_view("33"), 1, 32), std::nullopt);
  EXPECT_EQ(vrx::ParseIntIn(std::string_view("3x"), 1, 32), std::nullopt);
  EXPECT_EQ(vrx::ParseIntIn(std::string_view(" 3"), 1, 32), std::nullopt);
}
