/*
 * Tests how a Catalogue reads its CSV definition tables from a language folder. It covers the row
 * parser that fills a ParaDef from fixed columns, lookups by id and their result codes, the file
 * chosen for each sheet kind, excluded-value files and the default-rule conditions. It also covers
 * the startup loads that fill special registers, PILC names, usage maps and related rows from the
 * list and outline files. The Tables fixture gives each test a fresh Catalogue pointed at a
 * temporary folder, and Write stores exact bytes there so CR LF pairs and NUL bytes survive.
 * Startup adds a text table of numbered ids and a matching set of list, outline and event files.
 */
#include "loader/catalogue/definition_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "loader/catalogue/default_rules.h"
#include "loader/catalogue/text_table.h"
#include "tests/support/test_env.h"

namespace vrx::catalogue {
namespace {

using namespace std::string_literals;

// Appends CR LF after every line, the last one included; Crlf({"a", "b"}) gives "a\r\nb\r\n".
std::string Crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// A row of 36 columns from the columns given (1-based) and empty others.
std::string Row(std::initializer_list<std::pair<int, std::string>> cols) {
  // Column numbers must lie in 1..36; columns not named stay empty strings.
  std::string c[36];
  for (const auto& [n, v] : cols) c[n - 1] = v;
  std::string s = c[0];
  // Always joins with 35 commas, so a row keeps 36 fields even when trailing ones are empty;
  // Row({{2, "A"}}) gives ",A" followed by 34 commas.
  for (int i = 1; i < 36; ++i) s += "," + c[i];
  return s;
}

// Each test gets its own temporary folder, and the Catalogue's language folder points at it, so
// table file names resolve inside it.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    cat = std::make_unique<Catalogue>();
    cat->SetLanguageDir(dir.Path());
  }
  void Write(const std::string& name, const std::string& bytes) {
    test::WriteFileBytes(dir / name, bytes);
  }
  // Checks the lookup's result code against expected and returns a copy of whatever the lookup
  // left in the ParaDef, so failed lookups can still be inspected through errorMark.
  ParaDef Find(int kind, const std::string& id, int expected = kTableOk) {
    auto def = std::make_unique<ParaDef>();
    EXPECT_EQ(cat->FindDefinition(kind, id, *def), expected) << id;
    return *def;
  }
  test::TempDir dir;
  std::unique_ptr<Catalogue> cat;
};

// Fills each column the parser reads for a control row: group, id, name, four registers, type,
// limits, decimals, unit, a rule value, note, picture, channel limits, channel count and version.
TEST_F(Tables, RowWithFourChannelsTypeZeroAndUnit) {
  Write("AddContList.csv", Crlf({Row({{1, "3"},
                                      {2, "SV"},
                                      {3, "Set value"},
                                      {4, "41001"},
                                      {5, "42001"},
                                      {6, "43001"},
                                      {7, "44001"},
                                      {8, "0"},
                                      {9, "-199.9"},
                                      {10, "999.9"},
                                      {11, "1"},
                                      {12, "degC"},
                                      {13, "100.5"},
                                      {23, "Target of the loop"},
                                      {24, "sv.bmp"},
                                      {29, "-50"},
                                      {30, "500"},
                                      {35, "2"},
                                      {36, "0102"}})}));
  ParaDef d = Find(sheet_kind::Control, "SV");
  EXPECT_EQ(d.errorMark, 0);
  EXPECT_EQ(d.groupNo, 3);
  EXPECT_EQ(d.Name(), "Set value");
  EXPECT_EQ(d.reg[0], 41001);
  EXPECT_EQ(d.reg[3], 44001);
  // Every channel has its own register here; compare StationWideRowAndEarlyEnd, where channels 2
  // to 4 are 0 and singleRegister becomes 1.
  EXPECT_EQ(d.singleRegister, 0);
  EXPECT_DOUBLE_EQ(d.min, -199.9);
  EXPECT_DOUBLE_EQ(d.max, 999.9);
  EXPECT_EQ(d.decimals, 1);
  EXPECT_EQ(d.Text(0), "degC");
  EXPECT_DOUBLE_EQ(d.ruleValue[0], 100.5);
  EXPECT_STREQ(d.note, "Target of the loop");
  EXPECT_STREQ(d.picture, "sv.bmp");
  // Columns 29 and 30 land in channel[1], and columns 31 and 32 (next tests) in channel[2], so
  // channel[0] keeps 0.
  EXPECT_EQ(d.channel[0].low, 0);
  EXPECT_EQ(d.channel[1].low, -50);
  EXPECT_EQ(d.channel[1].high, 500);
  EXPECT_EQ(d.channelCount, 2);
  EXPECT_STREQ(d.version, "0102");
  // The row's version is also stored in the catalogue's versionTable under its registers; 43001,
  // the third channel's, maps to "0102".
  EXPECT_EQ(cat->versionTable.Of(43001), "0102");
}

