#include "loader/setup/pilc_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_table.h"
#include "platform/regular_file.h"
#include "tests/support/test_env.h"

namespace vrx::setup {
namespace {

using catalogue::Classification;

// The delivered tables of a language folder.
struct Delivered {
  catalogue::TextTable texts;
  catalogue::Catalogue catalogue;
  explicit Delivered(const std::string& folder) {
    const std::string lang = test::ShareDir() + "/file/" + folder;
    std::string table, add;
    EXPECT_EQ(platform::ReadRegularFile(lang + "/NameStringTBL.csv", table), 0);
    EXPECT_EQ(platform::ReadRegularFile(lang + "/AddContList.csv", add), 0);
    texts.Parse(table, add);
    catalogue.SetLanguageDir(lang);
    catalogue.LoadForClassification(Classification::ControllerSystem, texts);
  }
};

const Delivered& English() {
  static const Delivered d("language2");
  return d;
}

std::vector<std::string> TextsOf(std::initializer_list<int> rows) {
  std::vector<std::string> out;
  for (int r : rows) out.push_back(English().texts.GetFixedText(r));
  return out;
}

// Every list's selected code character, positions 4..13.
std::string Selected(const PilcBuilder& b) {
  std::string out;
  for (int p = PilcBuilder::kFirstPosition; p <= PilcBuilder::kLastPosition; ++p) {
    const auto& l = b.List(p);
    out += l.selection >= 0 ? l.entries[l.selection].substr(0, 1) : "?";
  }
  return out;
}

TEST(PilcFit, ByKindLetterAndHalf) {
  struct Case {
    const char* code;
    int station;  // index 0..31
    bool fits;
  };
  const Case cases[] = {
      {"VRXASKK00FN  ", 0, true},
      {"VRXBSKN00FN  ", 15, true},
      {"VRXVM4000F   ", 4, true},
      {"VRXNU4100F   ", 4, true},
      {"VRXTI4000F   ", 4, true},
      {"VRXCSKD37F   ", 0, true},
      {"VRXEMPT00F   ", 0, false},
      {"VRXEMPT00F   ", 16, true},
      {"VRXEMPT00F   ", 31, true},
      {"VRXASKK00FN  ", 16, false},
      {"VRXVM4000F   ", 19, false},
      {"VRXCSKD37F   ", 16, false},
      {"VRXB", 1, true},
      {"VRX", 0, false},
      {"", 0, false},
      {"", 16, false},
      // Letters no list knows start over on either half.
      {"VRXXSKK00FN  ", 0, false},
      {"VRXPSKK00FN  ", 3, false},
      {"VRXXSKK00FN  ", 20, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodeFitsStation(c.code, c.station), c.fits) << c.code << " at " << c.station;
}

TEST(PilcBuilder, NewCodeOffersTheKindsOfTheStationsPosition) {
  struct Case {
    Classification cls;
    int station;
    std::vector<std::string> kinds;
    std::string confirmed;  // Confirm right after the start
  };
  const Case cases[] = {
      {Classification::ControllerSystem, 0, TextsOf({250, 251, 276, 277, 278}), "VRXASKK00FN  "},
      {Classification::ControllerSystem, 15, TextsOf({250, 251, 276, 277, 278}), "VRXASKK00FN  "},
      {Classification::ControllerSystem, 16, TextsOf({275}), "VRXEIPT00F   "},
      // The communication classifications: the module's bus type is fixed at
      // position 5, and the result is the fixed code the start-up gives.
      {Classification::Com, 0, TextsOf({300}), "VRXCSKD37F   "},
      {Classification::ProfCom, 0, TextsOf({300}), "VRXCWKD37F   "},
      {Classification::EthCom, 0, TextsOf({300}), "VRXCUKD37F   "},
  };
  for (const Case& c : cases) {
    PilcBuilder b(English().texts, c.cls, c.station);
    b.Start("");
    EXPECT_EQ(b.CodeText(), "") << c.confirmed;
    EXPECT_EQ(b.List(4).entries, c.kinds) << c.confirmed;
    EXPECT_EQ(b.List(4).selection, 0);
    const bool communication = catalogue::IsCommunication(c.cls);
    EXPECT_EQ(b.List(5).enabled, !communication) << c.confirmed;
    for (int p = 6; p <= 13; ++p) EXPECT_TRUE(b.List(p).enabled) << p;
    b.Confirm();
    EXPECT_EQ(b.CodeText(), c.confirmed);
  }
}

TEST(PilcBuilder, EventStationWithAControlCodeStartsOver) {
  PilcBuilder b(English().texts, Classification::ControllerSystem, 19);
  b.Start("VRXASKK00FN  ");
  EXPECT_EQ(b.CodeText(), "");
  EXPECT_EQ(b.List(4).entries, TextsOf({275}));
  EXPECT_EQ(b.List(5).entries, TextsOf({279, 280}));
  EXPECT_EQ(b.Register(), "");  // nothing confirmed yet
}

TEST(PilcBuilder, EthComFixesPositionFiveToItsThirdEntry) {
  PilcBuilder b(English().texts, Classification::EthCom, 0);
  b.Start("");
  EXPECT_EQ(b.List(4).entries, TextsOf({300}));
  EXPECT_EQ(b.List(5).entries, TextsOf({301, 302, 303, 304}));
  EXPECT_EQ(b.List(5).selection, 2);
  EXPECT_FALSE(b.List(5).enabled);
  EXPECT_FALSE(b.Select(5, 0));
  EXPECT_EQ(b.List(5).selection, 2);
  // A code that came in with another bus type leaves with the classification's.
  PilcBuilder incoming(English().texts, Classification::ProfCom, 0);
  incoming.Start("VRXCSKD37F   ");
  EXPECT_EQ(incoming.CodeText(), "VRXCSKD37F   ");
  EXPECT_EQ(incoming.List(5).selection, 1);
  EXPECT_FALSE(incoming.List(5).enabled);
  EXPECT_EQ(incoming.Register(), "VRXCWKD37F   ");
}

TEST(PilcBuilder, FittingCodeSelectsItsCharacters) {
  PilcBuilder b(English().texts, Classification::ControllerSystem, 2);
  b.Start("VRXBHKN00GC  ");
  EXPECT_EQ(b.CodeText(), "VRXBHKN00GC  ");
  EXPECT_EQ(b.List(4).selection, 1);
  EXPECT_EQ(b.List(5).selection, 1);   // H
  EXPECT_EQ(b.List(7).selection, 0);   // N, not the preselection of a new code
  EXPECT_EQ(b.List(10).selection, 1);  // G
  EXPECT_EQ(b.List(11).selection, 1);  // C
  for (int p = 4; p <= 13; ++p) EXPECT_TRUE(b.List(p).enabled) << p;
  EXPECT_EQ(b.Register(), "VRXBHKN00GC  ");

  // An analog code offers only the analog kinds at position 4.
  PilcBuilder analog(English().texts, Classification::ControllerSystem, 4);
  analog.Start("VRXNU8100G   ");
  EXPECT_EQ(analog.List(4).entries, TextsOf({276, 277, 278}));
  EXPECT_EQ(Selected(analog), "NU8100G   ");

  // A short code: the positions it lacks take their first entries.
  PilcBuilder shortCode(English().texts, Classification::ControllerSystem, 1);
  shortCode.Start("VRXBH");
  EXPECT_EQ(shortCode.CodeText(), "VRXBH");
  EXPECT_EQ(Selected(shortCode), "BHKN00FN  ");
  // A character no entry has: the first entry.
  PilcBuilder unknown(English().texts, Classification::ControllerSystem, 1);
  unknown.Start("VRXAZKK00FN  ");
  EXPECT_EQ(Selected(unknown), "ASKK00FN  ");
  EXPECT_EQ(unknown.CodeText(), "VRXAZKK00FN  ");
  EXPECT_EQ(unknown.Register(), "VRXASKK00FN  ");
}

TEST(PilcBuilder, DefaultNamesOfBothLanguagesAreBuiltBackUnchanged) {
  // The delivered default names are codes of the delivered lists: each one
  // starts the builder and comes back as it went in.
  for (const char* folder : {"language1", "language2"}) {
    const Delivered d(folder);
    int names = 0;
    for (const auto& n : d.catalogue.pilcDefaultNames) {
      const std::string code(n.data());
      if (code.empty()) continue;
      ++names;
      ASSERT_EQ(code.size(), 13u) << code;
      const int station = code[3] == 'E' ? 16 : 0;
      PilcBuilder b(d.texts, Classification::ControllerSystem, station);
      b.Start(code);
      EXPECT_EQ(b.Register(), code) << folder;
    }
    EXPECT_EQ(names, 10) << folder;
  }
}

TEST(PilcBuilder, KindChangeRefillsTheOtherPositions) {
  PilcBuilder b(English().texts, Classification::ControllerSystem, 0);
  b.Start("");
  EXPECT_EQ(b.List(7).selection, 1);  // K preselected for a control code
  ASSERT_TRUE(b.Select(5, 1));
  ASSERT_TRUE(b.Select(11, 1));
  // Choosing the kind that is already chosen keeps the choices.
  ASSERT_TRUE(b.Select(4, 0));
  EXPECT_EQ(b.List(5).selection, 1);

  ASSERT_TRUE(b.Select(4, 2));  // V
  EXPECT_EQ(b.List(4).entries, TextsOf({250, 251, 276, 277, 278}));
  const std::map<int, std::vector<std::string>> analog = {{5, TextsOf({320, 321, 322, 323})},
                                                          {6, TextsOf({324, 325})},
                                                          {7, TextsOf({326, 327})},
                                                          {8, TextsOf({328})},
                                                          {9, TextsOf({329})},
                                                          {10, TextsOf({330, 331})},
                                                          {11, TextsOf({332})},
                                                          {12, TextsOf({333})},
                                                          {13, TextsOf({334})}};
  for (const auto& [p, entries] : analog) {
    EXPECT_EQ(b.List(p).entries, entries) << p;
    EXPECT_EQ(b.List(p).selection, 0) << p;
  }
  b.Confirm();
  EXPECT_EQ(b.CodeText(), "VRXVV4000F   ");
  // Back to B: the control lists with K at position 7 again.
  ASSERT_TRUE(b.Select(4, 1));
  EXPECT_EQ(Selected(b), "BSKK00FN  ");
  EXPECT_FALSE(b.Select(4, 5));
  EXPECT_FALSE(b.Select(14, 0));
}

TEST(PilcBuilder, ConfirmRegisterAndClear) {
  PilcBuilder b(English().texts, Classification::ControllerSystem, 17);
  b.Start("VRXEIPT00G   ");
  ASSERT_TRUE(b.Select(5, 1));
  // The shown code changes only on confirm.
  EXPECT_EQ(b.CodeText(), "VRXEIPT00G   ");
  b.Confirm();
  EXPECT_EQ(b.CodeText(), "VRXEMPT00G   ");
  // Register confirms the lists once more.
  ASSERT_TRUE(b.Select(10, 0));
  EXPECT_EQ(b.Register(), "VRXEMPT00F   ");

  b.Clear();
  EXPECT_EQ(b.CodeText(), "");
  EXPECT_EQ(Selected(b), "EIPT00F   ");
  EXPECT_EQ(b.Register(), "");
  b.Confirm();
  EXPECT_EQ(b.Register(), "VRXEIPT00F   ");
}

TEST(PilcBuilder, AbsentOptionTextsGiveEmptyEntriesAndBlanks) {
  // A table with the control rows only, 253 (heating/cooling) and 268 (CT
  // input) missing. The rows before them are there, so that each row's
  // search starts behind the previous one.
  std::string table;
  for (int row = 1; row <= 242; ++row) table += std::to_string(row) + ",t\r\n";
  const std::pair<int, char> rows[] = {{250, 'A'}, {251, 'B'}, {252, 'S'}, {254, 'K'}, {255, 'R'},
                                       {256, 'D'}, {258, 'N'}, {259, 'K'}, {260, 'R'}, {261, 'D'},
                                       {263, '0'}, {264, '0'}, {265, 'F'}, {266, 'G'}, {267, 'N'},
                                       {269, ' '}, {270, ' '}, {271, 'P'}};
  for (auto [row, code] : rows) table += std::to_string(row) + "," + code + ":x\r\n";
  catalogue::TextTable texts;
  texts.Parse(table, {});
  PilcBuilder b(texts, Classification::ControllerSystem, 0);
  b.Start("");
  EXPECT_EQ(b.List(4).entries.size(), 5u);
  EXPECT_EQ(b.List(4).entries[2], "");  // row 276
  EXPECT_EQ(b.List(5).entries, (std::vector<std::string>{"S:x", "", "P:x"}));
  ASSERT_TRUE(b.Select(5, 1));
  ASSERT_TRUE(b.Select(11, 1));
  b.Confirm();
  EXPECT_EQ(b.CodeText(), "VRXA KK00F   ");
  // A kind whose text is absent names no group: no position has options.
  ASSERT_TRUE(b.Select(4, 2));
  for (int p = 5; p <= 13; ++p) {
    EXPECT_TRUE(b.List(p).entries.empty()) << p;
    EXPECT_EQ(b.List(p).selection, -1) << p;
  }
  b.Confirm();
  EXPECT_EQ(b.CodeText(), "VRX          ");
}

}  // namespace
}  // namespace vrx::setup
