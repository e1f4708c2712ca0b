/*
 * Tests for EnsureRuntimeDir and RuntimePath. EnsureRuntimeDir is expected to take VRX_RUNTIME_DIR
 * as given, else XDG_RUNTIME_DIR plus "vrx-loader", else "/tmp/vrx-loader-" plus the effective
 * uid, and to create the folder with mode 0700. Any existing entry there that is not a private
 * folder of this user must be refused with an error naming the path and left exactly as found. The
 * RuntimePath test checks that escaping maps distinct names to distinct file names.
 */
#include "platform/runtime_dir.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

// lstat reports a symlink's own mode rather than its target's. The 07777 mask drops the file type
// but keeps the setuid, setgid and sticky bits, so 01777 and 0777 compare unequal.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(RuntimeDir, OverrideIsUsedAsGivenAndCreatedPrivate) {
  TempDir tmp;
  // The trailing slash is dropped, because the expected path is tmp / "rt".
  ScopedEnv env("VRX_RUNTIME_DIR", tmp / "rt/");
  ScopedEnv xdg("XDG_RUNTIME_DIR", tmp / "xdg");
  const RuntimeDirResult r = EnsureRuntimeDir();
  ASSERT_EQ(r.error, 0) << r.message;
  EXPECT_EQ(r.path, tmp / "rt");
  EXPECT_EQ(ModeOf(r.path), 0700u);
  // A second call accepts the folder it made.
  EXPECT_EQ(EnsureRuntimeDir().error, 0);
}

TEST(RuntimeDir, FallsBackToXdgRuntimeDir) {
  TempDir tmp;
  ScopedEnv env("VRX_RUNTIME_DIR", "", true);
  ScopedEnv xdg("XDG_RUNTIME_DIR", tmp.Path());
  const RuntimeDirResult r = EnsureRuntimeDir();
  ASSERT_EQ(r.error, 0) << r.message;
  // Here the folder is not the variable's value itself but "vrx-loader" inside it.
  EXPECT_EQ(r.path, tmp / "vrx-loader");
  EXPECT_EQ(ModeOf(r.path), 0700u);
}