TEST_F(Tables, StationWideRowAndEarlyEnd) {
  // The row stops after column 10: registers of channels 2 to 4 are 0, which makes it a
  // single-register row.
  Write("AddContList.csv", Crlf({"1,MODE,Mode,40010,0,0,0,3,0,9"}));
  ParaDef d = Find(sheet_kind::Control, "MODE");
  EXPECT_EQ(d.singleRegister, 1);
  EXPECT_EQ(d.dataType, 3);
  EXPECT_DOUBLE_EQ(d.max, 9);
  EXPECT_EQ(d.decimals, 0);  // absent columns stay zero
  EXPECT_STREQ(d.version, "");
}

// A type-2 row with min 0 and max 3 spans four texts: column 12 of the row itself, then the last
// non-empty field of each of the next three lines, whatever column that is.
TEST_F(Tables, SelectionRowConsumesItsContinuationLines) {
  Write("AddContList.csv",
        Crlf({Row({{1, "2"},
                   {2, "UNIT"},
                   {3, "Unit"},
                   {4, "41010"},
                   {8, "2"},
                   {9, "0"},
                   {10, "3"},
                   {12, "0:degC"}}),
              ",,,,,,,,,,,1:degF", ",,,,,,,,,,,2:K,", ",,,,3:%,,,", "1,NEXT,Next,41011,0,0,0,0"}));
  ParaDef d = Find(sheet_kind::Control, "UNIT");
  EXPECT_EQ(d.Text(0), "0:degC");
  EXPECT_EQ(d.Text(1), "1:degF");
  EXPECT_EQ(d.Text(2), "2:K");
  EXPECT_EQ(d.Text(3), "3:%");  // the last non-empty field
  EXPECT_EQ(d.Text(4), "");
  // NEXT is still found as its own row, so exactly three continuation lines were consumed.
  EXPECT_EQ(Find(sheet_kind::Control, "NEXT").reg[0], 41011);
}

// Type 4 reads limits, rule values, rule conditions and channel limits as hexadecimal into the Hex
// fields: "FFFF" gives 65535 and "00FF" gives 0xFF.
TEST_F(Tables, HexadecimalLimitsRulesAndChannelLimits) {
  Write("AddContList.csv", Crlf({Row({{2, "MASK"},
                                      {4, "41020"},
                                      {8, "4"},
                                      {9, "0000"},
                                      {10, "FFFF"},
                                      {13, "00FF"},
                                      {14, "3A:1F00"},
                                      {31, "0010"},
                                      {32, "00F0"}})}));
  ParaDef d = Find(sheet_kind::Control, "MASK");
  EXPECT_EQ(d.minHex, 0u);
  EXPECT_EQ(d.maxHex, 65535u);
  EXPECT_EQ(d.ruleValueHex[0], 0xFFu);
  // A rule column holds condition:value; column 14, the second rule, splits "3A:1F00" into
  // condition "3A" and hex value 0x1F00.
  EXPECT_STREQ(d.ruleCond[1], "3A");
  EXPECT_EQ(d.ruleValueHex[1], 0x1F00u);
  EXPECT_EQ(d.channel[2].low, 0x10);
  EXPECT_EQ(d.channel[2].high, 0xF0);
}

