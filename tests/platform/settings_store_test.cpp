/*
 * Tests SettingsStore, a key store whose files follow QSettings' INI text format. It covers the
 * default file place, how values parse and are written, and how saving behaves. Each test builds a
 * store from the standard place or with AtPath on a file in a fresh temporary folder, sets values
 * with SetInt, SetInts or SetString, and checks either the raw bytes on disk or what a newly
 * opened store reads. Set calls return 0 on success and an error number otherwise. A store reads
 * its cached copy until Reload, so tests reopen stores to see what was saved. Permission tests
 * fork a child that drops to another user when running as root.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

// The section most tests write under. Sections are case-sensitive, so "vrx_support" is a different
// section.
const char kSection[] = "VRX_Support";

// Sorting makes the result comparable to an expected vector whatever order the directory yields;
// used to show that no temporary or lock file remains after a save.
std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Members initialize in declaration order, so tmp_ exists before file_ is built from it. The space
// in the file name makes every test exercise a path with a blank.
class SettingsStoreTest : public ::testing::Test {
 protected:
  test::TempDir tmp_;
  std::string file_ = tmp_ / "VRX loader.conf";
};

// With XDG_CONFIG_HOME set, the path is <XDG_CONFIG_HOME>/<organization>/<application>.conf. With
// it unset, $HOME/.config takes its place.
TEST_F(SettingsStoreTest, StandardPlaceFollowsXdgConfigHomeThenHome) {
  {
    test::ScopedEnv xdg("XDG_CONFIG_HOME", tmp_ / "cfg");
    SettingsStore s("Talvenko Systems", "VRX loader");
    EXPECT_EQ(s.FilePath(), tmp_ / "cfg/Talvenko Systems/VRX loader.conf");
    // The save must create the missing organization folder before it can write the file.
    ASSERT_EQ(s.SetInt(kSection, "Com_no", 2), 0);
    struct stat st {};
    ASSERT_EQ(stat((tmp_ / "cfg/Talvenko Systems").c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFileBytes(s.FilePath()), "[VRX_Support]\nCom_no=2\n");
  }
  // The third argument true unsets the variable rather than setting it to "".
  test::ScopedEnv xdg("XDG_CONFIG_HOME", "", true);
  test::ScopedEnv home("HOME", tmp_ / "home");
  SettingsStore s("Talvenko Systems", "VRX loader");
  EXPECT_EQ(s.FilePath(), tmp_ / "home/.config/Talvenko Systems/VRX loader.conf");
}

// Before any file exists, GetInt returns its fallback and GetString an empty optional; the
// reopened store must read back every value set here.
TEST_F(SettingsStoreTest, ValuesSurviveAReopen) {
  {
    SettingsStore s = SettingsStore::AtPath(file_);
    EXPECT_EQ(s.GetInt(kSection, "Com_no", 1), 1);
    EXPECT_FALSE(s.GetString(kSection, "Com_device_1"));
    ASSERT_EQ(s.SetInt(kSection, "Com_no", 3), 0);
    ASSERT_EQ(s.SetString(kSection, "Com_device_1", "/dev/ttyUSB0"), 0);
    // SetInts writes several keys of one section in one call. Com_no, set to 3 just before,
    // becomes 4; the file check below shows keys stored sorted, not in call order.
    ASSERT_EQ(s.SetInts(kSection, {{"Baud", 19200}, {"Parity", -1}, {"Com_no", 4}}), 0);
    EXPECT_EQ(s.GetInt(kSection, "Com_no", 1), 4);
  }
  SettingsStore s = SettingsStore::AtPath(file_);
  EXPECT_EQ(s.GetInt(kSection, "Com_no", 1), 4);
  EXPECT_EQ(s.GetInt(kSection, "Baud", 0), 19200);
  EXPECT_EQ(s.GetInt(kSection, "Parity", 0), -1);
  EXPECT_EQ(s.GetString(kSection, "Com_device_1"), "/dev/ttyUSB0");
  // Keys and sections are case-sensitive.
  EXPECT_EQ(s.GetInt(kSection, "com_no", -9), -9);
  EXPECT_EQ(s.GetInt("vrx_support", "Com_no", -9), -9);
  // QSettings' layout: keys sorted, one line each, LF.
  EXPECT_EQ(ReadFileBytes(file_),
            "[VRX_Support]\nBaud=19200\nCom_device_1=/dev/ttyUSB0\nCom_no=4\nParity=-1\n");
}

// GetInt takes only an optional sign and decimal digits, allowing blanks around them and
// surrounding quotes, and only within int range; anything else gives the fallback. For example,
// "2147483648" is INT_MAX + 1, so it reads as 777.
TEST_F(SettingsStoreTest, OnlyWholeIntegersCount) {
  const struct {
    const char* raw;
    int expected;  // 777 = the fallback
  } cases[] = {
      {"12", 12},
      {"  12  ", 12},
      {"-7", -7},
      {"+5", 5},
      {"007", 7},
      {"\" 42 \"", 42},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", 777},
      {"-2147483649", 777},
      {"99999999999999999999999", 777},
      {"12abc", 777},
      {"abc", 777},
      {"", 777},
      {"-", 777},
      {"+", 777},
      {"0x10", 777},
      {"1 2", 777},
      {"1.5", 777},
      {"--1", 777},
      {"@Invalid()", 777},
  };
  // Counter that gives each case its own file name.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("value: [") + c.raw + "]");
    // A file each: the same path rewritten to the same length at once may
    // read from QSettings' copy.
    const std::string file = tmp_ / std::to_string(++n) + ".conf";
    // The raw line is written directly, bypassing the store, so the case controls exactly what the
    // parser sees.
    WriteFileBytes(file, std::string("[VRX_Support]\nCom_no=") + c.raw + "\n");
    SettingsStore s = SettingsStore::AtPath(file);
    EXPECT_EQ(s.GetInt(kSection, "Com_no", 777), c.expected);
  }
}

// A file as QSettings (or a person) writes it: the values must read as
// QSettings would give them.
TEST_F(SettingsStoreTest, ReadsQSettingsFiles) {
  // CRLF line endings, a key before any section, a ';' comment, padded keys and values, quoting,
  // escapes, doubled '@', @ByteArray, encoded keys, a repeated key and a "[%General]" header, all
  // as QSettings reads them.
  WriteFileBytes(file_,
                 "\xEF\xBB\xBF"
                 "[General]\r\n"
                 "top=1\r\n"
                 "\r\n"
                 "; a comment=not a key\r\n"
                 "[VRX_Support]\r\n"
                 "plain=/dev/serial/by-id/usb-FTDI_FT232R-if00\r\n"
                 "  spaced  =  value with blanks  \r\n"
                 "quoted=\"a, b; c = d\"\r\n"
                 "escapes=\"tab\\there \\\"q\\\" back\\\\slash\\nline\"\r\n"
                 "hex=\\x41\\x42-C\r\n"
                 "lead=\"  two blanks\"\r\n"
                 "at=@@home\r\n"
                 "bytes=@ByteArray(raw)\r\n"
                 "utf8=\xE6\x97\xA5\xE6\x9C\xAC\r\n"
                 "my%20key=escaped key\r\n"
                 "sub\\key=slash\r\n"
                 "%U65E5=wide\r\n"
                 "dup=first\r\n"
                 "dup=second\r\n"
                 "[%General]\r\n"
                 "x=real group\r\n");
  SettingsStore s = SettingsStore::AtPath(file_);
  // Section "" is the [General] group. In keys, %20 decodes to a blank and '\' to '/'. For a
  // repeated key the last line wins.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"", "top", "1"},
      {kSection, "plain", "/dev/serial/by-id/usb-FTDI_FT232R-if00"},
      {kSection, "spaced", "value with blanks"},
      {kSection, "quoted", "a, b; c = d"},
      {kSection, "escapes", "tab\there \"q\" back\\slash\nline"},
      {kSection, "hex", "AB-C"},
      {kSection, "lead", "  two blanks"},
      {kSection, "at", "@home"},
      {kSection, "bytes", "raw"},
      {kSection, "utf8", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {kSection, "my key", "escaped key"},
      {kSection, "sub/key", "slash"},
      {kSection, "\xE6\x97\xA5", "wide"},
      {kSection, "dup", "second"},
      {"General", "x", "real group"},
  };
  // Each expected value is compared as a present optional, so a missing key fails distinctly from
  // a wrong value.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(s.GetString(c.section, c.key), std::optional<std::string>(c.value));
  }
  // A line starting with ';' is a comment, so the text before its '=' is not a key.
  EXPECT_FALSE(s.GetString("", "; a comment"));
  // "[General]" maps to section "", while "[%General]" is a separate group named "General". Its
  // key x must not appear in "".
  EXPECT_FALSE(s.GetString("", "x"));
}

// Values containing ',', ';', '=' or a leading blank are quoted. '"' and '\' are escaped, and tab
// and newline become \t and \n. Other control bytes become \x escapes, and a following hex-digit
// character is escaped too so it cannot join the escape: "\x01F" is written as \x1\x46. A leading
// '@' is doubled, a blank in a key becomes %20 and '/' becomes '\'. Bytes that are not UTF-8 go
// into @ByteArray(...).
TEST_F(SettingsStoreTest, WritesTextsTheWayQSettingsDoes) {
  const struct {
    std::string key;
    std::string value;
    const char* line;
  } cases[] = {
      {"plain", "/dev/ttyS0", "plain=/dev/ttyS0"},
      {"list", "a,b", "list=\"a,b\""},
      {"semi", "x;y", "semi=\"x;y\""},
      {"eq", "k=v", "eq=\"k=v\""},
      {"blank", " lead", "blank=\" lead\""},
      {"quote", "say \"hi\"", "quote=say \\\"hi\\\""},
      {"slash", "C:\\dir", "slash=C:\\\\dir"},
      {"ctl", "a\tb\nc", "ctl=a\\tb\\nc"},
      {"low", std::string("\x01") + "F\x1f", "low=\\x1\\x46\\x1f"},
      {"at", "@x", "at=@@x"},
      {"my key", "v", "my%20key=v"},
      {"a/b", "v", "a\\b=v"},
      {"empty", "", "empty="},
      // Not UTF-8 (a Shift-JIS text): kept byte for byte.
      {"sjis", "\x83\x65\x83\x58", "sjis=@ByteArray(\\x83\\x65\\x83X)"},
  };
  {
    // All values are written by one store that goes out of scope before the raw text is read.
    SettingsStore s = SettingsStore::AtPath(file_);
    for (const auto& c : cases) ASSERT_EQ(s.SetString(kSection, c.key, c.value), 0);
  }
  const std::string text = ReadFileBytes(file_);
  SettingsStore s = SettingsStore::AtPath(file_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Wrapping the expected line in newlines matches whole lines only, so "at=@@x" cannot match
    // inside another line. The file ending in LF lets the last key line match too.
    EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
    // A fresh store reads every value back unchanged, so writing and parsing round-trip.
    EXPECT_EQ(s.GetString(kSection, c.key), c.value);
  }
}

// Another program's sections and keys, and ours that we do not set, keep
// their values. Comments and the order of lines are QSettings' to choose.
TEST_F(SettingsStoreTest, SavingKeepsEveryOtherValue) {
  // Com_no appears twice here, and the later line (5) is in force. Another program's sections, a
  // comment and a key before any section surround ours.
  WriteFileBytes(file_,
                 "top=1\n"
                 "\n"
                 "[Zeta]\n"
                 "; a comment\n"
                 "b = 2\n"
                 "a=\"x, y\"\n"
                 "\n"
                 "[VRX_Support]\n"
                 "Lang=2\n"
                 "Com_no=1\n"
                 "Com_no=5\n"
                 "Com_device_3=/dev/serial/by-id/usb-FTDI_FT232R-if00\n"
                 "\n"
                 "[Alpha]\n"
                 "k=v\n");
  {
    SettingsStore s = SettingsStore::AtPath(file_);
    EXPECT_EQ(s.GetInt(kSection, "Com_no", 0), 5);  // the later line is in force
    // One existing key changed and one added, then a set in a section the file lacks; each call is
    // a full save.
    ASSERT_EQ(s.SetInts(kSection, {{"Com_no", 3}, {"New", 7}}), 0);
    ASSERT_EQ(s.SetInt("Fresh", "f", 9), 0);
  }
  SettingsStore s = SettingsStore::AtPath(file_);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } kept[] = {
      {"", "top", "1"},
      {"Zeta", "b", "2"},
      {"Zeta", "a", "x, y"},
      {kSection, "Lang", "2"},
      {kSection, "Com_no", "3"},
      {kSection, "New", "7"},
      {kSection, "Com_device_3", "/dev/serial/by-id/usb-FTDI_FT232R-if00"},
      {"Alpha", "k", "v"},
      {"Fresh", "f", "9"},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(s.GetString(c.section, c.key), std::optional<std::string>(c.value));
  }
  const std::string text = ReadFileBytes(file_);
  // After the save, neither duplicate line remains; only the value 3 just set is written.
  EXPECT_EQ(text.find("Com_no=5"), std::string::npos) << text;
  EXPECT_EQ(text.find("Com_no=1"), std::string::npos) << text;
}

// The file is replaced by a new one renamed over it, never rewritten in
// place: a reader sees the old or the new file, and a save that cannot
// create its temporary file leaves the old one as it was.
TEST_F(SettingsStoreTest, SavingReplacesTheFileWhole) {
  // Starting content whose bytes must survive unchanged when a save fails.
  const std::string content = "[VRX_Support]\nCom_no=4\n";
  WriteFileBytes(file_, content);
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(file_.c_str(), &before), 0);
  SettingsStore s = SettingsStore::AtPath(file_);
  ASSERT_EQ(s.SetInt(kSection, "Com_no", 5), 0);
  ASSERT_EQ(stat(file_.c_str(), &after), 0);
  // A different inode shows the file was replaced by a rename, not written through the old inode.
  EXPECT_NE(before.st_ino, after.st_ino);
  // No temporary or lock file is left behind.
  EXPECT_EQ(FolderEntries(tmp_.Path()), std::vector<std::string>{"VRX loader.conf"});

  // A folder we may not write in, holding a file we may write: the save
  // fails instead of writing the file in place. As another user when we run
  // as root, who may write anywhere. A line QSettings cannot make out must
  // not hide the failure.
  const std::string contents[] = {content, content + "not a setting\n"};
  // The second content adds a line the parser cannot read, to check that such a line does not turn
  // a failed save into a reported success.
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    SCOPED_TRACE(contents[i]);
    test::TempDir dir;
    const std::string file = dir / "VRX loader.conf";
    WriteFileBytes(file, contents[i]);
    // The file is writable by anyone but its folder is not. A rename into the folder fails, while
    // an in-place write would succeed, so only an in-place write could change the file.
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The group is changed before the user because, once root is dropped, setgid would be
      // refused. Exit codes 10 to 12 name the step that failed.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
      SettingsStore child = SettingsStore::AtPath(file);
      if (child.GetInt(kSection, "Com_no", 0) != 4) _exit(11);
      if (child.SetInt(kSection, "Com_no", 6) == 0) _exit(12);
      _exit(0);
    }
    int status = 0;
    // The child must exit normally with status 0, meaning the read saw 4 and the save reported
    // failure.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
    // The file must still hold exactly its old bytes, the unreadable line included.
    EXPECT_EQ(ReadFileBytes(file), contents[i]);
  }
}

// Both a and b start with the same file.
TEST_F(SettingsStoreTest, WritesOfAnotherStoreAreKept) {
  SettingsStore a = SettingsStore::AtPath(file_);
  SettingsStore b = SettingsStore::AtPath(file_);
  ASSERT_EQ(b.SetInt(kSection, "FromB", 1), 0);
  // b's save does not reach a's cached copy.
  EXPECT_EQ(a.GetInt(kSection, "FromB", 0), 0);  // a reads its cached copy
  ASSERT_EQ(a.SetInt(kSection, "FromA", 2), 0);
  SettingsStore c = SettingsStore::AtPath(file_);
  // c opens the file fresh after a's save, and FromB is still there, so a's save kept b's key
  // instead of writing only a's own cached values.
  EXPECT_EQ(c.GetInt(kSection, "FromA", 0), 2);
  EXPECT_EQ(c.GetInt(kSection, "FromB", 0), 1);
  ASSERT_EQ(b.SetInt(kSection, "FromA", 5), 0);
  // Reload drops the cached copy and reads the file again, picking up b's latest FromA.
  a.Reload();
  EXPECT_EQ(a.GetInt(kSection, "FromA", 0), 5);
}

// A directory at the file's path can be neither read nor replaced: GetInt gives its fallback and
// SetInt returns an error.
TEST_F(SettingsStoreTest, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
  // A folder where the file should be.
  ASSERT_EQ(mkdir(file_.c_str(), 0700), 0);
  SettingsStore s = SettingsStore::AtPath(file_);
  EXPECT_EQ(s.GetInt(kSection, "Com_no", 6), 6);
  EXPECT_NE(s.SetInt(kSection, "Com_no", 1), 0);
  ASSERT_EQ(rmdir(file_.c_str()), 0);

  // A file we have no permission to read. root reads everything, so the
  // check runs as another user in a child process.
  const std::string content = "[VRX_Support]\nCom_no=4\n";
  WriteFileBytes(file_, content);
  ASSERT_EQ(chmod(file_.c_str(), 0), 0);
  // The folder is opened to everyone so that a rename into it would be allowed; the save must
  // still fail because the file could not be read, which would otherwise lose its contents.
  ASSERT_EQ(chmod(tmp_.Path().c_str(), 0777), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    SettingsStore child = SettingsStore::AtPath(file_);
    if (child.GetInt(kSection, "Com_no", 6) != 6) _exit(11);
    // EACCES in particular, not just any error, is expected for a file without read permission.
    if (child.SetInt(kSection, "Com_no", 1) != EACCES) _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Read permission comes back so the parent can check that the file is byte for byte unchanged.
  ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
  EXPECT_EQ(ReadFileBytes(file_), content);
}

// After the save, file_ is still a symlink and the target holds the new text, so the save writes
// the link's target instead of putting a plain file in place of the link.
TEST_F(SettingsStoreTest, SavingThroughASymlinkReplacesItsTarget) {
  ASSERT_EQ(mkdir((tmp_ / "dotfiles").c_str(), 0700), 0);
  WriteFileBytes(tmp_ / "dotfiles/real.conf", "[VRX_Support]\nCom_no=1\n");
  ASSERT_EQ(symlink((tmp_ / "dotfiles/real.conf").c_str(), file_.c_str()), 0);
  SettingsStore s = SettingsStore::AtPath(file_);
  ASSERT_EQ(s.SetInt(kSection, "Com_no", 2), 0);
  struct stat st {};
  ASSERT_EQ(lstat(file_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileBytes(tmp_ / "dotfiles/real.conf"), "[VRX_Support]\nCom_no=2\n");
}

}  // namespace
}  // namespace vrx::platform
