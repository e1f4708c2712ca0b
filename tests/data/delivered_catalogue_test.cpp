// The delivered catalogue loads cleanly in both languages: every outline
// entry has its row, every special parameter is found, every data type is
// used, and the two language folders agree on everything but words.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "loader/base/language_list.h"
#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "platform/regular_file.h"
#include "tests/support/test_env.h"

namespace vrx::catalogue {
namespace {

// Builds the folder of one language under the shared test data; LanguageFolderName maps the
// language number to the folder, so the parameters 0 and 1 select the two delivered folders.
std::string LanguageDir(int language) {
  return test::ShareDir() + "/file/" + LanguageFolderName(language);
}

// Only the read of NameStringTBL.csv is checked; the result of reading AddContList.csv is ignored
// and whatever it left in add is handed to Parse.
TextTable Texts(int language) {
  TextTable t;
  std::string table, add;
  EXPECT_EQ(platform::ReadRegularFile(LanguageDir(language) + "/NameStringTBL.csv", table), 0);
  platform::ReadRegularFile(LanguageDir(language) + "/AddContList.csv", add);
  t.Parse(table, add);
  return t;
}

// Every row of a definition file, in file order (continuation lines are
// consumed by their selection rows; the comment header has no identifier).
std::vector<ParaDef> AllRows(Catalogue& cat, const std::string& file) {
  std::vector<ParaDef> rows;
  auto table = cat.Table(cat.LanguageDir() + "/" + file);
  EXPECT_TRUE(table) << file;
  if (!table) return rows;
  // The callback copies each row it is handed into the vector, so the returned rows do not depend
  // on the ParaDef given to ForEachDefinitionRow; returning true keeps the walk going to the last
  // row.
  auto row = std::make_unique<ParaDef>();
  cat.ForEachDefinitionRow(table->Text(), *row, [&](ParaDef& r) {
    rows.push_back(r);
    return true;
  });
  return rows;
}

// The six definition tables that the soundness test and the language comparison walk row by row.
const char* const kDefinitionFiles[] = {"AddContList.csv",    "AddEventList.csv",
                                        "AddAnalogList.csv",  "AddComList.csv",
                                        "AddProfComList.csv", "AddEthComList.csv"};

// Runs once per language number; each test gets a fresh Catalogue pointed at that language's
// folder and the text table read from the same folder.
class DeliveredCatalogue : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    cat = std::make_unique<Catalogue>();
    cat->SetLanguageDir(LanguageDir(GetParam()));
    texts = Texts(GetParam());
  }
  std::unique_ptr<Catalogue> cat;
  TextTable texts;
};

TEST_P(DeliveredCatalogue, EveryClassificationLoads) {
  for (int c = 0; c <= 3; ++c)
    EXPECT_EQ(cat->LoadForClassification(ClassificationOf(c), texts), kTableOk) << c;
  // The loop ends with classification 3 loaded, so the controller system is loaded again before
  // its specialRegs and pilcDefaultNames are checked.
  cat->LoadForClassification(Classification::ControllerSystem, texts);
  // The controller system's special parameters are all there.
  for (int row = 200; row <= 229; ++row)
    EXPECT_NE(cat->specialRegs.Reg(row, 0), 0) << "special row " << row;
  for (int row = 240; row <= 242; ++row)
    EXPECT_NE(cat->specialRegs.Reg(row, 0), 0) << "special row " << row;
  for (const auto& name : cat->pilcDefaultNames) EXPECT_NE(name[0], '\0');
  // The trend items are shown by their names, not identifiers.
  for (int row = 231; row <= 234; ++row) EXPECT_GT(texts.GetFixedText(row).size(), 0u) << row;
  // The communication classifications find theirs in their own tables.
  for (int c = 1; c <= 3; ++c) {
    // A communication classification is checked only on rows 204 to 206 and 240 to 242, which its
    // own tables must supply.
    cat->LoadForClassification(ClassificationOf(c), texts);
    for (int row : {204, 205, 206, 240, 241, 242})
      EXPECT_NE(cat->specialRegs.Reg(row, 0), 0) << "classification " << c << " row " << row;
  }
}

