// The faults of the tables a classification works with: none in the
// delivered ones, and for each kind of damage the file, the line where
// there is one, and one fault per table.
#include "loader/catalogue/table_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_table.h"
#include "tests/loader/delivered_tables.h"
#include "tests/support/test_env.h"

namespace vrx::catalogue {
namespace {

namespace fs = std::filesystem;

// The tables of a language folder as the start-up loads them.
std::vector<TableFault> Check(const std::string& lang, Classification classification) {
  TextTable texts;
  TextTable::Source source;
  source.languageDir = lang;
  source.publish = false;
  texts.LoadTextTable(source);
  Catalogue cat;
  cat.SetLanguageDir(lang);
  cat.LoadForClassification(classification, texts);
  return CheckTables(cat, texts);
}

std::string Texts(const std::vector<TableFault>& faults) {
  std::string all;
  for (const TableFault& f : faults) all += f.Text() + "\n";
  return all;
}

TEST(TableCheck, TheDeliveredTablesHaveNoFault) {
  for (const char* folder : {"language1", "language2"}) {
    for (int c = 0; c < kClassificationCount; ++c) {
      SCOPED_TRACE(std::string(folder) + " classification " + std::to_string(c));
      const auto faults = Check(test::DeliveredLanguageDir(folder), static_cast<Classification>(c));
      EXPECT_TRUE(faults.empty()) << Texts(faults);
    }
  }
}

TEST(TableCheck, EachDamageIsNamedOncePerTableWithItsLine) {
  test::TempDir dir;
  const std::string lang = dir / "language2";
  using Table = TableFault::Table;
  // Replaces the first occurrence of a text in a table of the copy.
  const auto replace = [&lang](const std::string& table, const std::string& from,
                               const std::string& to) {
    std::string bytes = test::ReadFileBytes(lang + "/" + table);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    test::WriteFileBytes(lang + "/" + table, bytes);
  };
  const struct {
    const char* name;
    Classification classification;
    std::function<void()> damage;
    std::vector<std::pair<Table, std::string>> faults;  // "LANG" stands for the folder
  } cases[] = {
      {"no text table",
       Classification::ControllerSystem,
       [&] { fs::remove(lang + "/NameStringTBL.csv"); },
       {{Table::Texts, "LANG/NameStringTBL.csv: cannot be read: No such file or directory"}}},
      {"texts without CR LF",
       Classification::ControllerSystem,
       [&] { test::WriteFileBytes(lang + "/NameStringTBL.csv", "#texts\r\n1,File\n2,Edit\n"); },
       {{Table::Texts,
         "LANG/NameStringTBL.csv:2: holds no texts: each line must be \"number,text\""
         " and end in CR LF"}}},
      // Without the identifier of the decimal point the parameter is not found.
      {"a special row missing",
       Classification::ControllerSystem,
       [&] { replace("NameStringTBL.csv", "202,DP\r\n", ""); },
       {{Table::Texts,
         "LANG/NameStringTBL.csv: has no row 202, which names a parameter the "
         "program looks for by its identifier"}}},
      {"a special row naming nothing",
       Classification::ControllerSystem,
       [&] { replace("NameStringTBL.csv", "206,STATUS\r\n", "206,STATUSX\r\n"); },
       {{Table::Definitions,
         "LANG/AddContList.csv: has no row STATUSX, which "
         "LANG/NameStringTBL.csv row 206 names as a parameter the program "
         "looks for"}}},
      // Two outlines of one definition table: told once, at the first.
      {"an analog row renamed",
       Classification::ControllerSystem,
       [&] { replace("AddAnalogList.csv", ",AIPV,", ",AIPVX,"); },
       {{Table::Definitions,
         "LANG/AnalogList.csv:4: AIPV is not in LANG/AddAnalogList.csv; its row stays empty"}}},
      {"an event outline missing",
       Classification::ControllerSystem,
       [&] { fs::remove(lang + "/EventList.csv"); },
       {{Table::Definitions, "LANG/EventList.csv: cannot be read: No such file or directory"}}},
      {"a Com table empty",
       Classification::Com,
       [&] { test::WriteFileBytes(lang + "/AddComList.csv", ""); },
       {{Table::Definitions, "LANG/AddComList.csv: is empty: it holds no parameter rows"}}},
      // Tables of another classification are not looked at.
      {"an EthCom table empty",
       Classification::Com,
       [&] { test::WriteFileBytes(lang + "/AddEthComList.csv", ""); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(lang);
    fs::copy(test::DeliveredLanguageDir(), lang, fs::copy_options::recursive);
    c.damage();
    const auto faults = Check(lang, c.classification);
    ASSERT_EQ(faults.size(), c.faults.size()) << Texts(faults);
    for (std::size_t i = 0; i < faults.size(); ++i) {
      std::string expected = c.faults[i].second;
      for (std::size_t at = expected.find("LANG"); at != std::string::npos;
           at = expected.find("LANG"))
        expected.replace(at, 4, lang);
      EXPECT_EQ(faults[i].table, c.faults[i].first) << faults[i].Text();
      EXPECT_EQ(faults[i].Text().rfind(expected, 0), 0u) << faults[i].Text();
    }
  }
}

}  // namespace
}  // namespace vrx::catalogue