TEST_F(Tables, LookupResultCodes) {
  Write("AddContList.csv", Crlf({Row({{2, "AAA"}, {3, "First"}, {4, "41001"}, {23, "BBB"}}),
                                 Row({{2, "BBB"}, {3, "Second"}, {4, "41002"}}),
                                 Row({{2, "CCC"}, {3, "Third"}, {4, "41003"}, {23, "AAA"}})}));
  // First occurrence wins: AAA's own row comes before the note that repeats it.
  EXPECT_EQ(Find(sheet_kind::Control, "AAA").Name(), "First");
  // BBB first occurs as AAA's note: that line is not BBB's row.
  EXPECT_EQ(Find(sheet_kind::Control, "BBB", kTableBadRow).errorMark, 1);
  // An id absent from the table gives kTableNotFound and sets errorMark to 1.
  EXPECT_EQ(Find(sheet_kind::Control, "ZZZ", kTableNotFound).errorMark, 1);
  // An empty id is reported as not found rather than matched.
  Find(sheet_kind::Control, "", kTableNotFound);
  Find(sheet_kind::Event, "AAA", kTableCannotOpen);  // no AddEventList.csv
  // Kind numbers 9 and 13 have no definition file, so lookups report not found rather than cannot
  // open.
  Find(9, "AAA", kTableNotFound);
  Find(13, "AAA", kTableNotFound);
  std::string path;
  EXPECT_EQ(cat->ListFilePath(9, path), kTableNotFound);
  // Kind 4 maps to AddAnalogList.csv, the same file the favorites use for sub-kinds 2 and 4.
  EXPECT_EQ(cat->DefinitionFilePath(4, path), kTableOk);
  EXPECT_EQ(path, dir / "AddAnalogList.csv");
}

TEST_F(Tables, DefinitionFileOfTheFavorites) {
  const std::pair<std::pair<int, int>, std::string> cases[] = {
      {{0, 0}, "AddContList.csv"},   {{0, 1}, "AddEventList.csv"}, {{0, 2}, "AddAnalogList.csv"},
      {{0, 4}, "AddAnalogList.csv"}, {{1, 1}, "AddComList.csv"},   {{2, 0}, "AddProfComList.csv"},
      {{3, 3}, "AddEthComList.csv"},
  };
  for (const auto& [in, name] : cases) {
    // For Favorites the file depends on classification and favoriteSubKind together:
    // classification 0 follows the sub-kind (0 Cont, 1 Event, 2 and 4 Analog), while
    // classifications 1, 2 and 3 give the Com, ProfCom and EthCom lists in these cases.
    cat->classification = ClassificationOf(in.first);
    cat->favoriteSubKind = in.second;
    std::string path;
    cat->DefinitionFilePath(sheet_kind::Favorites, path);
    EXPECT_EQ(path, dir / name) << in.first << "/" << in.second;
  }
}

TEST_F(Tables, ExcludedValuesPerChannel) {
  std::string many;
  // Ten thousand values, so channel 1's count stops at kExcludedMax.
  for (int i = 0; i < 10000; ++i) many += std::to_string(i) + "\r\n";
  // The blank line and the non-numeric line are skipped, and the final 12 counts even without a
  // line end, giving 3, 7 and 12.
  Write("ex_a.csv", "3\r\n\r\n7\r\nnot a number\r\n12");  // no line end at the end
  Write("ex_many.csv", many);
  // Read as hexadecimal because HX has type 4: "00FF" gives 255.
  Write("ex_hex.csv", "00FF\r\n1A\r\n");
  Write("AddContList.csv", Crlf({Row({{2, "INP"},
                                      {4, "41030"},
                                      {5, "42030"},
                                      {8, "2"},
                                      {9, "0"},
                                      {10, "0"},
                                      {25, "ex_a.csv"},
                                      {26, "ex_many.csv"},
                                      {27, "missing.csv"},
                                      {28, "../ex_a.csv"}}),
                                 Row({{2, "HX"}, {4, "41031"}, {8, "4"}, {25, "ex_hex.csv"}})}));
  ParaDef d = Find(sheet_kind::Control, "INP");
  ASSERT_EQ(d.channel[0].excludedCount, 3);
  EXPECT_EQ(d.channel[0].excluded[0], 3);
  EXPECT_EQ(d.channel[0].excluded[1], 7);
  EXPECT_EQ(d.channel[0].excluded[2], 12);
  EXPECT_EQ(d.channel[1].excludedCount, kExcludedMax);
  // missing.csv does not exist, so channel 2 gets no excluded values.
  EXPECT_EQ(d.channel[2].excludedCount, 0);
  EXPECT_EQ(d.channel[3].excludedCount, 0);  // never outside the table folder
  ParaDef h = Find(sheet_kind::Control, "HX");
  ASSERT_EQ(h.channel[0].excludedCount, 2);
  EXPECT_EQ(h.channel[0].excluded[0], 0xFF);
}

