#include "loader/catalogue/text_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_env.h"

namespace vrx::catalogue {
namespace {

std::string Lines(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Rows 1..198 as a real table has them, so that later rows are searched
// from where a real table's general texts end.
std::string GeneralRows() {
  std::string rows;
  for (int n = 1; n <= 198; ++n) rows += std::to_string(n) + ",t" + std::to_string(n) + "\r\n";
  return rows;
}

TextTable Parsed(const std::string& bytes, std::string_view addCont = {}) {
  TextTable t;
  t.Parse(bytes, addCont);
  return t;
}

TEST(TextTable, EmptyTextCountsAsAbsentAndTheSearchMovesOn) {
  TextTable t = Parsed(Lines({"#header", "1,File", "2,", "3,View"}));
  EXPECT_EQ(t.GetText(1), "File");
  EXPECT_EQ(t.GetText(2), "");
  EXPECT_EQ(t.GetText(3), "View");
}

TEST(TextTable, TextKeepsItsCommasAndRowsZeroAnd199StayEmpty) {
  TextTable t = Parsed(Lines({"0,zero", "1,a, b,c", "199,never"}));
  EXPECT_EQ(t.GetText(1), "a, b,c");
  EXPECT_EQ(t.GetText(0), "");
  EXPECT_EQ(t.GetText(199), "");
  EXPECT_EQ(t.GetText(200), "");
  EXPECT_EQ(t.GetText(-1), "");
}

TEST(TextTable, SearchOnlyMovesForward) {
  // Row 5 stands before row 4: the search for 4 passes row 5's line, so 5
  // is not found any more, and 6 is searched after row 4's line.
  TextTable t = Parsed(Lines({"3,three", "5,five", "4,four", "6,six"}));
  EXPECT_EQ(t.GetText(3), "three");
  EXPECT_EQ(t.GetText(4), "four");
  EXPECT_EQ(t.GetText(5), "");
  EXPECT_EQ(t.GetText(6), "six");
}

TEST(TextTable, AbsentRowDoesNotMoveTheSearch) {
  // Row 2 is missing; row 3 is still found from row 1's end.
  TextTable t = Parsed(Lines({"1,one", "3,three"}));
  EXPECT_EQ(t.GetText(2), "");
  EXPECT_EQ(t.GetText(3), "three");
}

TEST(TextTable, KeyMayMatchInsideALaterLine) {
  // "2," is found inside "12,": the plain substring rule of the format.
  TextTable t = Parsed(Lines({"1,one", "12,twelve"}));
  EXPECT_EQ(t.GetText(2), "twelve");
  EXPECT_EQ(t.GetText(12), "");
}

TEST(TextTable, LfLineEndsFindNothing) {
  TextTable t = Parsed("1,one\n2,two\n3,three\n");
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(t.GetText(n), "") << n;
  EXPECT_TRUE(t.Loaded());
  EXPECT_EQ(t.TextCount(), 0);
}

TEST(TextTable, FixedRowsAreCutAndTrendItemsNamedFromTheControlTable) {
  std::string rows = GeneralRows();
  rows += "200," + std::string(200, 'x') + "\r\n";
  rows += "230,Item0\r\n231,SV\r\n232,MV\r\n233,\r\n234,NOPE\r\n";
  rows += "240,DP\r\n242,UNIT\r\n";
  const std::string addCont = "1,SV,Set value,40002\r\n2,MV,Output,30003\r\n";
  TextTable t = Parsed(rows, addCont);
  EXPECT_EQ(t.GetText(198), "t198");
  EXPECT_EQ(t.GetFixedText(200), std::string(127, 'x'));
  EXPECT_EQ(t.GetFixedText(230), "Item0");  // 230 is never looked up
  EXPECT_EQ(t.GetFixedText(231), "Set value");
  EXPECT_EQ(t.GetFixedText(232), "Output");
  EXPECT_EQ(t.GetFixedText(233), "");
  EXPECT_EQ(t.GetFixedText(234), "NOPE");  // not in the table: the identifier stays
  EXPECT_EQ(t.GetFixedText(240), "DP");
  EXPECT_EQ(t.GetFixedText(241), "");
  EXPECT_EQ(t.GetFixedText(242), "UNIT");
  EXPECT_EQ(t.GetFixedText(235), "");  // no buffer

  // Without the control table the identifiers stay.
  TextTable bare = Parsed(rows);
  EXPECT_EQ(bare.GetFixedText(231), "SV");
}

TEST(TextTable, SharedSlotsTakeTheLaterRow) {
  TextTable t = Parsed(GeneralRows() + Lines({"250,first", "281,early", "282,kept", "284,late",
                                              "305,a", "306,b", "334,last", "335,none"}));
  EXPECT_EQ(t.GetText(198), "t198");
  EXPECT_EQ(t.GetFixedText(250), "first");
  EXPECT_EQ(t.GetFixedText(281), "late");
  EXPECT_EQ(t.GetFixedText(284), "late");
  // 285 is absent and later than 282: the shared slot ends up empty.
  EXPECT_EQ(t.GetFixedText(282), "");
  EXPECT_EQ(t.GetFixedText(305), "b");
  EXPECT_EQ(t.GetFixedText(334), "last");
  EXPECT_EQ(t.GetFixedText(257), "");  // no slot
  EXPECT_EQ(t.GetFixedText(335), "");
}

class TextTableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "file/language2");
    std::filesystem::create_directories(dir / "run");
    test::WriteFileBytes(dir / "file/language2/NameStringTBL.csv", Lines({"1,Original"}));
  }
  TextTable::Source Src(bool first) {
    return {dir / "file/language2", dir.Path(), dir / "run", first};
  }
  test::TempDir dir;
};

