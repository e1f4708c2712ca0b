// The atomic save on real files: modes, read-only files, symlinks, and the
// temporary files of writers that were killed halfway.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Sets the umask for a test and puts the old one back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFile, AReplacedFileKeepsItsMode) {
  test::TempDir dir;
  const std::string path = dir / "plant.dat";
  ScopedUmask mask(022);
  for (mode_t mode : {0600, 0640, 0604, 0660, 0755}) {
    SCOPED_TRACE(mode);
    test::WriteFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(WriteFileAtomically(path, "new contents"), 0);
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(test::ReadFileBytes(path), "new contents");
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"plant.dat"});
}

TEST(AtomicFile, ANewFileGetsTheModeOfAPlainCreate) {
  test::TempDir dir;
  for (mode_t umaskValue : {022, 077, 027, 002}) {
    SCOPED_TRACE(umaskValue);
    ScopedUmask mask(umaskValue);
    const std::string path = dir / ("new" + std::to_string(umaskValue));
    ASSERT_EQ(WriteFileAtomically(path, "x"), 0);
    EXPECT_EQ(ModeOf(path), 0666 & ~umaskValue);
    EXPECT_EQ(::umask(umaskValue), umaskValue) << "the umask is left as it was";
  }
}

// The umask belongs to the whole process: a save that set it to 0 even for
// a moment would give a file another thread creates meanwhile mode 0666. A
// child in which the umask call kills the process saves a new file and
// replaces an existing one.
TEST(AtomicFile, NeverChangesTheUmask) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "old.dat", "old");
  constexpr int kNoSeccomp = 77;
  const pid_t pid = ::fork();
  if (pid == 0) {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_umask, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      ::_exit(kNoSeccomp);
    const bool ok = WriteFileAtomically(dir / "new.dat", "new") == 0 &&
                    WriteFileAtomically(dir / "old.dat", "replaced") == 0;
    ::_exit(ok ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoSeccomp)
    GTEST_SKIP() << "no seccomp filters here";
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::ReadFileBytes(dir / "old.dat"), "replaced");
}

// Tests may run as root, who may write any file: the read-only case is made
// with the mode bits, which the save honours for everyone.
TEST(AtomicFile, RefusesAReadOnlyFileAFolderAndAPipe) {
  test::TempDir dir;
  const std::string path = dir / "kept.dat";
  test::WriteFileBytes(path, "precious");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(CheckReplaceable(path), EACCES);
  EXPECT_EQ(WriteFileAtomically(path, "overwritten"), EACCES);
  EXPECT_EQ(test::ReadFileBytes(path), "precious");
  EXPECT_EQ(ModeOf(path), 0444);

  fs::create_directory(dir / "folder");
  EXPECT_EQ(CheckReplaceable(dir / "folder"), EISDIR);
  EXPECT_EQ(WriteFileAtomically(dir / "folder", "x"), EISDIR);
  EXPECT_EQ(WriteFileAtomically(dir.Path() + "/folder/", "x"), EISDIR);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));

  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(CheckReplaceable(dir / "pipe"), EINVAL);
  EXPECT_EQ(WriteFileAtomically(dir / "pipe", "x"), EINVAL);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));

  EXPECT_EQ(CheckReplaceable(dir / "missing/p.dat"), ENOENT);
  EXPECT_EQ(CheckReplaceable(dir / "fresh.dat"), 0);
  EXPECT_FALSE(fs::exists(dir / "fresh.dat")) << "checking writes nothing";
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder", "kept.dat", "pipe"}));
}