TEST_F(Tables, HostileRowsAreCutNeverOverrun) {
  std::string longName(500, 'n');
  // The first row has a 10-character id, a register 99999999, a negative register and a
  // non-number, and it is a type-2 row whose span runs from 0 to 100000; the second row has a
  // 500-byte name.
  std::string bytes = Crlf({"7,TOOLONGID9,,99999999,-5,abc,,2,0,100000", "1,X," + longName});
  bytes += std::string("1,NUL\0,41000", 13);
  Write("AddContList.csv", bytes);
  ParaDef d = Find(sheet_kind::Control, "TOOLONGID9");
  // Ids are cut to 8 characters.
  EXPECT_STREQ(d.id, "TOOLONGI");
  EXPECT_EQ(d.reg[0], 0);  // not a register
  EXPECT_EQ(d.reg[1], 0);
  EXPECT_EQ(d.reg[2], 0);
  // A selection row with a huge span takes what lines there are, at most 255.
  EXPECT_EQ(d.Text(1), longName.substr(0, 64));
  ParaDef x = Find(sheet_kind::Control, "X");
  // Names are cut to 128 bytes.
  EXPECT_EQ(std::string(x.name).size(), 128u);
  Find(sheet_kind::Control, "NUL", kTableNotFound);  // the text ends at the NUL
}

TEST_F(Tables, RowsEndAtTheNul) {
  std::string bytes = Crlf({Row({{1, "1"}, {2, "A"}, {3, "First"}, {4, "41001"}})});
  // Row B's name is cut at the NUL; the text ends there, so B's register reads as 0 and row C is
  // never reached.
  bytes += "2,B,Sec\0ond,41002\r\n"s;
  bytes += Crlf({Row({{1, "3"}, {2, "C"}, {3, "Third"}, {4, "41003"}})});
  std::vector<std::string> rows;
  auto row = std::make_unique<ParaDef>();
  // ForEachDefinitionRow fills the given ParaDef for each row, calls back while the callback
  // returns true, and stops at the text's end.
  cat->ForEachDefinitionRow(bytes, *row, [&](ParaDef& r) {
    rows.push_back(std::string(r.Id()) + "|" + r.name + "|" + std::to_string(r.reg[0]));
    return true;
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"A|First|41001", "B|Sec|0"}));
  // A row that starts after the NUL is empty and ends where it starts.
  const std::size_t third = bytes.find("3,C");
  std::size_t next = 0;
  cat->ParseDefinitionRow(bytes, third, *row, &next);
  EXPECT_STREQ(row->id, "");
  EXPECT_EQ(next, third);
}

