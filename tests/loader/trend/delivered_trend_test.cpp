// The delivered DataTrendDefine.csv of each language names items the
// dialog offers, and every configured pen finds its row.
#include <gtest/gtest.h>

#include <algorithm>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_table.h"
#include "loader/trend/trend_definition.h"
#include "tests/support/test_env.h"

namespace vrx::trend {
namespace {

TEST(DeliveredTrendDefinitions, EveryConfiguredPenFindsItsRow) {
  for (const char* folder : {"language1", "language2"}) {
    SCOPED_TRACE(folder);
    const std::string dir = test::ShareDir() + "/file/" + folder;
    const std::string addCont = test::ReadFileBytes(dir + "/AddContList.csv");
    catalogue::TextTable texts;
    texts.Parse(test::ReadFileBytes(dir + "/NameStringTBL.csv"), addCont);
    std::vector<std::string> items;
    // The dialog's item names come from fixed-text rows 231 to 234 of the same language, so each
    // configured pen's item is checked against the texts a user could pick.
    for (int row = 231; row <= 234; ++row) items.push_back(texts.GetFixedText(row));
    TrendDefinitionSet set;
    const std::string file = test::ReadFileBytes(dir + "/DataTrendDefine.csv");
    ASSERT_NE(file.find("\r\n"), std::string::npos) << "CR LF line ends";
    ReadTrendDefinitions(file, texts.GetFixedText(230), set);
    catalogue::Catalogue catalogue;
    // PenDef below is only read after this call has filled the set from AddContList.
    LoadPenDefinitions(catalogue, addCont, set);
    int configured = 0;
    for (int g = 0; g < kGroups; ++g) {
      EXPECT_FALSE(set.groups[g].groupName.empty()) << "group " << g + 1;
      EXPECT_GE(set.groups[g].cycleSeconds, 1);
      for (int k = 0; k < kPens; ++k) {
        // A nonzero penUnused marks an empty pen slot, which is neither counted nor checked.
        if (set.groups[g].penUnused[k] != 0) continue;
        ++configured;
        const std::string& item = set.groups[g].itemName[k];
        EXPECT_NE(std::find(items.begin(), items.end(), item), items.end()) << item;
        // Pen flags are one flat array, group by group: group g, pen k sits at g * kPens + k, so
        // group 1's pen 0 is index kPens.
        EXPECT_EQ(set.penFlags[g * kPens + k], 0) << item;
        EXPECT_NE(set.PenDef(g, k).reg[set.groups[g].channel[k]], 0) << item;
      }
    }
    // At least 20 configured pens per language, so a file that parsed to nothing fails here.
    EXPECT_GE(configured, 20);
  }
}

}  // namespace
}  // namespace vrx::trend