TEST(AtomicFile, WritesThroughASymlinkToItsTarget) {
  test::TempDir dir;
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "links");
  const std::string real = dir / "data/real.dat";
  test::WriteFileBytes(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("../data/real.dat", dir / "links/plant.dat");  // relative to its folder
  fs::create_symlink(dir / "links/plant.dat", dir / "links/chain.dat");

  ASSERT_EQ(WriteFileAtomically(dir / "links/chain.dat", "new"), 0);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "links/plant.dat")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "links/chain.dat")));
  EXPECT_EQ(fs::read_symlink(dir / "links/plant.dat"), "../data/real.dat");
  EXPECT_EQ(test::ReadFileBytes(real), "new");
  EXPECT_EQ(ModeOf(real), 0600);

  // A link whose target does not exist yet creates the target.
  fs::create_symlink("../data/later.dat", dir / "links/later.dat");
  ASSERT_EQ(WriteFileAtomically(dir / "links/later.dat", "later"), 0);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "links/later.dat")));
  EXPECT_EQ(test::ReadFileBytes(dir / "data/later.dat"), "later");

  // A read-only target is refused through its link too.
  ASSERT_EQ(::chmod(real.c_str(), 0400), 0);
  EXPECT_EQ(WriteFileAtomically(dir / "links/plant.dat", "no"), EACCES);
  EXPECT_EQ(test::ReadFileBytes(real), "new");

  fs::create_symlink("loop2", dir / "links/loop1");
  fs::create_symlink("loop1", dir / "links/loop2");
  EXPECT_EQ(WriteFileAtomically(dir / "links/loop1", "x"), ELOOP);

  EXPECT_EQ(Names(dir / "data"), (std::vector<std::string>{"later.dat", "real.dat"}));
  EXPECT_EQ(Names(dir / "links"),
            (std::vector<std::string>{"chain.dat", "later.dat", "loop1", "loop2", "plant.dat"}));
}

// The kernel's rule for links in shared folders, which the save applies
// itself because it renames onto the link's target.
TEST(AtomicFile, LinksInSharedFoldersAreFollowedOnlyWhereTheKernelWouldFollowThem) {
  constexpr uid_t kUser = 1000, kOther = 65534, kRoot = 0;
  const struct {
    uid_t follower, linkOwner, folderOwner;
    mode_t folderMode;
    bool followed;
  } cases[] = {
      {kUser, kUser, kRoot, 01777, true},     // one's own link in /tmp
      {kUser, kOther, kRoot, 01777, false},   // planted in /tmp by another user
      {kRoot, kOther, kRoot, 01777, false},   // root is no exception
      {kUser, kOther, kOther, 01777, true},   // the folder's owner's link
      {kUser, kOther, kRoot, 01773, false},   // any sticky folder everyone may write
      {kUser, kOther, kRoot, 00777, true},    // not sticky
      {kUser, kOther, kRoot, 01775, true},    // sticky, not writable by everyone
      {kUser, kOther, kOther, 00755, true},   // an ordinary folder
      {kUser, kOther, kRoot, 041777, false},  // the type bits do not matter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.follower << " " << c.linkOwner << " " << c.folderOwner
                                      << " " << std::oct << c.folderMode);
    EXPECT_EQ(MayFollowLink(c.follower, c.linkOwner, c.folderOwner, c.folderMode), c.followed);
  }
}

TEST(AtomicFile, ALinkAnotherUserPlantedInASharedFolderIsNotWrittenThrough) {
  test::TempDir dir;
  fs::create_directories(dir / "shared");
  fs::create_directories(dir / "private");
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  const std::string victim = dir / "private/victim.dat";
  const std::string link = dir / "shared/plant.dat";
  test::WriteFileBytes(victim, "precious");
  fs::create_symlink(victim, link);

  // One's own link there is followed.
  ASSERT_EQ(WriteFileAtomically(link, "mine"), 0);
  EXPECT_EQ(test::ReadFileBytes(victim), "mine");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(RefusedLinkText(link), "");

  // A link of another user takes root to give it away.
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to be made";
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  EXPECT_EQ(CheckReplaceable(link), EACCES);
  EXPECT_EQ(WriteFileAtomically(link, "replaced"), EACCES);
  EXPECT_EQ(test::ReadFileBytes(victim), "mine");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(Names(dir / "private"), std::vector<std::string>{"victim.dat"});
  EXPECT_EQ(Names(dir / "shared"), std::vector<std::string>{"plant.dat"});
  std::string target, refused;
  EXPECT_EQ(ResolveWriteTarget(link, target, &refused), EACCES);
  EXPECT_EQ(refused, link);
  const std::string why = RefusedLinkText(link);
  EXPECT_NE(why.find("the link " + link + " "), std::string::npos) << why;
  EXPECT_NE(why.find("not followed"), std::string::npos) << why;
  // Further along a chain, too.
  fs::create_symlink(link, dir / "private/chain.dat");
  EXPECT_EQ(WriteFileAtomically(dir / "private/chain.dat", "replaced"), EACCES);
  EXPECT_EQ(test::ReadFileBytes(victim), "mine");
  ASSERT_EQ(::unlink((dir / "private/chain.dat").c_str()), 0);

  // The folder's owner's link, and any link in a folder that is not
  // sticky, are followed.
  ASSERT_EQ(::chown((dir / "shared").c_str(), 65534, 65534), 0);
  EXPECT_EQ(WriteFileAtomically(link, "owner's"), 0);
  EXPECT_EQ(test::ReadFileBytes(victim), "owner's");
  ASSERT_EQ(::chown((dir / "shared").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 0777), 0);
  EXPECT_EQ(WriteFileAtomically(link, "not sticky"), 0);
  EXPECT_EQ(test::ReadFileBytes(victim), "not sticky");
}