TEST(DefaultRules, EveryConditionForm) {
  auto d = std::make_unique<ParaDef>();
  d->Clear();
  struct Case {
    const char* cond;
    int rule;
    const char* model;
    int reg;
    bool applies;
  };
  // A condition gives a 1-based model-code position and the character required there, optionally
  // followed by / and a register; when that register has a "*" in its channel digit, the position
  // must also suit the channel, with positions 6 and 7 covering channels 1–2 and 3–4 in these
  // cases.
  const Case cases[] = {
      {"", 0, "VRXA", 41001, true},          // a value alone, first rule
      {"", 1, "VRXA", 41001, false},         // ... only as the first rule
      {"**/42001", 1, "VRXA", 42001, true},  // that register only
      {"**/42001", 1, "VRXA", 41001, false},
      {"3X", 1, "VRXA", 41001, true},  // model code character 3
      {"3X", 1, "VRYA", 41001, false},
      {"13B", 1, "VRXAS1KK0000B", 41001, true},
      {"12B", 1, "VRXAS1KK0000B", 41001, false},
      {"4A/41005", 1, "VRXA", 41005, true},
      {"4A/41005", 1, "VRXA", 42005, false},
      {"6K/4*005", 1,
       "VRXAS"
       "K",
       41005, true},  // channel 1 belongs to position 6
      {"6K/4*005", 1,
       "VRXAS"
       "K",
       42005, true},
      {"6K/4*005", 1,
       "VRXAS"
       "K",
       43005, false},  // channel 3 belongs to position 7
      {"7K/4*005", 1, "VRXASXK", 43005, true},
      {"7K/4*005", 1, "VRXASXK", 41005, false},
      {"6K/4*005", 1,
       "VRXAS"
       "K",
       41006, false},
      // The character is the last one before any "/", also when it is a digit.
      {"90", 1, "VRXAS1KK0000B", 41001, true},  // position 9, character 0
      {"91", 1, "VRXAS1KK0000B", 41001, false},
      {"61", 1, "VRXAS1KK0000B", 41001, true},
      {"62", 1, "VRXAS1KK0000B", 41001, false},
      {"120", 1, "VRXAS1KK0000B", 41001, true},  // position 12, not 120
      {"121", 1, "VRXAS1KK0000B", 41001, false},
      {"131", 1, "VRXAS1KK0000B", 41001, false},
      {"61/41005", 1, "VRXAS1", 41005, true},
      {"61/41005", 1, "VRXAS1", 42005, false},
      {"61/4*005", 1, "VRXAS1", 42005, true},
      {"61/4*005", 1, "VRXAS1", 43005, false},
      {"71/4*005", 1, "VRXASX1", 44005, true},
      {"7/41005", 1, "VRXASX1", 41005, false},  // no character
      {"1", 1, "1RXA", 41001, false},
      {"00", 1, "0RXA", 41001, false},  // position 0, character 0
      {"260", 1, "VRXAS1KK0000B0000000000000", 41001, false},
      {"0V", 1, "VRXA", 41001, false},  // position 0 never applies
      {"9Z", 1, "VRXA", 41001, false},  // beyond the model code
      {"**", 1, "VRXA", 41001, false},
  };
  for (const Case& c : cases) {
    d->Clear();
    // Each case sets only the tested slot's condition on a cleared definition, so no other slot
    // can interfere.
    std::snprintf(d->ruleCond[c.rule], sizeof d->ruleCond[c.rule], "%s", c.cond);
    EXPECT_EQ(RuleApplies(*d, c.rule, c.model, c.reg), c.applies)
        << c.cond << " rule " << c.rule << " " << c.model << " " << c.reg;
  }
  d->Clear();
  // Bit 1 of ruleCondOverlong marks rule 1's condition as cut, and a marked condition never
  // applies, even though "3X" alone would match VRXA.
  d->ruleCondOverlong = 1u << 1;
  std::snprintf(d->ruleCond[1], sizeof d->ruleCond[1], "3X");
  EXPECT_FALSE(RuleApplies(*d, 1, "VRXA", 41001));
  // The first rule that applies gives the value.
  d->Clear();
  std::snprintf(d->ruleCond[0], 26, "3Q");
  std::snprintf(d->ruleCond[1], 26, "3X");
  std::snprintf(d->ruleCond[2], 26, "**/41001");
  // For VRXA, rule 0 needs Q at position 3 and fails, and rule 1 matches; for VRYA only rule 2,
  // limited to register 41001, applies; for 41002 none does, giving -1.
  EXPECT_EQ(FindApplyingRule(*d, "VRXA", 41001), 1);
  EXPECT_EQ(FindApplyingRule(*d, "VRYA", 41001), 2);
  EXPECT_EQ(FindApplyingRule(*d, "VRYA", 41002), -1);
}

