#include "platform/named_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/runtime_dir.h"
#include "tests/platform/peer.h"
#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

using namespace std::chrono_literals;

// Generous bound for waiting on another thread; only keeps a broken lock
// from hanging the suite.
constexpr auto kBound = 20s;

class NamedLockTest : public ::testing::Test {
 protected:
  test::TempDir tmp_;
  test::ScopedEnv env_{"VRX_RUNTIME_DIR", tmp_ / "rt"};
  std::string dir_ = EnsureRuntimeDir().path;

  // Whether another thread of this process can take the lock right now.
  bool FreeForOtherThread(const std::string& name) {
    return std::async(std::launch::async,
                      [&] {
                        NamedLock other;
                        EXPECT_EQ(other.Open(dir_, name), 0);
                        const bool taken = other.TryLock();
                        if (taken) other.Unlock();
                        return taken;
                      })
        .get();
  }
};

TEST_F(NamedLockTest, OwnerMayTakeItAgainAndOnlyTheLastUnlockFreesIt) {
  NamedLock lock;
  ASSERT_EQ(lock.Open(dir_, "COM_HANDLE"), 0);
  lock.Lock();
  lock.Lock();
  EXPECT_TRUE(lock.TryLock());
  EXPECT_FALSE(FreeForOtherThread("COM_HANDLE"));
  lock.Unlock();
  lock.Unlock();
  EXPECT_FALSE(FreeForOtherThread("COM_HANDLE"));
  lock.Unlock();
  EXPECT_TRUE(FreeForOtherThread("COM_HANDLE"));
  lock.Unlock();  // one too many: no effect
  EXPECT_TRUE(lock.TryLock());
  lock.Unlock();
}

TEST_F(NamedLockTest, HandlesOfOneNameAreOneLock) {
  NamedLock a, b;
  ASSERT_EQ(a.Open(dir_, "MUTEX_TREND"), 0);
  ASSERT_EQ(b.Open(dir_ + "/", "MUTEX_TREND"), 0);  // another spelling of the folder
  a.Lock();
  // A second open file description would make this thread wait on itself.
  ASSERT_TRUE(b.TryLock());
  b.Lock();
  EXPECT_FALSE(b.HeldElsewhere());
  // Close gives back what b took, not what a took.
  b.Close();
  EXPECT_FALSE(FreeForOtherThread("MUTEX_TREND"));
  a.Unlock();
  EXPECT_TRUE(FreeForOtherThread("MUTEX_TREND"));

  // Taken through one handle, given back through the other.
  NamedLock c;
  ASSERT_EQ(c.Open(dir_, "MUTEX_TREND"), 0);
  a.Lock();
  c.Unlock();
  EXPECT_TRUE(FreeForOtherThread("MUTEX_TREND"));
}

TEST_F(NamedLockTest, ClosingOrDestroyingAHandleReleasesItsLevels) {
  {
    NamedLock lock;
    ASSERT_EQ(lock.Open(dir_, "L"), 0);
    lock.Lock();
    lock.Lock();
  }
  EXPECT_TRUE(FreeForOtherThread("L"));

  NamedLock a;
  ASSERT_EQ(a.Open(dir_, "L"), 0);
  a.Lock();
  NamedLock moved(std::move(a));
  EXPECT_FALSE(a.IsOpen());
  EXPECT_EQ(moved.Name(), "L");
  moved.Close();
  EXPECT_TRUE(FreeForOtherThread("L"));
}

TEST_F(NamedLockTest, OtherThreadWaitsUntilTheOwnerUnlocks) {
  NamedLock lock;
  ASSERT_EQ(lock.Open(dir_, "COM_HANDLE"), 0);
  lock.Lock();
  std::atomic<bool> acquired{false};
  std::promise<void> started;
  auto waiter = std::async(std::launch::async, [&] {
    NamedLock other;
    EXPECT_EQ(other.Open(dir_, "COM_HANDLE"), 0);
    started.set_value();
    other.Lock();
    acquired = true;
    other.Unlock();
  });
  started.get_future().wait();
  std::this_thread::sleep_for(100ms);  // give a broken lock the chance to let it in
  EXPECT_FALSE(acquired);
  // An Unlock from a thread that is not the owner changes nothing.
  std::async(std::launch::async, [&] { lock.Unlock(); }).get();
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(acquired);
  lock.Unlock();
  ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready);
  EXPECT_TRUE(acquired);
}