// For every sheet kind, each data line of the outline list after its header must name, in its
// third field, an identifier that FindDefinition resolves with no error mark.
TEST_P(DeliveredCatalogue, EveryOutlineEntryHasItsRow) {
  for (int kind = sheet_kind::Control; kind <= sheet_kind::EthCom; ++kind) {
    std::string outlinePath;
    ASSERT_EQ(cat->ListFilePath(kind, outlinePath), kTableOk);
    auto outline = cat->Table(outlinePath);
    ASSERT_TRUE(outline) << outlinePath;
    std::string_view text = outline->Text();
    std::size_t pos = text.find("\r\n");  // the header line
    ASSERT_NE(pos, std::string_view::npos);
    pos += 2;
    int entries = 0;
    while (pos < text.size()) {
      std::string f[3];
      std::size_t next = 0;
      int eol = 0;
      // At most three fields are read, each up to 1024 characters; an end of line stops the loop
      // early and leaves the later fields empty.
      for (int i = 0; i < 3; ++i) {
        ReadFieldEol(text, pos, 1024, f[i], next, eol);
        pos = next;
        if (eol) break;
      }
      // A line with an empty third field is skipped and not counted, so entries counts only
      // looked-up identifiers and each outline must have at least one.
      if (f[2].empty()) continue;
      auto def = std::make_unique<ParaDef>();
      EXPECT_EQ(cat->FindDefinition(kind, f[2], *def), kTableOk) << outlinePath << ": " << f[2];
      EXPECT_EQ(def->errorMark, 0);
      ++entries;
    }
    EXPECT_GT(entries, 0) << outlinePath;
  }
}

// Per row: a unique identifier within its file, a data type in 0..10, each register 0 or in
// 30001..49999, text for every selection option and a four-character version; across all rows,
// every type and each of the four flagged features must occur at least once.
TEST_P(DeliveredCatalogue, RowsAreSoundAndEveryTypeIsUsed) {
  std::set<int> types;
  bool excluded = false, channelLimits = false, twoLoop = false, newerVersion = false;
  for (const char* file : kDefinitionFiles) {
    std::set<std::string> ids;
    for (const ParaDef& d : AllRows(*cat, file)) {
      EXPECT_TRUE(ids.insert(d.id).second) << file << ": duplicate " << d.id;
      EXPECT_GE(d.dataType, 0) << d.id;
      EXPECT_LE(d.dataType, 10) << d.id;
      types.insert(d.dataType);
      for (int ch = 0; ch < kChannels; ++ch) {
        const int r = d.reg[ch];
        EXPECT_TRUE(r == 0 || (r >= 30001 && r <= 49999)) << file << ": " << d.id << " reg " << r;
        excluded |= d.channel[ch].excludedCount > 0;
        channelLimits |= d.channel[ch].low != 0 || d.channel[ch].high != 0;
      }
      if (d.dataType == para_type::Selection) {
        // The option indices run from 0 to max minus min, so min 0 and max 3 checks the four
        // options 0, 1, 2 and 3.
        for (int k = 0; k <= static_cast<int>(d.max - d.min); ++k)
          EXPECT_FALSE(d.Text(k).empty()) << file << ": " << d.id << " option " << k;
      }
      twoLoop |= d.channelCount == 2;
      // The string comparison is lexical; with the length fixed at four characters it orders like
      // the numbers, so "0101" counts as newer than "0100".
      newerVersion |= std::string_view(d.version) > "0100";
      EXPECT_EQ(std::string_view(d.version).size(), 4u) << file << ": " << d.id;
    }
  }
  for (int t = 0; t <= 10; ++t) EXPECT_TRUE(types.count(t)) << "type " << t << " unused";
  EXPECT_TRUE(excluded);
  EXPECT_TRUE(channelLimits);
  EXPECT_TRUE(twoLoop);
  EXPECT_TRUE(newerVersion);
}