// Column 14's condition is too long for a slot, so parsing marks it; rule 1 then never applies,
// while rule 0 from column 13 has no condition and applies as a first rule.
TEST_F(Tables, OverlongConditionIsMarkedWhenParsed) {
  Write("AddContList.csv",
        Crlf({Row({{2, "R"}, {4, "41001"}, {13, "5"}, {14, "3X/41001/extra/long/cond:7"}})}));
  ParaDef d = Find(sheet_kind::Control, "R");
  EXPECT_FALSE(RuleApplies(d, 1, "VRXA", 41001));
  EXPECT_TRUE(RuleApplies(d, 0, "VRXA", 41001));
}

// Adds a text table whose numbered rows name the special parameters, a list file with a PILC
// header line, and the outline and event files.
class Startup : public Tables {
 protected:
  void SetUp() override {
    Tables::SetUp();
    std::string rows;
    // Rows 1 to 198 hold a filler id; the named special rows start at 200, with gaps such as 204.
    for (int n = 1; n <= 198; ++n) rows += std::to_string(n) + ",t\r\n";
    rows += "200,RH\r\n201,RL\r\n202,DP\r\n203,UNIT\r\n205,MODEL\r\n206,STAT\r\n207,AL1TYPE\r\n";
    rows += "215,SV\r\n226,AT\r\n231,SV\r\n240,SCAN\r\n";
    texts.Parse(rows, {});
    Write(
        "AddContList.csv",
        Crlf(
            {"PILC1=VRXAS1KK0000,PILC2=VRXBS1KK0000,PILC10=VRXE",
             Row({{1, "1"},
                  {2, "SV"},
                  {3, "Set value"},
                  {4, "41001"},
                  {5, "42001"},
                  {6, "43001"},
                  {7, "44001"},
                  {8, "1"}}),
             Row({{1, "1"},
                  {2, "RH"},
                  {3, "Range high"},
                  {4, "41002"},
                  {5, "42002"},
                  {6, "43002"},
                  {7, "44002"},
                  {8, "0"}}),
             Row({{1, "2"},
                  {2, "UNIT"},
                  {3, "Unit"},
                  {4, "41003"},
                  {5, "42003"},
                  {8, "2"},
                  {9, "0"},
                  {10, "3"},
                  {12, "degC-long"}}),
             ",,,,,,,,,,,degF", ",,,,,,,,,,,K", ",,,,,,,,,,,%",
             Row({{1, "2"}, {2, "AL1TYPE"}, {3, "Alarm 1 type"}, {4, "41004"}, {8, "8"}}),
             Row({{1, "3"}, {2, "PV"}, {3, "Process value"}, {4, "31001"}, {5, "32001"}, {8, "1"}}),
             Row({{1, "9"}, {2, "MODEL"}, {4, "30201"}, {8, "9"}}),
             Row({{1, "9"}, {2, "AT"}, {4, "41090"}, {5, "42090"}, {8, "3"}})}));
    // The outline's header line is skipped and its ids sit in the third field; MISSING has no row,
    // while AL1TYPE and AT have rows but are not listed.
    Write("FunctionList.csv", Crlf({"Control loops,//note,", "Operation,,", ",Main,", ",,SV",
                                    ",,PV", ",,MISSING", "Input,,", ",,RH", ",,UNIT"}));
    Write("EventList.csv", Crlf({"Events,,", "Inputs,,", ",,DI"}));
    // DI has two registers, 30501 and 30502.
    Write("AddEventList.csv", Crlf({Row({{2, "DI"}, {4, "30501"}, {5, "30502"}, {8, "6"}})}));
  }
  TextTable texts;
};

