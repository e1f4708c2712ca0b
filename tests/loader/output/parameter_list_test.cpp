/*
 * Tests how the parameter list text, its table and print column count are built, and the
 * difference lines a download review shows, on small outline and definition files written into a
 * temporary language folder. SyntheticList defines stations 1, 3 and 20 and stores values. SetUp
 * writes the files before any list is built, since BuildParameterList reads them from the
 * catalogue's language folder. SyntheticDiff copies that store into a second one that each test
 * changes and compares. A last test takes the delivered English tables through a parameter file
 * and back.
 */
#include "loader/output/parameter_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/output/parameter_diff.h"
#include "loader/transfer/parameter_file_reader.h"
#include "tests/loader/output/delivered_set.h"
#include "tests/support/test_env.h"

namespace vrx::output {
namespace {

using catalogue::Catalogue;
using catalogue::SpecialRegs;
using catalogue::StationStore;

// cat is declared before store so that it is built first; the store's constructor is given *cat.
struct Fixture {
  std::unique_ptr<Catalogue> cat = std::make_unique<Catalogue>();
  std::unique_ptr<StationStore> store = std::make_unique<StationStore>(*cat);
  // Only marks the station and sets its code; callers run RebuildLoopLists before building a list,
  // as every test here does.
  void Define(int station, const std::string& model) {
    store->stationExists[station] = 1;
    store->Record(station).SetModelCode(model);
  }
};

// Splits text at CR LF. A final CR LF adds no empty line, so "a\r\nb\r\n" gives {"a", "b"}; a tail
// without CR LF fails the test and is dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The first line heads the outline and makes no row; the others give 9 rows (Grp, Sub and seven
// identifiers), which is r.rows below. NOPE has no definition line, so its list line is all
// commas.
const char kOutline[] =
    "Control,// folder / group / parameter identifier,\r\n"
    "Grp,,\r\n"
    ",Sub,\r\n"
    ",,SV\r\n"
    ",,HEXP\r\n"
    ",,MODE\r\n"
    ",,PV\r\n"
    ",,ST\r\n"
    ",,NOPE\r\n"
    ",,CH4\r\n"
    "\r\n";

// SV has one decimal: 123 shows as 12.3, 0xFFFF as -0.1 (taken as -1), 1000 as 100.0. The ",,,On"
// line adds the second selection text to MODE. ST has only its first channel's register, PV uses
// 3xxxx input registers, and UNIT is in no outline row.
const char kDefinitions[] =
    "1,SV,Set value,41001,42001,43001,44001,0,0,1000,1,degC\r\n"
    "1,HEXP,Hex word,41002,42002,43002,44002,4,0000,FFFF,0,\r\n"
    "1,MODE,Mode,41003,42003,43003,44003,2,0,1,0,Off\r\n"
    ",,,On\r\n"
    "1,PV,Process value,31001,32001,33001,34001,1,0,0,0,\r\n"
    "1,ST,Station word,41005,0,0,0,3,0,65535,0,\r\n"
    "1,CH4,Two channels,41006,42006,43006,44006,3,0,100,0,s,,,,,,,,,,,,,,,,,,,,,,,2\r\n"
    "1,UNIT,Unit,41010,42010,43010,44010,2,0,1,0,C\r\n"
    ",,,F\r\n";

// Stations 1 (kind A) and 3 (kind B) with values on every row.
struct SyntheticList : public ::testing::Test {
  test::TempDir dir;
  Fixture f;
  void SetUp() override {
    f.cat->SetLanguageDir(dir.Path());
    test::WriteFileBytes(dir / "FunctionList.csv", kOutline);
    test::WriteFileBytes(dir / "AddContList.csv", kDefinitions);
    // Points the unit row at the UNIT registers; a channel's value there picks unitTexts[value], 0
    // for C and 1 for F.
    auto& unit = f.cat->specialRegs.byRow[SpecialRegs::Unit - SpecialRegs::kFirstRow];
    unit = {41010, 42010, 43010, 44010};
    f.cat->specialRegs.unitTexts[0] = {'C'};
    f.cat->specialRegs.unitTexts[1] = {'F'};
    f.Define(1, "VRXA1");
    f.Define(3, "VRXB1");
    // Station 20 is an event station: it gives no column in the kind 1 list and shows in the event
    // test of kind 2.
    f.Define(20, "VRXE1");
    f.store->RebuildLoopLists();
    auto& s = *f.store;
    s.StoreValue(1, 41001, 123);
    s.StoreValue(1, 42001, 0xFFFF);
    s.StoreValue(1, 44001, 5);
    s.StoreValue(3, 41001, 1000);
    s.StoreValue(1, 41002, 0x0A1F);
    s.StoreValue(1, 41003, 1);
    // With channel 1 unsupported, the PV row prints "-" there and takes its unit F from channel 2,
    // the first column with a value.
    s.MarkUnsupported(1, 31001, 1);  // station 1 channel 1 has no PV
    s.StoreValue(1, 32001, 250);
    s.StoreValue(1, 42010, 1);  // channel 2 of station 1 shows in F
    s.StoreValue(1, 41005, 7);
    s.StoreValue(3, 41005, 9);
    // Station 1 gets 1..4 and station 3 gets 5..8, but the list shows only 5 and 6 for station 3
    // and blanks for its channels 3 and 4.
    for (int c = 0; c < 4; ++c) {
      s.StoreValue(1, 41006 + 1000 * c, static_cast<std::uint16_t>(1 + c));
      s.StoreValue(3, 41006 + 1000 * c, static_cast<std::uint16_t>(5 + c));
    }
  }
};

// The differences a download review shows, on the same tables: another
// store that starts as a copy of the fixture's.
struct SyntheticDiff : SyntheticList {
  // Built after the base's members, so f.cat already exists; it shares the fixture's catalogue.
  std::unique_ptr<StationStore> changed = std::make_unique<StationStore>(*f.cat);
  void SetUp() override {
    SyntheticList::SetUp();
    // Copying records and existence makes both sets equal until a test changes `changed`.
    changed->Records() = f.store->Records();
    changed->stationExists = f.store->stationExists;
    // Registers the transfers move without an outline row showing them.
    f.cat->usageMaps.holdingKind[0][50] = 1;
    changed->RebuildLoopLists();
  }
  // Turns each difference into its line. When only is given, its index is the station number:
  // only[3] keeps just the ST= 3 line.
  std::vector<std::string> Review(const std::array<bool, 33>* only = nullptr) {
    std::vector<std::string> lines;
    for (const auto& d : DiffParameterSets(*f.store, *changed, *f.cat, only))
      lines.push_back(DifferenceLine(d));
    return lines;
  }
};

TEST_F(SyntheticDiff, EqualSetsHaveNoDifferences) {
  EXPECT_TRUE(Review().empty());
}

TEST_F(SyntheticDiff, ListsEachDifferingParameterAsTheSheetShowsIt) {
  auto& s = *changed;
  s.StoreValue(1, 42001, 20);  // SV, channel 2: -0.1 -> 2.0
  s.StoreValue(3, 41005, 10);  // a station-wide parameter
  s.StoreValue(1, 41003, 0);   // a selection: On -> Off
  s.StoreValue(1, 40050, 7);   // no row shows it, the transfers move it
  s.StoreValue(1, 40060, 7);   // neither: never sent, not told
  s.StoreValue(1, 31001, 99);  // a measurement: never compared
  s.StoreValue(3, 43006, 99);  // channel 3 of a B module does not carry the row
  // Station 5 gets VRXA1 in the old store and VRXB1 in the new one, which gives the model code
  // line.
  f.Define(5, "VRXA1");        // the same station, another module
  s.stationExists[5] = 1;
  s.Record(5).SetModelCode("VRXB1");
  s.stationExists[20] = 0;  // left out of the new set
  const std::vector<std::string> expected = {
      "ST= 1 CH=2 SV Set value: -0.1 -> 2.0 degC",
      "ST= 1 CH=1 MODE Mode: On -> Off",
      "ST= 1 register 40050: 0 -> 7",
      "ST= 3 CH=- ST Station word: 9 -> 10",
      "ST= 5 model code: VRXA1 -> VRXB1",
      "ST=20 station: defined -> -",
  };
  // Register 40050 is listed because SetUp marked holding register 50 for the transfers; 40060 and
  // the measurement 31001 are not.
  EXPECT_EQ(Review(), expected);
  std::array<bool, 33> only{};
  only[3] = true;
  EXPECT_EQ(Review(&only), std::vector<std::string>{expected[3]});
}

TEST_F(SyntheticList, PlainListOfControlStations) {
  // Kind 1 gives 8 value columns (stations 1 and 3, four channels each). The print count is 12:
  // three name columns, 8 values and the unit.
  const ParameterListResult r = BuildParameterList(*f.store, *f.cat, 1, "user comment", false);
  EXPECT_TRUE(r.outlineFound);
  EXPECT_EQ(r.columns, 8);
  EXPECT_EQ(r.rows, 9);
  const std::vector<std::string> expected = {
      "user comment,",
      ",",
      "[1],[2],[3],1 - (1),1 - (2),1 - (3),1 - (4),3 - (1),3 - (2),3 - (3),3 - (4),unit,",
      "Grp,,,,,,,,,,,,",
      ",Sub,,,,,,,,,,,",
      // Channels 3 and 4 of the B module carry only rows with channelCount 3 or 4.
      ",,Set value,12.3,-0.1,0.0,0.5,100.0,0.0, , ,degC,",
      ",,Hex word,0A1F,0000,0000,0000,0000,0000, , ,,",
      ",,Mode,On,Off,Off,Off,Off,Off, , ,,",
      // Unsupported "-"; the unit of the first column that showed a value.
      ",,Process value,-,250,0,0,0,0, , ,F,",
      // A station-wide parameter has only the first channel's register.
      ",,Station word,7,,,,9,,,,,",
      ",,,,,,,,,,,,",  // identifier not in the definition file
      ",,Two channels,1,2,3,4,5,6, , ,s,",
  };
  EXPECT_EQ(Lines(r.text), expected);
  EXPECT_EQ(PrintColumnCount(*f.store, 1), 12);
}

// The printed form paints the table's fields: they must be the CSV's.
TEST_F(SyntheticList, TableHoldsTheFieldsOfTheText) {
  // The CR in the comment must not break the line count: comment line, an empty "," line and the
  // header line come before the rows.
  const ParameterListResult r = BuildParameterList(*f.store, *f.cat, 1, "a\rb", false);
  const std::vector<std::string> lines = Lines(r.text);
  ASSERT_EQ(lines.size(), r.table.rows.size() + 3);
  EXPECT_EQ(r.table.comment + ",", lines[0]);
  std::string header = "[1],[2],[3],";
  for (const std::string& h : r.table.headers) header += h + ",";
  EXPECT_EQ(header + "unit,", lines[2]);
  EXPECT_EQ(r.table.columnStation, (std::vector<int>{1, 1, 1, 1, 3, 3, 3, 3}));
  for (std::size_t i = 0; i < r.table.rows.size(); ++i) {
    const ListRow& row = r.table.rows[i];
    std::string line = row.group + "," + row.subgroup + "," + row.name + ",";
    for (const std::string& v : row.values) line += v + ",";
    EXPECT_EQ(line + row.unit + ",", lines[i + 3]);
  }
  // The print job's count and the printed table's columns agree.
  EXPECT_EQ(r.table.PrintColumns(), PrintColumnCount(*f.store, 1));
  EXPECT_EQ(r.table.PrintColumns(), 12);
}

TEST_F(SyntheticList, SpreadsheetFormKeepsHexAsText) {
  // The spreadsheet form puts an apostrophe before each hex value and leaves decimal values as
  // they are.
  const ParameterListResult r = BuildParameterList(*f.store, *f.cat, 1, "c", true);
  const auto lines = Lines(r.text);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[6], ",,Hex word,'0A1F,'0000,'0000,'0000,'0000,'0000, , ,,");
  EXPECT_EQ(lines[5], ",,Set value,12.3,-0.1,0.0,0.5,100.0,0.0, , ,degC,");
}

TEST_F(SyntheticList, CommentStaysOnTheFirstLine) {
  // The comment's CR LF becomes two spaces, so the comment stays one field of the first line.
  const ParameterListResult r = BuildParameterList(*f.store, *f.cat, 1, "two\r\nlines", false);
  EXPECT_EQ(Lines(r.text)[0], "two  lines,");
}

TEST_F(SyntheticList, MissingOutlineGivesOnlyTheHeader) {
  // The analog outline is not there; no station of the kind either.
  const ParameterListResult r = BuildParameterList(*f.store, *f.cat, 3, "x", false);
  // With no outline the text is the comment, the empty line and the header, and the print count is
  // 4: three name columns and the unit.
  EXPECT_FALSE(r.outlineFound);
  EXPECT_EQ(r.text, "x,\r\n,\r\n[1],[2],[3],unit,\r\n");
  EXPECT_EQ(PrintColumnCount(*f.store, 3), 4);
}

TEST_F(SyntheticList, EventStationsHaveOneColumnEach) {
  // Event columns are headed by the station number alone, one per station: 17 and 20, so 3 + 2 + 1
  // = 6 print columns.
  test::WriteFileBytes(dir / "EventList.csv", "Event,,\r\n,,DI\r\n");
  test::WriteFileBytes(dir / "AddEventList.csv", "1,DI,Input,30010,0,0,0,3,0,65535,0,pcs\r\n");
  f.Define(17, "VRXE2");
  f.store->RebuildLoopLists();
  f.store->StoreValue(17, 30010, 42);
  f.store->StoreValue(20, 30010, 43);
  const ParameterListResult r = BuildParameterList(*f.store, *f.cat, 2, "", false);
  const std::vector<std::string> expected = {",", ",", "[1],[2],[3],17,20,unit,",
                                             ",,Input,42,43,pcs,"};
  EXPECT_EQ(Lines(r.text), expected);
  EXPECT_EQ(PrintColumnCount(*f.store, 2), 6);
}

TEST_F(SyntheticList, ComKindHasEmptyHeaders) {
  test::WriteFileBytes(dir / "ComList.csv", "Com,,\r\n,,ADR\r\n");
  test::WriteFileBytes(dir / "AddComList.csv", "1,ADR,Address,41100,0,0,0,3,0,255,0,\r\n");
  // The Com list uses its own fixture with a Com station, on the same language folder. Its four
  // value headers stay empty, and the row has four value fields and an empty unit.
  f.cat->classification = catalogue::ClassificationOf(1);
  Fixture com;
  com.cat->SetLanguageDir(dir.Path());
  com.cat->classification = catalogue::ClassificationOf(1);
  com.Define(1, "VRXC1");
  com.store->RebuildLoopLists();
  com.store->StoreValue(1, 41100, 12);
  const int kind = ParameterListKind(catalogue::ClassificationOf(1), 3);
  EXPECT_EQ(kind, 6);
  const ParameterListResult r = BuildParameterList(*com.store, *com.cat, kind, "", false);
  const std::vector<std::string> expected = {",", ",", "[1],[2],[3],,,,,unit,",
                                             ",,Address,12,,,,,"};
  EXPECT_EQ(Lines(r.text), expected);
  EXPECT_EQ(PrintColumnCount(*com.store, kind), 8);
}

TEST(ParameterList, KindOfTheList) {
  struct Case {
    int classification, chosen, expected;
  };
  // Classification 0 keeps the chosen kind 1..5 and gives 0 for 0 or 6; classifications 1, 2 and 3
  // give 6, 7 and 8 whatever is chosen.
  for (const Case& c : {Case{0, 1, 1}, Case{0, 5, 5}, Case{0, 0, 0}, Case{0, 6, 0}, Case{1, 2, 6},
                        Case{2, 1, 7}, Case{3, 0, 8}}) {
    EXPECT_EQ(ParameterListKind(catalogue::ClassificationOf(c.classification), c.chosen),
              c.expected)
        << c.classification << "/" << c.chosen;
  }
}

TEST(ParameterList, KindOutsideTheListsGivesNothing) {
  Fixture f;
  // Kinds outside 1..8 give empty text and no print columns, even on an empty store.
  for (int kind : {0, 9, -1}) {
    const ParameterListResult r = BuildParameterList(*f.store, *f.cat, kind, "c", false);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(PrintColumnCount(*f.store, kind), 0);
  }
}

// Every list line ends in a comma, so the comma count is the field count: 3 names + 8 values +
// unit = 12.
int FieldCount(const std::string& line) {
  int n = 0;
  for (char c : line) n += c == ',';
  return n;
}

// The delivered English tables, stations defined with the default PILC
// names and factory defaults, saved to a parameter file and loaded again.
TEST(ParameterList, DeliveredTablesThroughAParameterFile) {
  test::TempDir dir;
  const std::string lang = test::DeliveredLanguageDir();
  catalogue::TextTable texts;
  ASSERT_NO_FATAL_FAILURE(test::LoadEnglishTexts(texts, dir.Path()));
  std::string before;
  // The set is written and listed with one store and loaded into a fresh one, so the two texts
  // agree only if the file carries every value the list shows.
  ASSERT_NO_FATAL_FAILURE(test::WriteDeliveredSet(texts, dir / "p.dat", before));
  ParameterListResult r;
  ASSERT_NO_FATAL_FAILURE(test::ListOfFile(texts, dir / "p.dat", r));
  EXPECT_EQ(r.text, before);

  const auto lines = Lines(r.text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2],
            "[1],[2],[3],1 - (1),1 - (2),1 - (3),1 - (4),3 - (1),3 - (2),3 - (3),3 - (4),unit,");
  // One line per outline row after its header.
  const std::string outline = test::ReadFileBytes(lang + "/FunctionList.csv");
  // Counts the CR LF lines of the outline; its first line makes no row. An outline of 10 lines
  // would give 3 + 9 = 12 list lines.
  std::size_t outlineLines = 0;
  for (std::size_t p = outline.find("\r\n"); p != std::string::npos;
       p = outline.find("\r\n", p + 2))
    ++outlineLines;
  EXPECT_EQ(lines.size(), 3 + outlineLines - 1);
  bool sawSv = false;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    EXPECT_EQ(FieldCount(lines[i]), 3 + 8 + 1) << lines[i];
    if (lines[i].rfind(",,Set value (SV),", 0) == 0) {
      sawSv = true;
      std::istringstream in(lines[i]);
      std::vector<std::string> fields;
      for (std::string x; std::getline(in, x, ',');) fields.push_back(x);
      ASSERT_GE(fields.size(), 8u);
      // fields[3] is the column 1 - (1) and fields[7] is 3 - (1), the channel whose SV was set to
      // 1234.
      EXPECT_NE(fields[7], fields[3]);  // station 3 channel 1 holds 1234, station 1 the default
    }
  }
  EXPECT_TRUE(sawSv);
}

}  // namespace
}  // namespace vrx::output
