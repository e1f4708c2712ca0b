// The look-up of a typed text among the options of a selection: a
// case-insensitive prefix search that leaves the second byte of a
// double-byte character alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/editing/value_editor.h"

namespace vrx::editing {
namespace {

TEST(FindEntry, CaseInsensitivePrefixOfTheEntries) {
  const std::vector<std::string> entries = {"OFF:Idle", "ON:Start", "K3:K 0 to 1200"};
  struct Case {
    const char* typed;
    int expected;
  };
  const Case cases[] = {{"on", 1}, {"O", 0}, {"k3:k", 2}, {"", -1}, {"x", -1}, {"ON:Start!", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(ValueEditor::FindEntry(entries, c.typed, "CP1252"), c.expected) << c.typed;
}

// In Shift-JIS the second byte of a character may be an ASCII letter:
// "\x83\x61" (katakana DI) and "\x83\x41" (katakana A) differ only in 'a'
// and 'A'. Folding that byte's case would make them one character.
TEST(FindEntry, SecondBytesOfDoubleByteCharactersKeepTheirCase) {
  const std::vector<std::string> entries = {"\x83\x61:first", "\x83\x41:second", "A:third"};
  EXPECT_EQ(ValueEditor::FindEntry(entries, "\x83\x41", "CP932"), 1);
  EXPECT_EQ(ValueEditor::FindEntry(entries, "\x83\x61", "CP932"), 0);
  EXPECT_EQ(ValueEditor::FindEntry(entries, "a", "CP932"), 2);
  // GBK has the same kind of second bytes.
  EXPECT_EQ(ValueEditor::FindEntry(entries, "\x83\x41", "CP936"), 1);
}

}  // namespace
}  // namespace vrx::editing