TEST_F(Startup, SpecialParametersAndPilcNames) {
  EXPECT_EQ(cat->LoadSpecialParameters(texts), kTableNotFound);  // the last row, 242, is absent
  const auto& s = cat->specialRegs;
  // RH's four registers fill RangeHigh for each channel; channel index 3 gives 44002.
  EXPECT_EQ(s.Reg(SpecialRegs::RangeHigh, 3), 44002);
  EXPECT_EQ(s.Reg(SpecialRegs::RangeLow, 0), 0);  // RL is not in the table
  EXPECT_EQ(s.Reg(SpecialRegs::Unit, 1), 42003);
  EXPECT_STREQ(s.unitTexts[0].data(), "degC-lon");  // at most 8 characters
  EXPECT_STREQ(s.unitTexts[3].data(), "%");
  EXPECT_EQ(s.AlarmType(1, 0), 41004);
  // The second argument picks the channel: AT's reg[1] is 42090.
  EXPECT_EQ(s.ActionTrigger(1, 1), 42090);
  EXPECT_EQ(s.Reg(SpecialRegs::ModelCodeRegister, 0), 30201);
  // SCAN (row 240) has no row in the list file, so its register stays 0.
  EXPECT_EQ(s.Reg(SpecialRegs::ScanRegister, 0), 0);
  EXPECT_STREQ(s.limitedValueId.data(), "SV");
  // Each PILCn=code pair on the header line fills pilcDefaultNames[n-1]; PILC3 is absent, so slot
  // 2 stays empty, and PILC10 fills slot 9.
  EXPECT_STREQ(cat->pilcDefaultNames[0].data(), "VRXAS1KK0000");
  EXPECT_STREQ(cat->pilcDefaultNames[1].data(), "VRXBS1KK0000");
  EXPECT_STREQ(cat->pilcDefaultNames[2].data(), "");
  EXPECT_STREQ(cat->pilcDefaultNames[9].data(), "VRXE");
}

TEST_F(Startup, SpecialParametersWithoutTheirFile) {
  std::filesystem::remove(dir / "AddContList.csv");
  // A stale value set before the load shows whether the load resets the table.
  cat->specialRegs.byRow[0][0] = 1;
  EXPECT_EQ(cat->LoadSpecialParameters(texts), kTableCannotOpen);
  EXPECT_EQ(cat->specialRegs.Reg(SpecialRegs::RangeHigh, 3), 0);
  // The failed load has still reset the special registers and the PILC names.
  EXPECT_EQ(cat->specialRegs.byRow[0][0], 0);
  EXPECT_STREQ(cat->pilcDefaultNames[0].data(), "");
  // The Com kind's file, AddComList.csv, is absent as well.
  EXPECT_EQ(cat->LoadSpecialParameters(texts, sheet_kind::Com), kTableCannotOpen);
  EXPECT_EQ(cat->LoadSpecialParameters(texts, -1), kTableNotFound);  // a kind without a file
}

TEST_F(Startup, UsageMapsMarkWhatTheOutlinesList) {
  EXPECT_EQ(cat->BuildUsageMap(0), kTableOk);
  // Holding registers index as register minus 40000 and input registers as register minus 30000;
  // the first index is the map number given to BuildUsageMap.
  const auto& m = cat->usageMaps;
  EXPECT_EQ(m.holdingKind[0][1001], 1);  // SV: type 1 keeps its type
  // SV's fourth-channel register 44001 records channel 4.
  EXPECT_EQ(m.holdingChannel[0][4001], 4);
  // RH has type 0 and is marked kPlainHolding instead of its type.
  EXPECT_EQ(m.holdingKind[0][1002], UsageMaps::kPlainHolding);
  EXPECT_EQ(m.inputUsed[0][2001], 1);    // PV channel 2
  EXPECT_EQ(m.holdingKind[0][1090], 0);  // AT is not in the outline
  EXPECT_EQ(cat->BuildUsageMap(1), kTableOk);
  EXPECT_EQ(m.inputUsed[1][501], 1);
  EXPECT_EQ(m.inputUsed[1][502], 0);  // events: only reg[0]
  // Map 2's files are not written, so it cannot open them.
  EXPECT_EQ(cat->BuildUsageMap(2), kTableCannotOpen);

  std::atomic<int> cancel{1};
  cat->usageMaps.Clear();
  // A cancel flag that is already 1 stops the build before it marks anything.
  cat->BuildUsageMap(0, &cancel);
  EXPECT_EQ(m.holdingKind[0][1001], 0);
}

