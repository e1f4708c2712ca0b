/*
 * Tests two platform queries: SystemPrimaryLanguage, which maps the locale given by LC_ALL,
 * LC_MESSAGES and LANG to a number, and ExecutableDir, which gives the absolute folder of the
 * running program.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/platform/peer.h"
#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

// The first non-empty variable among LC_ALL, LC_MESSAGES and LANG decides, and an empty one is
// skipped. Locales starting "ja" give 0x11, "zh" give 0x04, "en", C, POSIX or none give 0x09, and
// others give 0. "jam_JM" gives 0, so "ja" must be the whole language part, and "de_DE" in LC_ALL
// gives 0 despite "ja" below it.
TEST(SystemInfo, PrimaryLanguageFollowsTheCLibraryOrder) {
  const struct {
    const char* lcAll;  // nullptr: unset
    const char* lcMessages;
    const char* lang;
    int expected;
  } cases[] = {
      {"ja_JP.UTF-8", nullptr, nullptr, 0x11},
      {nullptr, nullptr, "ja_JP.eucJP", 0x11},
      {nullptr, nullptr, "ja", 0x11},
      {nullptr, "zh_CN.GB2312", "en_US.UTF-8", 0x04},
      {nullptr, nullptr, "zh_TW", 0x04},
      {nullptr, nullptr, "en_GB.UTF-8@euro", 0x09},
      {nullptr, nullptr, "C", 0x09},
      {nullptr, nullptr, "C.UTF-8", 0x09},
      {nullptr, nullptr, "POSIX", 0x09},
      {nullptr, nullptr, nullptr, 0x09},
      {nullptr, nullptr, "de_DE.UTF-8", 0},
      {nullptr, nullptr, "jam_JM", 0},
      {"de_DE.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", 0},
      {"", "ja_JP.UTF-8", "en_US", 0x11},
      {"", "", "zh_HK", 0x04},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " +
                 (c.lcMessages ? c.lcMessages : "-") + " / " + (c.lang ? c.lang : "-"));
    // The third argument unsets the variable when the case has nullptr.
    test::ScopedEnv all("LC_ALL", c.lcAll ? c.lcAll : "", c.lcAll == nullptr);
    test::ScopedEnv messages("LC_MESSAGES", c.lcMessages ? c.lcMessages : "",
                             c.lcMessages == nullptr);
    test::ScopedEnv lang("LANG", c.lang ? c.lang : "", c.lang == nullptr);
    EXPECT_EQ(SystemPrimaryLanguage(), c.expected);
  }
}

TEST(SystemInfo, ExecutableDirIsTheFolderOfTheRunningProgram) {
  namespace fs = std::filesystem;
  // The folder holds the very file this process runs.
  const fs::path dir = ExecutableDir();
  ASSERT_TRUE(dir.is_absolute()) << dir;
  struct stat self {};
  // Files are compared by device and inode rather than by path, so links or another spelling of
  // the folder do not affect the match.
  ASSERT_EQ(stat("/proc/self/exe", &self), 0);
  bool found = false;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st {};
    if (stat(entry.path().c_str(), &st) == 0 && st.st_dev == self.st_dev &&
        st.st_ino == self.st_ino)
      found = true;
  }
  EXPECT_TRUE(found) << dir;

  // Another program, started by its full path, reports its own folder.
  test::TempDir tmp;
  test::ScopedEnv env("VRX_RUNTIME_DIR", tmp / "rt");
  test::Peer peer;
  // canonical resolves links in the peer's path, so it can be compared with the folder the peer
  // reports.
  EXPECT_EQ(fs::path(peer.Ask("exedir")),
            fs::canonical(test::TestBinary("platform_peer")).parent_path());
}

}  // namespace
}  // namespace vrx::platform