// A writer stopped in the middle of a save: a child process whose file size
// limit cuts its write short, and whose SIGXFSZ handler then waits on a
// pipe. It holds its temporary file, alive, until the test kills it.
class HalfwayWriter {
 public:
  explicit HalfwayWriter(const std::string& path) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      readyFd_ = ready[1];
      releaseFd_ = release[0];
      struct sigaction sa {};
      sa.sa_handler = [](int) {
        char c = 'h';
        [[maybe_unused]] ssize_t w = ::write(readyFd_, &c, 1);
        [[maybe_unused]] ssize_t r = ::read(releaseFd_, &c, 1);  // until killed
      };
      ::sigaction(SIGXFSZ, &sa, nullptr);
      const rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::_exit(WriteFileAtomically(path, std::string(1 << 20, 'n')) == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release[0]);
    releaseWriteFd_ = release[1];
    char c = 0;
    halfway_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~HalfwayWriter() {
    Kill();
    ::close(releaseWriteFd_);
  }
  bool Halfway() const { return halfway_; }
  pid_t Pid() const { return pid_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  static inline int readyFd_ = -1;
  static inline int releaseFd_ = -1;
  pid_t pid_ = -1;
  int releaseWriteFd_ = -1;
  bool halfway_ = false;
};

TEST(AtomicFile, TemporariesOfKilledWritersAreRemovedByTheNextSave) {
  test::TempDir dir;
  fs::create_directories(dir / "data");
  const std::string real = dir / "data/plant.dat";
  test::WriteFileBytes(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("data/plant.dat", dir / "link.dat");

  HalfwayWriter writer(dir / "link.dat");
  ASSERT_TRUE(writer.Halfway());
  // Its temporary file lies beside the target, not beside the link, named
  // after the target and the writer, and no wider than the target.
  const std::string prefix = ".plant.dat.vrx-tmp-" + std::to_string(writer.Pid()) + "-";
  std::vector<std::string> names = Names(dir / "data");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
  EXPECT_EQ(ModeOf(dir / ("data/" + names[0])), 0600);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"data", "link.dat"}));

  // Temporaries that are not ours, or not of this file, stay.
  test::WriteFileBytes(dir / "data/.plant.dat.vrx-tmp-notours", "?");
  test::WriteFileBytes(dir / "data/.other.dat.vrx-tmp-1-1-00000000", "?");
  // Our own pid with another start time: a process of earlier whose pid
  // came round again.
  test::WriteFileBytes(
      dir / ("data/.plant.dat.vrx-tmp-" + std::to_string(::getpid()) + "-1-0000abcd"), "?");

  // A writer that still runs keeps its file.
  ASSERT_EQ(WriteFileAtomically(real, "saved while the other writes"), 0);
  names = Names(dir / "data");
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [&](const std::string& n) { return n.rfind(prefix, 0) == 0; }),
            1);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".plant.dat.vrx-tmp-notours"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".other.dat.vrx-tmp-1-1-00000000"), 1);
  EXPECT_EQ(names.size(), 4u) << "the pid that came round again was removed";

  // Killed, it is gone: the next save removes what it left.
  writer.Kill();
  EXPECT_EQ(RemoveStaleTemporaries(dir / "link.dat"), 1);
  HalfwayWriter second(real);
  ASSERT_TRUE(second.Halfway());
  second.Kill();
  ASSERT_EQ(WriteFileAtomically(dir / "link.dat", "saved"), 0);
  EXPECT_EQ(test::ReadFileBytes(real), "saved");
  EXPECT_EQ(ModeOf(real), 0600);
  EXPECT_EQ(Names(dir / "data"),
            (std::vector<std::string>{".other.dat.vrx-tmp-1-1-00000000",
                                      ".plant.dat.vrx-tmp-notours", "plant.dat"}));
}

}  // namespace
}  // namespace vrx::platform
