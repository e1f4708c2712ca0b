#include "common/codepage.h"

#include <gtest/gtest.h>

namespace vrx {
namespace {

TEST(CodePage, JapaneseRoundTripsThroughCp932) {
  const std::string utf8 = "通信設定(&C)...～";
  std::string sjis;
  ASSERT_TRUE(FromUtf8(utf8, "CP932", sjis));
  // 通 is 0x92 0xCA in Shift-JIS; the text must not stay UTF-8.
  EXPECT_EQ(sjis.substr(0, 2), "\x92\xCA");
  EXPECT_EQ(ToUtf8(sjis, "CP932"), utf8);
}

TEST(CodePage, BadBytesAndUnknownPagesNeverFail) {
  // A lone lead byte at the end and a byte that is no character.
  EXPECT_EQ(ToUtf8("ab\x82", "CP932"), "ab\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8("a\xA0"
                   "b",
                   "NO-SUCH-PAGE"),
            "a\xEF\xBF\xBD"
            "b");
  std::string out = "x";
  EXPECT_FALSE(FromUtf8("abc", "NO-SUCH-PAGE", out));
  EXPECT_TRUE(out.empty());
  // A character the page lacks becomes "?".
  EXPECT_EQ(FromUtf8("a€b", "CP932"), "a?b");
}

TEST(CodePage, LanguageFolders) {
  EXPECT_EQ(CodePageOfLanguage(0), "CP932");
  EXPECT_EQ(CodePageOfLanguage(1), "CP1252");
  EXPECT_EQ(CodePageOfLanguage(2), "CP936");
  EXPECT_EQ(ToUtf8("Caf\xE9", CodePageOfLanguage(1)), "Café");
}

}  // namespace
}  // namespace vrx
