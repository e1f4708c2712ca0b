/*
 * Tests how languages are found: ListLanguages collects the first line of each numbered
 * languageN/language.csv in order, and ReadLanguageName reads a single folder's name with a size
 * cap.
 */
#include "loader/base/language_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_env.h"

namespace vrx::catalogue {
namespace {

TEST(LanguageList, StopsAtTheFirstFolderWithoutLanguageCsv) {
  test::TempDir dir;
  // Folders 1, 2 and 4 exist but 3 does not, so the listing must stop after language2 and never
  // reach language4.
  for (int n : {1, 2, 4}) {
    std::filesystem::create_directories(dir / ("language" + std::to_string(n)));
    test::WriteFileBytes(dir / ("language" + std::to_string(n) + "/language.csv"),
                         "Lang" + std::to_string(n) + "\r\nsecond line\r\n");
  }
  auto names = ListLanguages(dir.Path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "Lang1\r\n");  // the first line with its CR LF
  EXPECT_EQ(names[1], "Lang2\r\n");
}

TEST(LanguageList, NameIsCutAt256Bytes) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "language1");
  test::WriteFileBytes(dir / "language1/language.csv", std::string(400, 'x'));
  std::string name;
  ASSERT_EQ(ReadLanguageName(dir / "language1", name), 0);
  EXPECT_EQ(name.size(), 256u);
  EXPECT_EQ(ReadLanguageName(dir / "language9", name), -1);
}

}  // namespace
}  // namespace vrx::catalogue
