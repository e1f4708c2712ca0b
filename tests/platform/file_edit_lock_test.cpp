#include "platform/file_edit_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/runtime_dir.h"
#include "tests/platform/peer.h"
#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

namespace fs = std::filesystem;

class FileEditLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_ / "plant");
    test::WriteFileBytes(file_, "0");
  }
  test::TempDir tmp_;
  test::ScopedEnv env_{"VRX_RUNTIME_DIR", tmp_ / "rt"};
  std::string dir_ = EnsureRuntimeDir().path;
  std::string file_ = tmp_ / "plant/p.dat";
};

// Every spelling of one file gives one lock, also after the file was
// replaced; another file, or one in another folder, gives another.
TEST_F(FileEditLockTest, EverySpellingOfOneFileGivesOneLock) {
  fs::create_symlink(file_, tmp_ / "plant/link.dat");
  fs::create_symlink(tmp_ / "plant", tmp_ / "alias");
  fs::create_directories(tmp_ / "other");
  const std::string name = FileEditLockName(file_);
  ASSERT_FALSE(name.empty());
  const struct {
    std::string path;
    bool same;
  } cases[] = {
      {tmp_ / "plant/./p.dat", true},  {tmp_ / "plant/../plant/p.dat", true},
      {tmp_ / "plant/link.dat", true}, {tmp_ / "alias/p.dat", true},
      {tmp_ / "plant/q.dat", false},   {tmp_ / "other/p.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileEditLockName(c.path) == name, c.same);
  }
  // Relative to the current folder.
  const fs::path was = fs::current_path();
  fs::current_path(tmp_ / "plant");
  EXPECT_EQ(FileEditLockName("p.dat"), name);
  fs::current_path(was);
  // A replace gives the file a new inode, not a new lock.
  ASSERT_EQ(WriteFileAtomically(file_, "1"), 0);
  EXPECT_EQ(FileEditLockName(file_), name);
  // Nothing can be written into a folder that is not there.
  EXPECT_EQ(FileEditLockName(tmp_ / "missing/p.dat"), "");
}

// The longest name a file may have still gives a lock file that can be
// made, and two such names that differ only at their end stay apart.
TEST_F(FileEditLockTest, LongNamesStillGiveALock) {
  const std::string a = tmp_ / ("plant/" + std::string(250, '%') + "a");
  const std::string b = tmp_ / ("plant/" + std::string(250, '%') + "b");
  ASSERT_NE(FileEditLockName(a), FileEditLockName(b));
  FileEditLock lock;
  ManualClock clock;
  EXPECT_EQ(lock.Acquire(dir_, {a, b}, clock, 0), 0);
  EXPECT_TRUE(lock.Held());
}

// Read, a moment, write back replaced: the edit two programs at once lose
// one of without the lock. Each thread spells the file its own way.
TEST_F(FileEditLockTest, EditsFromManyThreadsAreNeverLost) {
  fs::create_symlink(file_, tmp_ / "plant/link.dat");
  const std::string spellings[] = {file_, tmp_ / "plant/link.dat", tmp_ / "plant/./p.dat"};
  constexpr int kThreads = 6, kEdits = 15;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string& path = spellings[t % 3];
      for (int i = 0; i < kEdits; ++i) {
        FileEditLock lock;
        if (lock.Acquire(dir_, {path}, DefaultClock(), 60000) != 0) {
          ++failures;
          continue;
        }
        const int n = std::stoi(test::ReadFileBytes(file_));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (WriteFileAtomically(path, std::to_string(n + 1)) != 0) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(test::ReadFileBytes(file_), std::to_string(kThreads * kEdits));
}

// Another process holds the lock: the wait ends at its limit, says which
// file was busy and leaves no lock of the others held; once the other lets
// go, the lock is taken.
TEST_F(FileEditLockTest, AWaitForAnotherProcessEndsAtItsLimit) {
  const std::string out = tmp_ / "plant/out.dat";
  test::Peer peer;
  ASSERT_EQ(peer.Ask("lock " + FileEditLockName(file_)), "locked");
  FileEditLock lock;
  ManualClock clock;
  EXPECT_EQ(lock.Acquire(dir_, {file_, out}, clock, 3000), ETIMEDOUT);
  EXPECT_EQ(lock.Busy(), file_);
  EXPECT_FALSE(lock.Held());
  EXPECT_GE(clock.TickCount(), 3000u);
  EXPECT_EQ(peer.Ask("trylock " + FileEditLockName(out)), "taken");
  EXPECT_EQ(peer.Ask("unlock " + FileEditLockName(out)), "unlocked");

  EXPECT_EQ(peer.Ask("unlock " + FileEditLockName(file_)), "unlocked");
  EXPECT_EQ(lock.Acquire(dir_, {file_, out}, clock, 0), 0);
  EXPECT_EQ(peer.Ask("trylock " + FileEditLockName(tmp_ / "plant/./p.dat")), "busy");
  EXPECT_EQ(peer.Ask("trylock " + FileEditLockName(out)), "busy");
  lock.Release();
  EXPECT_EQ(peer.Ask("trylock " + FileEditLockName(file_)), "taken");
  EXPECT_EQ(peer.Exit(), 0);
}

TEST(SameExistingFile, LinksAreFollowedAndMissingFilesDiffer) {
  test::TempDir tmp;
  test::WriteFileBytes(tmp / "a", "x");
  test::WriteFileBytes(tmp / "b", "x");
  fs::create_symlink(tmp / "a", tmp / "soft");
  fs::create_hard_link(tmp / "a", tmp / "hard");
  EXPECT_TRUE(SameExistingFile(tmp / "a", tmp / "soft"));
  EXPECT_TRUE(SameExistingFile(tmp / "hard", tmp / "./a"));
  EXPECT_FALSE(SameExistingFile(tmp / "a", tmp / "b"));
  EXPECT_FALSE(SameExistingFile(tmp / "missing", tmp / "missing"));
}

}  // namespace
}  // namespace vrx::platform