TEST_F(NamedLockTest, LettingGoFreesEveryLevelAndTakesThemBack) {
  NamedLock trend, line, otherHandle;
  ASSERT_EQ(trend.Open(dir_, "MUTEX_TREND"), 0);
  ASSERT_EQ(line.Open(dir_, "COM_HANDLE"), 0);
  ASSERT_EQ(otherHandle.Open(dir_, "COM_HANDLE"), 0);
  trend.Lock();
  line.Lock();
  otherHandle.Lock();
  {
    const NamedLocksReleased letGo;
    EXPECT_TRUE(FreeForOtherThread("MUTEX_TREND"));
    EXPECT_TRUE(FreeForOtherThread("COM_HANDLE"));
    // Nested: nothing more to let go of.
    const NamedLocksReleased again;
    EXPECT_TRUE(FreeForOtherThread("COM_HANDLE"));
  }
  EXPECT_FALSE(FreeForOtherThread("MUTEX_TREND"));
  EXPECT_FALSE(FreeForOtherThread("COM_HANDLE"));
  // Both levels of the line came back, each counted against its handle.
  otherHandle.Close();
  EXPECT_FALSE(FreeForOtherThread("COM_HANDLE"));
  line.Unlock();
  EXPECT_TRUE(FreeForOtherThread("COM_HANDLE"));
  EXPECT_FALSE(FreeForOtherThread("MUTEX_TREND"));
  trend.Unlock();
  EXPECT_TRUE(FreeForOtherThread("MUTEX_TREND"));

  // Another thread that took the line meanwhile is waited for.
  line.Lock();
  std::promise<void> taken, letGoNow;
  std::future<void> other;
  {
    const NamedLocksReleased letGo;
    other = std::async(std::launch::async, [&] {
      NamedLock mine;
      EXPECT_EQ(mine.Open(dir_, "COM_HANDLE"), 0);
      mine.Lock();
      taken.set_value();
      letGoNow.get_future().wait();
      mine.Unlock();
    });
    ASSERT_EQ(taken.get_future().wait_for(kBound), std::future_status::ready);
    letGoNow.set_value();
  }
  ASSERT_EQ(other.wait_for(kBound), std::future_status::ready);
  EXPECT_FALSE(FreeForOtherThread("COM_HANDLE"));
  line.Unlock();
  EXPECT_TRUE(FreeForOtherThread("COM_HANDLE"));
}

TEST_F(NamedLockTest, ManyThreadsNeverOverlap) {
  int inside = 0;
  int overlaps = 0;
  long long total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      NamedLock lock;
      EXPECT_EQ(lock.Open(dir_, "COUNTER"), 0);
      for (int i = 0; i < 300; ++i) {
        NamedLockGuard outer(lock);
        NamedLockGuard inner(lock);
        if (++inside != 1) ++overlaps;
        ++total;
        --inside;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(total, 6 * 300);
}

TEST_F(NamedLockTest, ExcludesAnotherProcess) {
  test::Peer peer;
  ASSERT_EQ(peer.Ask("lock COM_HANDLE"), "locked");
  NamedLock lock;
  ASSERT_EQ(lock.Open(dir_, "COM_HANDLE"), 0);
  EXPECT_TRUE(lock.HeldElsewhere());
  EXPECT_FALSE(lock.TryLock());
  // Asking must not have disturbed the holder.
  EXPECT_EQ(peer.Ask("held COM_HANDLE"), "free");

  // A thread that blocks in Lock() gets it once the peer lets go.
  std::promise<void> locked, release;
  std::thread holder([&] {
    lock.Lock();
    locked.set_value();
    release.get_future().wait();
    lock.Unlock();
  });
  auto lockedFuture = locked.get_future();
  std::this_thread::sleep_for(100ms);
  EXPECT_NE(lockedFuture.wait_for(0s), std::future_status::ready);
  EXPECT_TRUE(lock.HeldElsewhere());
  EXPECT_EQ(peer.Ask("unlock COM_HANDLE"), "unlocked");
  ASSERT_EQ(lockedFuture.wait_for(kBound), std::future_status::ready);

  // Held by another thread of ours: not "elsewhere" for us, but for the peer.
  EXPECT_FALSE(lock.HeldElsewhere());
  EXPECT_EQ(peer.Ask("held COM_HANDLE"), "held");
  EXPECT_EQ(peer.Ask("trylock COM_HANDLE"), "busy");
  lock.Unlock();  // this thread is not the owner: no effect
  EXPECT_EQ(peer.Ask("trylock COM_HANDLE"), "busy");
  release.set_value();
  holder.join();
  EXPECT_EQ(peer.Ask("trylock COM_HANDLE"), "taken");
  EXPECT_TRUE(lock.HeldElsewhere());
}

TEST_F(NamedLockTest, DeathOfTheHolderFreesTheLock) {
  test::Peer peer;
  ASSERT_EQ(peer.Ask("lock VRX loader1"), "locked");
  ASSERT_EQ(peer.Ask("lock VRX loader1"), "locked");  // recursion in the peer
  NamedLock lock;
  ASSERT_EQ(lock.Open(dir_, "VRX loader1"), 0);
  EXPECT_TRUE(lock.HeldElsewhere());
  peer.KillHard();
  EXPECT_FALSE(lock.HeldElsewhere());
  EXPECT_TRUE(lock.TryLock());
  lock.Unlock();
}

TEST_F(NamedLockTest, NamesThatEscapeAlikeStayApart) {
  test::Peer peer;
  ASSERT_EQ(peer.Ask("lock a/b"), "locked");
  NamedLock other;
  ASSERT_EQ(other.Open(dir_, "a%2Fb"), 0);
  EXPECT_TRUE(other.TryLock());
  other.Unlock();
  NamedLock same;
  ASSERT_EQ(same.Open(dir_, "a/b"), 0);
  EXPECT_FALSE(same.TryLock());
}

TEST_F(NamedLockTest, OpenFailsInAFolderThatIsNotThere) {
  NamedLock lock;
  EXPECT_EQ(lock.Open(tmp_ / "missing", "X"), ENOENT);
  EXPECT_FALSE(lock.IsOpen());
  EXPECT_EQ(lock.Open(dir_, ""), EINVAL);
  lock.Lock();  // on a closed handle: nothing, and no crash
  EXPECT_FALSE(lock.TryLock());
}

}  // namespace
}  // namespace vrx::platform