TEST_F(TextTableFiles, FirstCopyWritesTrendCopyAndLaterCopiesReadItsTable) {
  TextTable first;
  ASSERT_EQ(first.LoadTextTable(Src(true)), 0);
  EXPECT_EQ(first.GetText(1), "Original");
  EXPECT_EQ(test::ReadFileBytes(dir / "NameStringTBL_trd.csv"), Lines({"1,Original"}));

  // The file changes while the first copy runs; a second copy still shows
  // the first copy's texts.
  test::WriteFileBytes(dir / "file/language2/NameStringTBL.csv", Lines({"1,Changed"}));
  TextTable second;
  ASSERT_EQ(second.LoadTextTable(Src(false)), 0);
  EXPECT_EQ(second.GetText(1), "Original");
  // Parsing in one copy never changes what another reads.
  EXPECT_EQ(test::ReadFileBytes(dir / "run/NameStringTBL.csv"), Lines({"1,Original"}));
}

TEST_F(TextTableFiles, MissingTableLeavesEveryTextEmpty) {
  std::filesystem::remove(dir / "file/language2/NameStringTBL.csv");
  TextTable t;
  EXPECT_EQ(t.LoadTextTable(Src(true)), 1);
  EXPECT_FALSE(t.Loaded());
  EXPECT_EQ(t.GetText(1), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "NameStringTBL_trd.csv"));

  // A later copy with no published table has no texts either.
  TextTable later;
  EXPECT_EQ(later.LoadTextTable(Src(false)), 1);
}

TEST_F(TextTableFiles, UnreadableTableIsTreatedAsMissing) {
  // A folder where the file should be.
  std::filesystem::remove(dir / "file/language2/NameStringTBL.csv");
  std::filesystem::create_directories(dir / "file/language2/NameStringTBL.csv");
  TextTable t;
  EXPECT_EQ(t.LoadTextTable(Src(true)), 1);
  EXPECT_EQ(t.GetText(1), "");
}

}  // namespace
}  // namespace vrx::catalogue