// Without XDG_RUNTIME_DIR the folder lives in the shared /tmp, where another
// user may have put something under our name first. The checks run in a
// child with a /tmp of its own (a private mount namespace), so the real /tmp
// is never touched.
TEST(RuntimeDir, TmpFallbackRefusesWhatOthersPutThere) {
  ScopedEnv env("VRX_RUNTIME_DIR", "", true);
  ScopedEnv xdg("XDG_RUNTIME_DIR", "", true);
  const std::string path = "/tmp/vrx-loader-" + std::to_string(geteuid());
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // The checks run in a forked child. Failed expectations there would never reach the parent's
  // test result, so the child writes one report string into the pipe instead.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(out[0]);
    // A new mount namespace, with "/" made private so the tmpfs mounted on /tmp does not spread to
    // the host's mounts. Mode 1777 matches an ordinary shared /tmp. Exit code 77 turns into a
    // skip.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
      _exit(77);
    std::string report;
    // Each check passes only if there is no error and lstat finds mode 0700 at the expected path.
    // A different returned path is appended to the report, so it shows up in the comparison.
    auto check = [&](const char* what) {
      const RuntimeDirResult r = EnsureRuntimeDir();
      struct stat st {};
      const bool ok = r.error == 0 && lstat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == 0700;
      report += std::string(what) + "=" + (ok ? "ok" : "refused") +
                (r.path == path ? "" : "(path " + r.path + ")") + ";";
    };
    check("fresh");
    check("again");
    rmdir(path.c_str());
    mkdir(path.c_str(), 0700);
    // uid and gid 65534 stand for another user. chown needs root, and exit code 78 turns into a
    // skip.
    if (chown(path.c_str(), 65534, 65534) != 0) _exit(78);
    check("squatter");
    rmdir(path.c_str());
    // mkdir's mode is reduced by the umask, so chmod is what guarantees 0777. The cases below use
    // the same pattern.
    mkdir(path.c_str(), 0777);
    chmod(path.c_str(), 0777);
    check("open");
    rmdir(path.c_str());
    mkdir("/tmp/bait", 0700);
    if (symlink("/tmp/bait", path.c_str()) != 0) _exit(80);
    check("symlink");
    if (write(out[1], report.data(), report.size()) < 0) _exit(79);
    _exit(0);
  }
  // The parent closes its write end; otherwise read would never see end of file once the child
  // exits.
  close(out[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "needs root to hand a folder to another user";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Only the first two calls succeed. The second shows that a folder the code made itself is
  // accepted again.
  EXPECT_EQ(report, "fresh=ok;again=ok;squatter=refused;open=refused;symlink=refused;");
}

// Every folder that someone else could read, enter or redirect is refused,
// never quietly used or "repaired".
TEST(RuntimeDir, UnsafeFoldersAreRefused) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path, const std::string& base);
  };
  const Case cases[] = {
      {"group may enter",
       [](const std::string& p, const std::string&) {
         mkdir(p.c_str(), 0750);
         chmod(p.c_str(), 0750);
       }},
      {"others may enter",
       [](const std::string& p, const std::string&) {
         mkdir(p.c_str(), 0701);
         chmod(p.c_str(), 0701);
       }},
      {"world writable",
       [](const std::string& p, const std::string&) {
         mkdir(p.c_str(), 0777);
         // World writable with the sticky bit, as /tmp itself is. Owner-only deletion is still
         // refused.
         chmod(p.c_str(), 01777);
       }},
      {"symlink to a private folder",
       [](const std::string& p, const std::string& base) {
         const std::string real = base + "/real";
         mkdir(real.c_str(), 0700);
         // ASSERT works inside these lambdas because they return void. Captureless lambdas convert
         // to the make function pointer.
         ASSERT_EQ(symlink(real.c_str(), p.c_str()), 0);
       }},
      {"dangling symlink",
       [](const std::string& p, const std::string& base) {
         ASSERT_EQ(symlink((base + "/nowhere").c_str(), p.c_str()), 0);
       }},
      {"a regular file",
       [](const std::string& p, const std::string&) { test::WriteFileBytes(p, "x"); }},
      {"owned by another user",
       [](const std::string& p, const std::string&) {
         mkdir(p.c_str(), 0700);
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root can chown, so other users skip this case.
    if (std::string(c.what) == "owned by another user" && geteuid() != 0) continue;  // needs chown
    TempDir tmp;
    const std::string path = tmp / "rt";
    c.make(path, tmp.Path());
    // Taken before the call, so any chmod "repair" by EnsureRuntimeDir would show as a changed
    // mode.
    const mode_t before = ModeOf(path);
    ScopedEnv env("VRX_RUNTIME_DIR", path);
    const RuntimeDirResult r = EnsureRuntimeDir();
    EXPECT_NE(r.error, 0);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_EQ(ModeOf(path), before);
  }
}

TEST(RuntimeDir, XdgSymlinkIsRefusedToo) {
  TempDir tmp;
  ScopedEnv env("VRX_RUNTIME_DIR", "", true);
  ScopedEnv xdg("XDG_RUNTIME_DIR", tmp.Path());
  mkdir((tmp / "elsewhere").c_str(), 0700);
  ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "vrx-loader").c_str()), 0);
  // Under XDG_RUNTIME_DIR a symlink must give exactly ELOOP, not only some nonzero error.
  EXPECT_EQ(EnsureRuntimeDir().error, ELOOP);
}

// Only '/', '%', NUL and the names "." and ".." are escaped, as '%' and two hex digits. Escaping
// '%' itself keeps "%2F" apart from "/". "..." stays as it is because it is an ordinary file name.
TEST(RuntimePath, EscapesOnlyWhatCannotStandInAFileName) {
  const struct {
    std::string name;
    const char* file;
  } cases[] = {
      {"COM_HANDLE", "COM_HANDLE.lock"},
      {"VRX loader1", "VRX loader1.lock"},
      {"a/b", "a%2Fb.lock"},
      {"50%", "50%25.lock"},
      {"%2F", "%252F.lock"},
      {std::string("n\0l", 3), "n%00l.lock"},
      {".", "%2E.lock"},
      {"..", "%2E%2E.lock"},
      {"...", "....lock"},
  };
  // Every produced path must be new, which proves no two names share a file.
  std::set<std::string> seen;
  for (const auto& c : cases) {
    const std::string p = RuntimePath("/run/x", c.name, ".lock");
    EXPECT_EQ(p, std::string("/run/x/") + c.file);
    EXPECT_TRUE(seen.insert(p).second) << "two names share " << p;
  }
  // An empty suffix adds nothing after the name.
  EXPECT_EQ(RuntimePath("/run/x", "TrendBuffer", ""), "/run/x/TrendBuffer");
}

}  // namespace
}  // namespace vrx::platform
