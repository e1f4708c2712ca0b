/*
 * Tests LoadSaveSettings and ReadOnlineFlag against a settings file in a fresh temp folder for
 * each test. Load fills a ComSettings from the VRX_Support section and sets the language folder,
 * language N+1 for language N. A missing key or a value that is not a number falls back to its
 * default. Save writes the eight keys and keeps other sections and unknown keys as they were. In
 * these tests Save never adds OnOff_flg, which only ReadOnlineFlag reads.
 */
#include "loader/base/com_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/settings_store.h"
#include "tests/loader/base/com_settings_print.h"
#include "tests/support/test_env.h"

namespace vrx::core {
namespace {

// Each test builds its own Fixture, so each gets an empty folder and a store whose file may not
// exist yet.
struct Fixture {
  test::TempDir dir;
  platform::SettingsStore store = platform::SettingsStore::AtPath(dir / "VRX loader.conf");
};

TEST(ComSettings, NothingStoredGivesTheDefaults) {
  Fixture f;
  ComSettings s;
  // Non-default values, and the folder "x", show that Load overwrites them even when nothing is
  // stored.
  s.comNo = 7;
  s.language = 3;
  std::string folder = "x";
  ASSERT_EQ(LoadSaveSettings(f.store, s, folder, SettingsDirection::Load), 0);
  EXPECT_EQ(s, (ComSettings{.comNo = 1,
                            .baudIndex = 3,
                            .parityIndex = 0,
                            .dataBitsIndex = 1,
                            .stopBitsIndex = 0,
                            .commandMode = 0,
                            .language = 0,
                            .debugMode = 0}));
  // Language 0 maps to folder language1.
  EXPECT_EQ(folder, "language1");
  EXPECT_EQ(ReadOnlineFlag(f.store), 0);
}

TEST(ComSettings, SavedValuesComeBackAndOnlineFlagIsNotWritten) {
  Fixture f;
  ComSettings s;
  s.comNo = 4;
  s.baudIndex = 9;
  s.parityIndex = 2;
  s.dataBitsIndex = 0;
  s.stopBitsIndex = 2;
  s.commandMode = 1;
  s.language = 1;
  s.debugMode = 5;
  std::string folder;
  ASSERT_EQ(LoadSaveSettings(f.store, s, folder, SettingsDirection::Save), 0);
  std::string text = test::ReadFileBytes(f.store.FilePath());
  EXPECT_NE(text.find("[VRX_Support]"), std::string::npos);
  EXPECT_NE(text.find("Bps=9"), std::string::npos);
  EXPECT_EQ(text.find("OnOff_flg"), std::string::npos);

  ComSettings back;
  ASSERT_EQ(LoadSaveSettings(f.store, back, folder, SettingsDirection::Load), 0);
  EXPECT_EQ(back, s);
  // Language 1 maps to language2.
  EXPECT_EQ(folder, "language2");
}

TEST(ComSettings, GarbageFallsBackAndLanguageIsClamped) {
  Fixture f;
  test::WriteFileBytes(f.store.FilePath(),
                       "[VRX_Support]\r\nCom_no=abc\r\nBps=42\r\nParty=-1\r\nByte=1\r\n"
                       "Stop=2x\r\nCmd_mode=1\r\nLanguage=7\r\nDebug_mode=-3\r\nOnOff_flg=1\r\n");
  ComSettings s;
  std::string folder;
  LoadSaveSettings(f.store, s, folder, SettingsDirection::Load);
  // Values out of range are kept as read, such as Bps=42 and Party=-1. Only a non-number or
  // trailing garbage falls back, as Com_no=abc becomes 1 and Stop=2x becomes 0. Language alone is
  // clamped, so 7 becomes 0.
  EXPECT_EQ(s, (ComSettings{.comNo = 1,       // not a number
                            .baudIndex = 42,  // the port layer maps it to 9600 bit/s
                            .parityIndex = -1,
                            .dataBitsIndex = 1,
                            .stopBitsIndex = 0,  // trailing garbage
                            .commandMode = 1,
                            .language = 0,       // clamped
                            .debugMode = -3}));  // any value means "on"
  EXPECT_EQ(folder, "language1");
  EXPECT_EQ(ReadOnlineFlag(f.store), 1);
}

// The file as the loader writes it: one section, the eight keys in order,
// LF line ends. Loading and saving the same values gives the same bytes, in
// a new file renamed over the old one.
TEST(ComSettings, ALoadAndSaveOfTheSameValuesKeepsTheFileByteForByte) {
  Fixture f;
  // The keys are sorted by name; the save must give exactly this text, so any change of order,
  // line end or spacing fails.
  const std::string written =
      "[VRX_Support]\n"
      "Bps=5\n"
      "Byte=1\n"
      "Cmd_mode=1\n"
      "Com_no=2\n"
      "Debug_mode=0\n"
      "Language=1\n"
      "Party=2\n"
      "Stop=0\n";
  test::WriteFileBytes(f.store.FilePath(), written);
  // The inode taken now lets the test tell a replaced file from one rewritten in place.
  struct stat before {};
  ASSERT_EQ(stat(f.store.FilePath().c_str(), &before), 0);

  ComSettings s;
  std::string folder;
  ASSERT_EQ(LoadSaveSettings(f.store, s, folder, SettingsDirection::Load), 0);
  EXPECT_EQ(s, (ComSettings{.comNo = 2,
                            .baudIndex = 5,
                            .parityIndex = 2,
                            .dataBitsIndex = 1,
                            .stopBitsIndex = 0,
                            .commandMode = 1,
                            .language = 1,
                            .debugMode = 0}));
  EXPECT_EQ(folder, "language2");
  ASSERT_EQ(LoadSaveSettings(f.store, s, folder, SettingsDirection::Save), 0);

  struct stat after {};
  ASSERT_EQ(stat(f.store.FilePath().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // really written again
  EXPECT_EQ(test::ReadFileBytes(f.store.FilePath()), written);
}

// What the loader does not own is still there after a save: another
// program's section, the port paths, the online flag and a key from a newer
// version, with their values.
TEST(ComSettings, UnknownSectionsAndKeysSurviveASave) {
  Fixture f;
  // CRLF line ends, a second section and a quoted value containing a comma are all read back after
  // the save by value, not byte for byte.
  test::WriteFileBytes(f.store.FilePath(),
                       "[Other_Tool]\r\n"
                       "Window=3\r\n"
                       "\r\n"
                       "[VRX_Support]\r\n"
                       "Com_device_2=/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0\r\n"
                       "Com_no=1\r\n"
                       "Future_key=\"a, b\"\r\n"
                       "OnOff_flg=1\r\n");
  ComSettings s;
  std::string folder;
  ASSERT_EQ(LoadSaveSettings(f.store, s, folder, SettingsDirection::Load), 0);
  // Only comNo changes. Bps was missing, so Load filled in the default 3, and the save writes that
  // value, as checked at the end.
  s.comNo = 2;
  ASSERT_EQ(LoadSaveSettings(f.store, s, folder, SettingsDirection::Save), 0);

  // A new store reads the file from disk, so the checks see what was saved rather than what an
  // earlier store still holds.
  platform::SettingsStore fresh = platform::SettingsStore::AtPath(f.store.FilePath());
  EXPECT_EQ(fresh.GetString("Other_Tool", "Window"), "3");
  EXPECT_EQ(fresh.GetString(kSettingsSection, "Com_device_2"),
            "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
  // The quotes around a, b are not part of the value read back.
  EXPECT_EQ(fresh.GetString(kSettingsSection, "Future_key"), "a, b");
  EXPECT_EQ(ReadOnlineFlag(fresh), 1);
  EXPECT_EQ(fresh.GetInt(kSettingsSection, "Com_no", 0), 2);
  EXPECT_EQ(fresh.GetInt(kSettingsSection, "Bps", 0), 3);
}

}  // namespace
}  // namespace vrx::core
