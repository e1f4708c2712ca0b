/*
 * Tests the parser for the line description text and the file loader around it. Each line of the
 * text is STATION,MODEL_CODE,VERSION, followed by optional REGISTER=VALUE overrides. Good text is
 * checked field by field, and each malformed line must be refused with an error naming the line
 * and the bad field. The loader's errors must also name the file; the loader must refuse a file
 * that is not regular or is too large, and must let no control character through to the terminal.
 */
#include "sim/line_description.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "tests/support/test_env.h"

namespace vrx::sim {
namespace {

TEST(LineDescription, ReadsStationsCommentsAndOverrides) {
  // Covers a full-line comment, a blank line, a CRLF ending, a trailing comment, spaces around
  // fields, an empty last field and a short model code.
  const std::string text =
      "# a line\n"
      "\n"
      "1,VRXASKK00GC,0200,41001=1250,31001=-25,41020=0x0009   # trailing comment\r\n"
      "  17 , VRXEMPT00G , 0100 ,\n"
      "   # indented comment\n"
      "2,VRXB,0100\n";
  LineDescription d;
  std::string error;
  ASSERT_TRUE(ParseLineDescription(text, d, error)) << error;
  ASSERT_EQ(d.stations.size(), 3u);

  const StationSpec& a = d.stations[0];
  // lineNo counts every text line from 1, comments and blank lines included.
  EXPECT_EQ(a.lineNo, 3);
  EXPECT_EQ(a.station, 1);
  // Model codes are padded with spaces to 13 characters.
  EXPECT_EQ(a.modelCode, "VRXASKK00GC  ");
  EXPECT_EQ(a.version, "0200");
  ASSERT_EQ(a.overrides.size(), 3u);
  EXPECT_EQ(a.overrides[0].reg, 41001);
  EXPECT_EQ(a.overrides[0].value, 1250);
  EXPECT_EQ(a.overrides[1].reg, 31001);
  EXPECT_EQ(a.overrides[1].value, 0xFFE7);  // -25 as a 16-bit word
  // 0x0009 is read as hexadecimal.
  EXPECT_EQ(a.overrides[2].value, 9);

  EXPECT_EQ(d.stations[1].station, 17);
  EXPECT_EQ(d.stations[1].modelCode, "VRXEMPT00G   ");
  EXPECT_TRUE(d.stations[1].overrides.empty());
  EXPECT_EQ(d.stations[2].modelCode.size(), 13u);
  // KindLetter returns the character after VRX, here 'B'.
  EXPECT_EQ(d.stations[2].KindLetter(), 'B');
}

// One input that must be refused, and a piece of the error message it must produce.
struct BadCase {
  const char* text;
  const char* message;  // the error must contain this
};

// Lets gtest print a failing case by its expected message instead of its raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.message;
}

class BadLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLine, IsRefusedWithTheLineNamed) {
  LineDescription d;
  std::string error;
  EXPECT_FALSE(ParseLineDescription(GetParam().text, d, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << "error was: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLine,
    ::testing::Values(
        BadCase{"1,VRXASKK00GC\n", "line 1: expected STATION,MODEL_CODE,VERSION"},
        BadCase{"# c\n0,VRXASKK00GC,0100\n", "line 2: station \"0\" is not a number 1..32"},
        BadCase{"33,VRXEMPT00G,0100\n", "line 1: station \"33\""},
        BadCase{"x1,VRXASKK00GC,0100\n", "line 1: station \"x1\""},
        BadCase{"1,VRXASKK00GC,0100\n\n1,VRXBSKN00GN,0100\n",
                "line 3: station 1 was already described on line 1"},
        BadCase{"1,VRX,0100\n", "line 1: model code \"VRX\" must be 4 to 13"},
        BadCase{"1,VRXASKK00GCXYZ,0100\n", "line 1: model code \"VRXASKK00GCXYZ\""},
        BadCase{"1,VRXA\xC3\xA9,0100\n", "line 1: model code"},
        BadCase{"5,VRXEMPT00G,0100\n", "line 1: an event module (kind E) sits at stations 17..32"},
        BadCase{"20,VRXASKK00GC,0100\n", "line 1: a module of kind A sits at stations 1..16"},
        BadCase{"1,VRXASKK00GC,100\n", "line 1: version \"100\" must be 4 characters"},
        BadCase{"1,VRXASKK00GC,01 0\n", "line 1: version \"01 0\""},
        BadCase{"1,VRXASKK00GC,0100,41001\n", "line 1: expected REGISTER=VALUE, not \"41001\""},
        BadCase{"1,VRXASKK00GC,0100,40000=1\n", "line 1: register \"40000\" is not in"},
        BadCase{"1,VRXASKK00GC,0100,50001=1\n", "line 1: register \"50001\""},
        BadCase{"1,VRXASKK00GC,0100,41001=65536\n", "line 1: value \"65536\" of register 41001"},
        BadCase{"1,VRXASKK00GC,0100,41001=-32769\n", "line 1: value \"-32769\""},
        BadCase{"1,VRXASKK00GC,0100,41001=0x10000\n", "line 1: value \"0x10000\""},
        BadCase{"1,VRXASKK00GC,0100,41001=12abc\n", "line 1: value \"12abc\""},
        BadCase{"1,VRXASKK00GC,0100,41001=1,41001=2\n", "line 1: register 41001 is given twice"},
        BadCase{"# nothing but comments\n\n", "no station is described"}));

// A missing file and a parse error are both reported with the file name in front.
TEST(LineDescription, FileErrorsNameTheFile) {
  test::TempDir dir;
  LineDescription d;
  std::string error;
  EXPECT_FALSE(LoadLineDescription(dir / "missing.txt", d, error));
  EXPECT_NE(error.find("missing.txt: cannot be read"), std::string::npos) << error;

  test::WriteFileBytes(dir / "bad.txt", "1,VRXASKK00GC,0100\n2,VRXB\n");
  EXPECT_FALSE(LoadLineDescription(dir / "bad.txt", d, error));
  EXPECT_NE(error.find("bad.txt: line 2: expected"), std::string::npos) << error;
}

// A UTF-8 byte order mark is dropped only at the very start and does not shift line counting: the
// station on the second line keeps lineNo 2.
TEST(LineDescription, AByteOrderMarkAtTheStartIsSkipped) {
  LineDescription d;
  std::string error;
  ASSERT_TRUE(ParseLineDescription(
      "\xEF\xBB\xBF# saved by a Windows editor\r\n1,VRXASKK00GC,0200\r\n", d, error))
      << error;
  ASSERT_EQ(d.stations.size(), 1u);
  EXPECT_EQ(d.stations[0].lineNo, 2);
  // The mark is also skipped when the first line holds a station instead of a comment.
  ASSERT_TRUE(
      ParseLineDescription("\xEF\xBB\xBF"
                           "17,VRXEMPT00G,0100\n",
                           d, error))
      << error;
  EXPECT_EQ(d.stations[0].station, 17);
  // Only at the start: further on it is a character like any other.
  EXPECT_FALSE(
      ParseLineDescription("1,VRXASKK00GC,0200\n\xEF\xBB\xBF"
                           "2,VRXB,0100\n",
                           d, error));
  // Further into the text, the mark becomes part of the station field, which then fails the number
  // check.
  EXPECT_NE(error.find("line 2: station"), std::string::npos) << error;
}

// TerminalSafe keeps printable ASCII and well-formed UTF-8 and writes other bytes as \xHH; tab, CR
// and LF become \t, \r and \n. C1 controls are escaped even when validly encoded, and overlong
// forms and surrogates count as malformed.
TEST(LineDescription, TerminalSafeEscapesWhatATerminalWouldObey) {
  const std::pair<std::string, std::string> cases[] = {
      {"VRXA 0100", "VRXA 0100"},
      {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {"a\tb\rc\nd", "a\\tb\\rc\\nd"},
      {std::string("nul\0del\x7F", 8), "nul\\x00del\\x7F"},
      {"\xC2\x9B"
       "1m",
       "\\xC2\\x9B1m"},  // C1 CSI in UTF-8
      {"\x9B"
       "1m",
       "\\x9B1m"},                          // and as a lone byte
      {"\xFF\xC3", "\\xFF\\xC3"},           // no UTF-8, or cut short
      {"\xC0\xAF", "\\xC0\\xAF"},           // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80",
       "J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80"},
  };
  for (const auto& [in, safe] : cases) EXPECT_EQ(TerminalSafe(in), safe) << safe;
}

// Control bytes go into each field in turn and into the file name, and may reach the error only as
// escaped text.
TEST(LineDescription, ControlCharactersOfTheFileNeverReachTheTerminal) {
  test::TempDir dir;
  const char* const texts[] = {"1,VRXA\x1B[2J,0100\n", "\x1B]0;owned\x07,VRXASKK00GC,0100\n",
                               "1,VRXASKK00GC,01\x08\x08\n", "1,VRXASKK00GC,0100,41001=\x1B[31m\n",
                               "1,VRXASKK00GC,0100,4\x1B"
                               "1001=1\n"};
  for (const char* text : texts) {
    LineDescription d;
    std::string error;
    test::WriteFileBytes(dir / "line\x1B[1m.txt", text);
    ASSERT_FALSE(LoadLineDescription(dir / "line\x1B[1m.txt", d, error));
    EXPECT_NE(error.find("\\x1B"), std::string::npos) << TerminalSafe(error);
    // No raw byte below 0x20 and no DEL may remain in the error; bytes of 0x80 and above are not
    // checked here.
    for (char c : error)
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << TerminalSafe(error);
  }
}

// A file of up to kLineFileLimit bytes is read; one byte more is refused because of its size.
TEST(LineDescription, OnlyARegularFileOfModestSizeIsRead) {
  test::TempDir dir;
  LineDescription d;
  std::string error;
  // Just within the limit: comments fill it.
  std::string text = "1,VRXASKK00GC,0200\n";
  // Each comment line is 100 bytes: '# ', 97 dashes and a newline.
  const std::string comment = "# " + std::string(97, '-') + "\n";
  while (text.size() + comment.size() <= kLineFileLimit) text += comment;
  test::WriteFileBytes(dir / "big.txt", text);
  EXPECT_TRUE(LoadLineDescription(dir / "big.txt", d, error)) << error;
  // Pads with '#' to exactly one byte over the limit; the expected message gives the limit as 1
  // MiB.
  text += std::string(kLineFileLimit + 1 - text.size(), '#');
  test::WriteFileBytes(dir / "big.txt", text);
  EXPECT_FALSE(LoadLineDescription(dir / "big.txt", d, error));
  EXPECT_NE(error.find("big.txt: is larger than 1 MiB"), std::string::npos) << error;

  // A device, a pipe nobody writes and a folder are refused at once.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), dir / "pipe", dir.Path()}) {
    EXPECT_FALSE(LoadLineDescription(path, d, error));
    // The error must contain the exact path given, followed by the reason.
    EXPECT_NE(error.find(path + ": is not a regular file"), std::string::npos) << error;
  }
}

// The demo line in the share folder must parse and hold at least five stations.
TEST(LineDescription, DeliveredDemoLineParses) {
  LineDescription d;
  std::string error;
  ASSERT_TRUE(LoadLineDescription(test::ShareDir() + "/sim/demo-line.txt", d, error)) << error;
  EXPECT_GE(d.stations.size(), 5u);
}

}  // namespace
}  // namespace vrx::sim
