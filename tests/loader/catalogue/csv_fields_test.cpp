#include "loader/catalogue/csv_fields.h"

#include <gtest/gtest.h>

namespace vrx::catalogue {
namespace {

using namespace std::string_literals;

TEST(ReadField, StopsAtCommaOrLineEnd) {
  struct Case {
    std::string text;
    std::size_t pos;
    std::size_t max;
    int result;
    std::string out;
    std::size_t next;
  };
  const Case cases[] = {
      {"ab,cd\r\n", 0, 10, 1, "ab", 3},
      {"ab,cd\r\n", 3, 10, 1, "cd", kNoNext},
      {",x", 0, 10, 0, "", 1},              // empty field before a comma
      {"abcdef,", 0, 3, 1, "abc", 7},       // cut to max, next still after the comma
      {"a\rb,c", 0, 10, 1, "a\rb", 4},      // a lone CR is part of the field
      {"tail", 0, 10, 1, "tail", kNoNext},  // end of text without a line end
      {std::string("ab\0,cd", 6), 0, 10, 1, "ab", kNoNext},  // the text ends at its NUL
      {"ab", 5, 10, 0, "", kNoNext},                         // past the end
  };
  for (const Case& c : cases) {
    std::string out = "junk";
    std::size_t next = 0;
    std::string_view text(c.text.data(), c.text.size());
    EXPECT_EQ(ReadField(text, c.pos, c.max, out, next), c.result) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
}

TEST(ReadFieldEol, MovesToTheNextLineAtTheLineEnd) {
  const std::string t = "a,b\r\nc,d";
  std::string out;
  std::size_t next = 0;
  int eol = -1;
  EXPECT_EQ(ReadFieldEol(t, 0, 10, out, next, eol), 1);
  EXPECT_EQ(out, "a");
  EXPECT_EQ(eol, 0);
  EXPECT_EQ(ReadFieldEol(t, next, 10, out, next, eol), 1);
  EXPECT_EQ(out, "b");
  EXPECT_EQ(eol, 1);
  EXPECT_EQ(t.substr(next, 1), "c");
  EXPECT_EQ(ReadFieldEol(t, 7, 10, out, next, eol), 1);  // "d" with no line end
  EXPECT_EQ(eol, 1);
  EXPECT_EQ(next, t.size());
}

// A walk reads its fields from the text cut once at its NUL; every field
// ends where the reader that looks for the NUL itself ends it.
TEST(ReadFieldEol, TheTextEndsAtItsFirstNul) {
  struct Case {
    std::string text;
    std::size_t pos;
    std::string out;
    std::size_t next;
    int eol;
  };
  const Case cases[] = {
      {"ab\0,cd"s, 0, "ab", 2, 1},          // cut inside a field
      {"ab,\0cd\r\n"s, 3, "", 3, 1},        // right after a comma
      {"ab,cd\r\n\0x,y"s, 7, "", 7, 1},     // NUL starts a line
      {"ab\0,cd,ef"s, 4, "", 2, 1},         // past the NUL
      {"a\r\0\n"s, 0, "a\r", 2, 1},         // no CR LF across the NUL
      {"x,y\r\nz\0"s, 5, "z", 6, 1},        // NUL at the very end
      {"no,nul\r\nhere"s, 3, "nul", 8, 1},  // the whole text
  };
  for (const Case& c : cases) {
    std::string out = "junk";
    std::size_t next = 99;
    int eol = -1;
    EXPECT_EQ(ReadFieldEol(c.text, c.pos, 10, out, next, eol), c.out.empty() ? 0 : 1);
    EXPECT_EQ(out, c.out) << c.pos;
    EXPECT_EQ(next, c.next) << c.pos;
    EXPECT_EQ(eol, c.eol) << c.pos;
    std::size_t viewNext = 99;
    int viewEol = -1;
    EXPECT_EQ(FieldAt(TableText(c.text), c.pos, 10, viewNext, viewEol), c.out) << c.pos;
    EXPECT_EQ(viewNext, c.next) << c.pos;
    EXPECT_EQ(viewEol, c.eol) << c.pos;
  }
}

TEST(FindValueAfterKey, ValueEndsAtCommaOrLineEnd) {
  std::string out;
  EXPECT_EQ(FindValueAfterKey("x=1,KEY=42,z\r\n", "KEY=", out, "d"), 1);
  EXPECT_EQ(out, "42");
  // A value at the end of a line never runs into the next line.
  EXPECT_EQ(FindValueAfterKey("KEY=7\r\nA=1,B=2\r\n", "KEY=", out, "d"), 1);
  EXPECT_EQ(out, "7");
  EXPECT_EQ(FindValueAfterKey("KEY=,x", "KEY=", out, "d"), 0);
  EXPECT_EQ(out, "d");
  EXPECT_EQ(FindValueAfterKey("nothing", "KEY=", out, "fb"), 0);
  EXPECT_EQ(out, "fb");
}

TEST(ReadLine, CopiesWithLineEndOrSaysThereIsNone) {
  const std::string t = "one\r\ntwo\r\nthree";
  std::string out;
  EXPECT_EQ(ReadLine(t, 0, t.size(), out), 5);
  EXPECT_EQ(out, "one\r\n");
  EXPECT_EQ(ReadLine(t, 5, t.size(), out), 10);
  EXPECT_EQ(out, "two\r\n");
  EXPECT_EQ(ReadLine(t, 10, t.size(), out), -99);  // last line has no CR LF
  EXPECT_EQ(ReadLine(t, 5, 8, out), -99);          // the CR LF lies beyond "to"
}

TEST(FindFieldAfter, ReturnsTheFollowingFieldOfThatLine) {
  const std::string t = "1,SV,Set value,40001\r\n2,PV_H,Range high,40002\r\n";
  std::string out;
  EXPECT_EQ(FindFieldAfter(t, "PV_H", out), 0);
  EXPECT_EQ(out, "Range high");
  EXPECT_EQ(FindFieldAfter(t, "PV", out), -1);  // only whole fields match
  EXPECT_EQ(FindFieldAfter(t, "", out), -2);
  const std::string longName = ",K," + std::string(300, 'n') + "\r\n";
  EXPECT_EQ(FindFieldAfter(longName, "K", out), 0);
  EXPECT_EQ(out.size(), 128u);
}

}  // namespace
}  // namespace vrx::catalogue

namespace vrx::catalogue {
namespace {

TEST(ForEachOutlineLine, HeaderSkippedThreeFieldsPerLine) {
  const std::string t =
      "Caption,//note,//more,//extra\r\n"  // the whole header line is skipped
      "Group,,\r\n"
      ",Sub\r\n"                // ends early: the rest stays empty
      ",,ID1,extra,fields\r\n"  // fields after the third are ignored
      ",,ID2";                  // no line end at the end
  std::vector<std::string> seen;
  ForEachOutlineLine(t, 3, [&](const std::string& g, const std::string& s, const std::string& id) {
    seen.push_back(g + "|" + s + "|" + id);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"Gro||", "|Sub|", "||ID1", "||ID2"}));
  int calls = 0;
  ForEachOutlineLine(t, 16, [&](const std::string&, const std::string&, const std::string&) {
    return ++calls < 2;  // stops when asked
  });
  EXPECT_EQ(calls, 2);
}

TEST(ForEachOutlineLine, NothingAfterTheNul) {
  const std::string t = "Head\r\nG1,S1,ID1\r\n,,I\0D2,x\r\n,,ID3\r\n"s;
  std::vector<std::string> seen;
  ForEachOutlineLine(t, 16, [&](const std::string& g, const std::string& s, const std::string& id) {
    seen.push_back(g + "|" + s + "|" + id);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"G1|S1|ID1", "||I"}));
}

}  // namespace
}  // namespace vrx::catalogue
