// Every delivered table loads: the right code page, CR LF line ends, and the
// loader's own reader finds every text the source holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "common/codepage.h"
#include "loader/base/language_list.h"
#include "loader/catalogue/text_table.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace vrx {
namespace {

std::string ShareFile() {
  return test::ShareDir() + "/file";
}

// The rows of the delivered file that carry a text, read line by line
// (independently of the loader's search rule).
std::map<int, std::string> RowsOf(const std::string& bytes) {
  std::map<int, std::string> rows;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) break;
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 2;
    std::size_t comma = line.find(',');
    if (comma == std::string::npos || comma == 0) continue;
    bool digits = line.find_first_not_of("0123456789") == comma;
    if (!digits) continue;
    int n = std::stoi(line.substr(0, comma));
    if (comma + 1 < line.size()) rows[n] = line.substr(comma + 1);
  }
  return rows;
}

class DeliveredLanguage : public ::testing::TestWithParam<int> {};

TEST_P(DeliveredLanguage, TextTableIsCleanAndFullyFound) {
  const int language = GetParam();
  const std::string dir = ShareFile() + "/" + catalogue::LanguageFolderName(language);
  const std::string bytes = test::ReadFileBytes(dir + "/NameStringTBL.csv");
  ASSERT_FALSE(bytes.empty());
  // Only CR LF line ends, and every byte decodes in the language's code page.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  const std::string cp = CodePageOfLanguage(language);
  const std::string utf8 = ToUtf8(bytes, cp);
  EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos) << "bytes outside " << cp;
  EXPECT_EQ(FromUtf8(utf8, cp), bytes);

  catalogue::TextTable table;
  table.Parse(bytes, {});
  auto rows = RowsOf(bytes);
  for (const auto& [n, text] : rows) {
    if (n >= 1 && n <= 198) {
      EXPECT_EQ(table.GetText(n), text) << "row " << n;
    } else if (n >= 250 && n <= 334) {
      // Shared slots hold the later row; both rows of a pair say the same.
      EXPECT_EQ(table.GetFixedText(n), text) << "row " << n;
    }
  }
  // The menu and the exit dialog are never blank.
  for (int n : {1,  2,  3,  4,  5,  8,  9,  10, 11, 12,  13,  14,  15,  16, 17,
                18, 19, 27, 28, 29, 54, 56, 57, 98, 119, 130, 131, 132, 133})
    EXPECT_FALSE(table.GetText(n).empty()) << "row " << n;
  // Nor is the communication settings dialog.
  for (int n :
       {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 44, 45, 47, 48, 50, 51, 52, 53, 97})
    EXPECT_FALSE(table.GetText(n).empty()) << "row " << n;

  std::string name;
  ASSERT_EQ(catalogue::ReadLanguageName(dir, name), 0);
  EXPECT_GT(name.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Languages, DeliveredLanguage, ::testing::Values(0, 1));

TEST(DeliveredTables, LanguagesHaveTheSameRows) {
  auto ja = RowsOf(test::ReadFileBytes(ShareFile() + "/language1/NameStringTBL.csv"));
  auto en = RowsOf(test::ReadFileBytes(ShareFile() + "/language2/NameStringTBL.csv"));
  std::set<int> jaRows, enRows;
  for (const auto& [n, t] : ja) jaRows.insert(n);
  for (const auto& [n, t] : en) enRows.insert(n);
  EXPECT_EQ(jaRows, enRows);
  EXPECT_EQ(catalogue::ListLanguages(ShareFile()).size(), 2u);
}

}  // namespace
}  // namespace vrx