TEST_P(DeliveredCatalogue, FactoryDefaultsFillADefaultStation) {
  cat->LoadForClassification(Classification::ControllerSystem, texts);
  auto store = std::make_unique<StationStore>(*cat);
  const std::string model = cat->pilcDefaultNames[0].data();
  // A model name shorter than four characters compares a blank, so the assertion fails instead of
  // reading past the end.
  ASSERT_EQ(model.size() >= 4 ? model[3] : ' ', 'A') << model;
  store->stationExists[1] = 1;
  store->Record(1).SetModelCode(model);
  EXPECT_EQ(ApplyFactoryDefaults(*store, *cat, sheet_kind::Control), kTableOk);
  // The input range of every loop gets a default, and it is a range.
  for (int ch = 0; ch < kChannels; ++ch) {
    std::uint16_t high = 0, low = 0;
    store->ReadValue(1, cat->specialRegs.Reg(SpecialRegs::RangeHigh, ch), high);
    store->ReadValue(1, cat->specialRegs.Reg(SpecialRegs::RangeLow, ch), low);
    // The range words are compared as signed 16-bit values: high 100 (0x0064) over low -200
    // (0xFF38) passes, which an unsigned comparison would fail.
    EXPECT_GT(static_cast<std::int16_t>(high), static_cast<std::int16_t>(low)) << "channel " << ch;
  }
}

// Each parameterized test runs for language 0 and again for language 1.
INSTANTIATE_TEST_SUITE_P(Languages, DeliveredCatalogue, ::testing::Values(0, 1));

// Both languages' definition files must have the same rows in the same order and agree on every
// compared field; texts are not compared.
TEST(DeliveredCatalogueLanguages, AgreeOnEverythingButWords) {
  auto ja = std::make_unique<Catalogue>();
  auto en = std::make_unique<Catalogue>();
  ja->SetLanguageDir(LanguageDir(0));
  en->SetLanguageDir(LanguageDir(1));
  for (const char* file : kDefinitionFiles) {
    auto a = AllRows(*ja, file);
    auto b = AllRows(*en, file);
    ASSERT_EQ(a.size(), b.size()) << file;
    for (std::size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(std::string(file) + ": " + a[i].id);
      EXPECT_STREQ(a[i].id, b[i].id);
      EXPECT_EQ(a[i].groupNo, b[i].groupNo);
      for (int ch = 0; ch < kChannels; ++ch) {
        EXPECT_EQ(a[i].reg[ch], b[i].reg[ch]);
        EXPECT_EQ(a[i].channel[ch].excludedCount, b[i].channel[ch].excludedCount);
        EXPECT_EQ(a[i].channel[ch].low, b[i].channel[ch].low);
        EXPECT_EQ(a[i].channel[ch].high, b[i].channel[ch].high);
      }
      EXPECT_EQ(a[i].dataType, b[i].dataType);
      EXPECT_DOUBLE_EQ(a[i].min, b[i].min);
      EXPECT_DOUBLE_EQ(a[i].max, b[i].max);
      EXPECT_EQ(a[i].minHex, b[i].minHex);
      EXPECT_EQ(a[i].maxHex, b[i].maxHex);
      EXPECT_EQ(a[i].decimals, b[i].decimals);
      for (int r = 0; r < kRules; ++r) {
        EXPECT_STREQ(a[i].ruleCond[r], b[i].ruleCond[r]);
        EXPECT_DOUBLE_EQ(a[i].ruleValue[r], b[i].ruleValue[r]);
        EXPECT_EQ(a[i].ruleValueHex[r], b[i].ruleValueHex[r]);
      }
      EXPECT_STREQ(a[i].picture, b[i].picture);
      EXPECT_EQ(a[i].channelCount, b[i].channelCount);
      EXPECT_STREQ(a[i].version, b[i].version);
    }
  }
  // The same special identifiers in both text tables.
  TextTable tja = Texts(0), ten = Texts(1);
  // These fixed-text rows hold identifiers, not words, so both tables must give the same text.
  for (int row : {200, 205, 206, 212, 215, 226, 240, 241, 242})
    EXPECT_EQ(tja.GetFixedText(row), ten.GetFixedText(row));
}

}  // namespace
}  // namespace vrx::catalogue
