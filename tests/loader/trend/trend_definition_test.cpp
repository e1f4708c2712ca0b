/*
 * Tests how trend definitions are read, written and matched to table rows. ReadTrendDefinitions
 * parses "GroupN" header lines, each followed by numbered pen lines, into a TrendDefinitionSet.
 * FormatTrendDefinitions writes a set back as that text, and LoadPenDefinitions fills each pen's
 * row from a definition table by matching its item. A read overwrites only the groups whose tag
 * appears, so several tests seed a group first and check that it is kept. A faulty pen line makes
 * that pen unused rather than failing the read, and the round-trip test relies on writing and
 * re-reading giving back the same flags, items and scales.
 */
#include "loader/trend/trend_definition.h"

#include <gtest/gtest.h>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/value_format.h"

namespace vrx::trend {
namespace {

// Passed to every read as the item text of an unused pen, so a pen line carrying it is treated
// like one with an empty item.
constexpr const char* kUnused = "(not used)";

// Fields after the pen number are station, channel, item, scale minimum and maximum, with station
// and channel 1-based as in the file.
std::string PenLine(int pen, const std::string& rest) {
  return std::to_string(pen) + "," + rest + "\r\n";
}

// Group 3 with pen 2 unused (empty item) and pens 3..8 configured.
std::string GroupThreeFile() {
  // Header fields are the tag, the cycle in seconds, the group name and three empty fields.
  std::string text = "Group3,5,Furnace zone,,,\r\n";
  text += PenLine(1, "1,1,PV,0,400");
  text += PenLine(2, "1,2,,0,400");
  // Pen 3 gets channel 3 % 4 + 1 = 4 and pen 4 gets channel 1, which is why the checks below
  // expect channel index 0 for pen 4.
  for (int pen = 3; pen <= 8; ++pen)
    text += PenLine(pen, "2," + std::to_string(pen % 4 + 1) + ",MV,-5,105");
  return text;
}

TEST(TrendDefineFile, PenStatesFollowTheirFields) {
  TrendDefinitionSet set;
  set.groups[0].groupName = "kept";
  // The text has only Group3, so the read must fill index 2 and leave the seeded index 0 alone.
  ReadTrendDefinitions(GroupThreeFile(), kUnused, set);
  const TrendGroup& g = set.groups[2];
  EXPECT_EQ(g.groupName, "Furnace zone");
  EXPECT_EQ(g.cycleSeconds, 5);
  EXPECT_EQ(g.penUnused[0], 0);
  EXPECT_EQ(g.penUnused[1], 1) << "an empty item leaves the pen unused";
  for (int k = 2; k < kPens; ++k) EXPECT_EQ(g.penUnused[k], 0) << "pen " << k + 1;
  EXPECT_EQ(g.station[3], 1);
  EXPECT_EQ(g.channel[3], 0) << "channel 1 is stored as 0";
  EXPECT_DOUBLE_EQ(g.scaleMin[7], -5);
  EXPECT_EQ(set.groups[0].groupName, "kept") << "a group missing from the file keeps its contents";
}

TEST(TrendDefineFile, FaultyLinesMakeUnusedPensNotOtherPens) {
  // One pen line for pen 1, with the unused flag and the 0-based station it must leave behind.
  struct Case {
    const char* line;
    int unused;
    int station;  // stored, 0-based
  } cases[] = {
      {"1,3,2,PV,0,100", 0, 2},
      {"1,3,2,(not used),0,100", 1, 2},  // the file keeps the item of an unused pen
      {"1,3,2,PV,0", 1, 2},              // a field missing
      {"1,0,2,PV,0,100", 1, 0},          // station below 1
      {"1,40,2,PV,0,100", 1, 15},        // no trend station
      {"1,3,9,PV,0,100", 1, 2},          // no channel 9
      {"", 1, 0},
  };
  for (const Case& c : cases) {
    TrendDefinitionSet set;
    // Each case gives group 1 a single pen line, so pens 2..8 have no line at all.
    ReadTrendDefinitions(std::string("Group1,1,G,,,\r\n") + c.line + "\r\n", kUnused, set);
    EXPECT_EQ(set.groups[0].penUnused[0], c.unused) << c.line;
    EXPECT_EQ(set.groups[0].station[0], c.station) << c.line;
    EXPECT_EQ(set.groups[0].penUnused[1], 1) << "the lines after the file's end are unused";
  }
}

TEST(TrendDefineFile, GroupTagsAreWholeFieldsInOrder) {
  // Group 1 is missing: the line of group 10 must not be taken for it, nor
  // a group name that happens to read "Group2".
  std::string text = "Group2,7,Group2,,,\r\n";
  for (int pen = 1; pen <= 8; ++pen) text += PenLine(pen, "1,1,PV,0,10");
  text += "Group10,60,Last,,,\r\n";
  for (int pen = 1; pen <= 8; ++pen) text += PenLine(pen, "2,1,SVMON,0,10");
  TrendDefinitionSet set;
  set.groups[0].groupName = "first";
  ReadTrendDefinitions(text, kUnused, set);
  EXPECT_EQ(set.groups[0].groupName, "first");
  // Index 1 gets cycle 7 only if the tag in the first field chose the group; the name field
  // reading "Group2" plays no part.
  EXPECT_EQ(set.groups[1].cycleSeconds, 7);
  EXPECT_EQ(set.groups[9].groupName, "Last");
  EXPECT_EQ(set.groups[9].cycleSeconds, 60);
  // Group 10's first pen names station 2, stored 0-based as 1.
  EXPECT_EQ(set.groups[9].station[0], 1);
}

TEST(TrendDefineFile, LimitsCutNamesAndCycle) {
  const std::string longName(40, 'N');
  std::string text =
      "Group1,123456," + longName + ",,,\r\n1,1,1," + std::string(40, 'I') + ",0,1\r\n";
  TrendDefinitionSet set;
  ReadTrendDefinitions(text, kUnused, set);
  EXPECT_EQ(set.groups[0].groupName, std::string(32, 'N'));
  // From "123456" only "1234" is read, giving 1234 seconds.
  EXPECT_EQ(set.groups[0].cycleSeconds, 1234) << "at most 4 characters of the cycle";
  EXPECT_EQ(set.groups[0].itemName[0], std::string(32, 'I'));
}

// FormatTrendDefinitions takes a value context, which needs a station store over a catalogue.
struct CatalogueFixture {
  catalogue::Catalogue catalogue;
  catalogue::StationStore store{catalogue};
  catalogue::ValueContext values{store, catalogue.specialRegs};
};

TEST(TrendDefineFile, WrittenFileReadsBackTheSameSet) {
  CatalogueFixture c;
  TrendDefinitionSet set;
  ReadTrendDefinitions(GroupThreeFile(), kUnused, set);
  // With its row known, a value is written with the row's decimals.
  set.PenDef(2, 2).dataType = catalogue::para_type::Decimal;
  // PenDef(2, 2) is group 3, pen 3; giving it a decimal row with one decimal makes its scales
  // print with one decimal place.
  set.PenDef(2, 2).decimals = 1;
  std::strcpy(set.PenDef(2, 2).id, "MV");
  set.groups[2].scaleMax[2] = 99.5;
  set.groups[2].scaleMax[3] = 12.125;  // no row: written as it is
  const std::string text = FormatTrendDefinitions(set, c.values);
  // Pen 3's -5 prints as "-5.0" through its row, while pen 4, with no row, keeps "-5" and "12.125"
  // as stored.
  EXPECT_NE(text.find("Group3,5,Furnace zone,,,\r\n1,1,1,PV,0,400\r\n2,1,2,,0,400\r\n"
                      "3,2,4,MV,-5.0,99.5\r\n4,2,1,MV,-5,12.125\r\n"),
            std::string::npos)
      << text;
  // A group absent from the read is still written, with cycle 0 and an empty name.
  EXPECT_NE(text.find("Group10,0,,,,\r\n"), std::string::npos);
  TrendDefinitionSet back;
  ReadTrendDefinitions(text, kUnused, back);
  for (int g = 0; g < kGroups; ++g) {
    for (int k = 0; k < kPens; ++k) {
      // Only group index 2 had pens read; every other group must read back with all pens unused.
      EXPECT_EQ(back.groups[g].penUnused[k], g == 2 ? set.groups[g].penUnused[k] : 1);
      EXPECT_EQ(back.groups[g].itemName[k], set.groups[g].itemName[k]);
      EXPECT_DOUBLE_EQ(back.groups[g].scaleMax[k], set.groups[g].scaleMax[k]);
    }
  }
}

// A definition table where an identifier stands far into its line, a name
// is the start of a longer one and the same word appears in a note first.
constexpr const char* kAddContList =
    "# trend rows\r\n"
    "1,MVC,Cooling output,31004,32004,33004,34004,0,-50,1050,1,%,,,,,,,,,,,Not MV itself\r\n"
    "1,MV,Manipulated value,31003,32003,33003,34003,0,-50,1050,1,%\r\n"
    "1,PV,Process value measured at the input of the channel,31001,32001,33001,34001,1,"
    "-19999,32000,0\r\n"
    "2,LONGID,Heater current of the second zone,31005,32005,33005,34005,0,0,1000,1,A\r\n";

TEST(LoadPenDefinitions, TakesTheRowWhoseNameOrIdentifierIsTheItem) {
  catalogue::Catalogue catalogue;
  TrendDefinitionSet set;
  // "Cooling" is only the start of the name "Cooling output", so it must not match; "LONGID"
  // matches by identifier.
  const char* items[] = {"MV", "PV", "Heater current of the second zone", "Cooling", "", "LONGID"};
  for (int k = 0; k < 6; ++k) set.groups[4].itemName[k] = items[k];
  set.PenDef(4, 3).reg[0] = 4242;  // a pen whose item is not found keeps its row
  // The return value counts the pens left flagged.
  const int flagged = LoadPenDefinitions(catalogue, kAddContList, set);
  EXPECT_EQ(set.PenDef(4, 0).reg[0], 31003) << "MV, not the row of MVC or its note";
  // PV matched by identifier; reg[1] is its second channel's register.
  EXPECT_EQ(set.PenDef(4, 1).reg[1], 32001);
  EXPECT_EQ(set.PenDef(4, 2).reg[0], 31005) << "a name far into its line finds its own row";
  EXPECT_EQ(set.PenDef(4, 3).reg[0], 4242);
  // Flags are indexed group * kPens + pen.
  EXPECT_EQ(set.penFlags[4 * kPens + 3], 1);
  EXPECT_EQ(set.penFlags[4 * kPens + 4], 1) << "an empty item is flagged";
  EXPECT_EQ(set.PenDef(4, 5).reg[2], 33005);
  EXPECT_EQ(set.penFlags[4 * kPens + 5], 0);
  // 10 groups of 8 pens give 80, and the 4 pens of group 5 whose item was found are not flagged,
  // leaving 76.
  EXPECT_EQ(flagged, 10 * 8 - 4);

  TrendDefinitionSet untouched = set;
  // An empty table returns 0 and leaves the rows loaded earlier in place.
  EXPECT_EQ(LoadPenDefinitions(catalogue, "", untouched), 0) << "no file changes nothing";
  EXPECT_EQ(untouched.PenDef(4, 0).reg[0], 31003);
}

TEST(ParseReal, ReadsTheLeadingNumber) {
  // Leading spaces are skipped and text after the number is ignored.
  EXPECT_DOUBLE_EQ(ParseReal("  -12.5abc"), -12.5);
  EXPECT_DOUBLE_EQ(ParseReal("+3"), 3);
  // Text that does not start with a number reads as 0.
  EXPECT_DOUBLE_EQ(ParseReal("x1"), 0);
  EXPECT_DOUBLE_EQ(ParseReal(""), 0);
}

}  // namespace
}  // namespace vrx::trend