TEST_F(Startup, RelatedRowsOfAGroup) {
  RelatedRowSet set;
  // Group 1 gives the rows of that group listed in the outline: SV and RH.
  EXPECT_EQ(cat->LoadRelatedRows(sheet_kind::Control, 1, set), kTableOk);
  ASSERT_EQ(set.rows.size(), 2u);
  EXPECT_EQ(set.rows[0].Id(), "SV");
  EXPECT_EQ(set.rows[1].Id(), "RH");
  // AL1TYPE has group 2 but is not in the outline.
  EXPECT_EQ(cat->LoadRelatedRows(sheet_kind::Control, 2, set), kTableBadRow);
  // The bad-row result still leaves UNIT, the row that was found.
  ASSERT_EQ(set.rows.size(), 1u);
  EXPECT_EQ(set.rows[0].Id(), "UNIT");
}

TEST_F(Startup, LoadingForAClassification) {
  EXPECT_NE(cat->LoadForClassification(Classification::ControllerSystem, texts),
            kTableOk);  // analog lists are missing
  // The control and event maps are still built although the call fails.
  EXPECT_EQ(cat->usageMaps.holdingKind[0][1001], 1);
  EXPECT_EQ(cat->usageMaps.inputUsed[1][501], 1);
  Write("AddComList.csv", Crlf({Row({{2, "MODEL"}, {4, "30101"}})}));
  Write("ComList.csv", Crlf({"Com,,", "General,,", ",,MODEL"}));
  // Loading for Com uses ComList.csv and AddComList.csv and rebuilds the maps from empty.
  cat->LoadForClassification(Classification::Com, texts);
  EXPECT_EQ(cat->specialRegs.Reg(SpecialRegs::ModelCodeRegister, 0), 30101);
  EXPECT_EQ(cat->specialRegs.Reg(SpecialRegs::RangeHigh, 0), 0);  // not looked up for Com
  EXPECT_EQ(cat->usageMaps.inputUsed[0][101], 1);
  EXPECT_EQ(cat->usageMaps.inputUsed[1][501], 0);  // the maps start empty
}

// Tables given from memory (as the fuzz targets give them) stand for their
// files until the cache is cleared.
TEST_F(Tables, AHeldTableIsReadWhateverTheDiskHolds) {
  // HoldTable keys by full path; the held table replaces the disk file for lookups, and it also
  // works for a path with no file on disk.
  Write("AddContList.csv", Crlf({Row({{2, "A"}, {3, "On disk"}})}));
  const std::string held = Crlf({Row({{2, "A"}, {3, "Held"}}), Row({{2, "B"}, {3, "Only held"}})});
  auto file = std::make_shared<const TableFile>(held);
  cat->HoldTable(dir.Path() + "/AddContList.csv", file);
  cat->HoldTable(dir.Path() + "/AddEventList.csv", file);  // no such file on disk
  EXPECT_EQ(Find(sheet_kind::Control, "A").Name(), "Held");
  // Edits on disk are not seen while the table is held.
  Write("AddContList.csv", Crlf({Row({{2, "A"}, {3, "Edited on disk"}})}));
  EXPECT_EQ(Find(sheet_kind::Control, "A").Name(), "Held");
  EXPECT_EQ(Find(sheet_kind::Event, "B").Name(), "Only held");
  // Table returns the same shared object that was given to HoldTable.
  EXPECT_EQ(cat->Table(dir.Path() + "/AddContList.csv"), file);
}

TEST_F(Tables, EditedFileIsReadAgain) {
  Write("AddContList.csv", Crlf({Row({{2, "A"}, {3, "Old"}})}));
  EXPECT_EQ(Find(sheet_kind::Control, "A").Name(), "Old");
  // An unheld file is read again after it changes, so the new name is seen.
  Write("AddContList.csv", Crlf({Row({{2, "A"}, {3, "New name"}})}));
  EXPECT_EQ(Find(sheet_kind::Control, "A").Name(), "New name");
}

}  // namespace
}  // namespace vrx::catalogue
