/*
 * Tests the window registry. A process publishes a named window as a Unix socket named <pid>.sock
 * in a folder for that name under the runtime folder, and other processes use Find, Raise or
 * PostClose on it. WindowRegistration registers a name with a handler that gets WindowRequest
 * values on a listener thread; the window_registry functions reach the sockets from outside.
 * test::Peer is a second process that registers, finds, raises and closes on text commands and
 * reports received requests through Next. Inbox queues this process's requests under a mutex so
 * the test thread can wait for them.
 */
#include "platform/window_registry.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/runtime_dir.h"
#include "tests/platform/peer.h"
#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

using namespace std::chrono_literals;

class WindowRegistryTest : public ::testing::Test {
 protected:
  test::TempDir tmp_;
  test::ScopedEnv env_{"VRX_RUNTIME_DIR", tmp_ / "rt"};
  std::string dir_ = EnsureRuntimeDir().path;

  // Returns the socket entries in a name's folder, skipping dot entries; empty if the folder does
  // not exist.
  std::vector<std::string> SocketsOf(const std::string& name) {
    std::vector<std::string> leaves;
    if (DIR* d = opendir(RuntimePath(dir_ + "/win", name, "").c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') leaves.push_back(e->d_name);
      closedir(d);
    }
    return leaves;
  }
};

// Collects the requests a window of this process receives.
class Inbox {
 public:
  WindowRegistration::Handler Handler() {
    // Runs on the registration's listener thread; notifying under the lock wakes a waiting Next.
    return [this](WindowRequest r) {
      std::lock_guard lk(m_);
      got_.push_back(r);
      cv_.notify_all();
    };
  }
  // Waits (bounded, only against a hang) for the next request.
  std::optional<WindowRequest> Next() {
    std::unique_lock lk(m_);
    // The predicate covers requests queued before the wait and spurious wakeups; after 20 seconds
    // nullopt is returned instead of blocking forever.
    if (!cv_.wait_for(lk, 20s, [&] { return !got_.empty(); })) return std::nullopt;
    WindowRequest r = got_.front();
    got_.pop_front();
    return r;
  }
  std::size_t Pending() {
    std::lock_guard lk(m_);
    return got_.size();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<WindowRequest> got_;
};

TEST_F(WindowRegistryTest, AnotherProcessIsFoundRaisedAndClosed) {
  test::Peer peer;
  ASSERT_EQ(peer.Ask("register VRX loader1"), "registered");
  EXPECT_EQ(SocketsOf("VRX loader1"),
            std::vector<std::string>{std::to_string(peer.Pid()) + ".sock"});

  // Find matches the whole name: neither a longer name nor its prefix is found.
  EXPECT_TRUE(window_registry::Find(dir_, "VRX loader1"));
  EXPECT_FALSE(window_registry::Find(dir_, "VRX loader2"));
  EXPECT_FALSE(window_registry::Find(dir_, "VRX loader"));
  // A find is no request: the next thing the peer reports is the raise.
  EXPECT_TRUE(window_registry::Raise(dir_, "VRX loader1"));
  EXPECT_EQ(peer.Next(), "request raise");
  EXPECT_TRUE(window_registry::PostClose(dir_, "VRX loader1"));
  EXPECT_EQ(peer.Next(), "request close");

  ASSERT_EQ(peer.Ask("unregister"), "unregistered");
  EXPECT_FALSE(window_registry::Find(dir_, "VRX loader1"));
  EXPECT_FALSE(window_registry::PostClose(dir_, "VRX loader1"));
  // Unregistering removes the peer's socket file, not just its listener.
  EXPECT_TRUE(SocketsOf("VRX loader1").empty());
}

TEST_F(WindowRegistryTest, AnotherProcessFindsOurWindow) {
  Inbox inbox;
  WindowRegistration window;
  ASSERT_EQ(window.Register(dir_, "Trend", inbox.Handler()), 0);
  EXPECT_TRUE(window.IsRegistered());
  EXPECT_EQ(window.Name(), "Trend");
  test::Peer peer;
  EXPECT_EQ(peer.Ask("find Trend"), "found");
  EXPECT_EQ(peer.Ask("raise Trend"), "raised");
  EXPECT_EQ(inbox.Next(), WindowRequest::Raise);
  EXPECT_EQ(peer.Ask("close Trend"), "closed");
  EXPECT_EQ(inbox.Next(), WindowRequest::Close);
  EXPECT_EQ(inbox.Pending(), 0u);
  window.Unregister();
  EXPECT_FALSE(window.IsRegistered());
  EXPECT_EQ(peer.Ask("find Trend"), "none");
}

TEST_F(WindowRegistryTest, CloseReachesEveryWindowOfTheName) {
  test::Peer first, second;
  ASSERT_EQ(first.Ask("register Trend"), "registered");
  ASSERT_EQ(second.Ask("register Trend"), "registered");
  Inbox inbox;
  WindowRegistration mine, again;
  ASSERT_EQ(mine.Register(dir_, "Trend", inbox.Handler()), 0);
  ASSERT_EQ(again.Register(dir_, "Trend", inbox.Handler()), 0);  // two in one process
  // Four sockets: two peers plus two registrations in this process.
  EXPECT_EQ(SocketsOf("Trend").size(), 4u);

  EXPECT_TRUE(window_registry::PostClose(dir_, "Trend"));
  EXPECT_EQ(first.Next(), "request close");
  EXPECT_EQ(second.Next(), "request close");
  EXPECT_EQ(inbox.Next(), WindowRequest::Close);
  EXPECT_EQ(inbox.Next(), WindowRequest::Close);

  // Raise goes to one window only.
  EXPECT_TRUE(window_registry::Raise(dir_, "Trend"));
  mine.Unregister();
  again.Unregister();
  // Both local listeners are joined by now, so any raise they received is already counted.
  std::size_t raises = inbox.Pending();
  for (test::Peer* peer : {&first, &second}) {
    // Unregistering joins the listener, so a raise it got is printed first.
    for (std::string line = peer->Ask("unregister"); line != "unregistered"; line = peer->Next()) {
      ASSERT_EQ(line, "request raise");
      ++raises;
    }
  }
  // Exactly one of the four windows got the raise, though which one may differ.
  EXPECT_EQ(raises, 1u);
  EXPECT_FALSE(window_registry::Find(dir_, "Trend"));
}

TEST_F(WindowRegistryTest, KilledProcessLeavesNothingFindable) {
  test::Peer peer;
  ASSERT_EQ(peer.Ask("register VRX loader1"), "registered");
  peer.KillHard();
  // A hard kill leaves the socket file behind; Find then treats it as dead and removes it, as the
  // next check shows.
  ASSERT_EQ(SocketsOf("VRX loader1").size(), 1u);  // no chance to tidy up
  EXPECT_FALSE(window_registry::Find(dir_, "VRX loader1"));
  EXPECT_TRUE(SocketsOf("VRX loader1").empty());

  // A live window beside a stale one is still found.
  test::Peer dead, live;
  ASSERT_EQ(dead.Ask("register X"), "registered");
  ASSERT_EQ(live.Ask("register X"), "registered");
  dead.KillHard();
  EXPECT_TRUE(window_registry::PostClose(dir_, "X"));
  EXPECT_EQ(live.Next(), "request close");
  // Only the live window's socket remains after PostClose.
  EXPECT_EQ(SocketsOf("X"), std::vector<std::string>{std::to_string(live.Pid()) + ".sock"});
}

TEST_F(WindowRegistryTest, NamesKeepApart) {
  test::Peer peer;
  ASSERT_EQ(peer.Ask("register a/b"), "registered");
  EXPECT_TRUE(window_registry::Find(dir_, "a/b"));
  // The name "a/b" stays distinct from its escaped spelling and from its prefix.
  EXPECT_FALSE(window_registry::Find(dir_, "a%2Fb"));
  EXPECT_FALSE(window_registry::Find(dir_, "a"));

  // A name too long for a socket path still works, through a hashed folder.
  const std::string longName(180, 'L');
  // Differs from longName only in the last character, so the hashed folder must use the whole
  // name, not a truncated one.
  const std::string otherLong = std::string(179, 'L') + "M";
  ASSERT_EQ(peer.Ask("register " + longName), "registered");
  EXPECT_TRUE(window_registry::Find(dir_, longName));
  EXPECT_FALSE(window_registry::Find(dir_, otherLong));
  EXPECT_TRUE(window_registry::Raise(dir_, longName));
  EXPECT_EQ(peer.Next(), "request raise");
}

// A client that sends garbage or nothing must neither trigger the handler
// nor stop the window from answering others.
TEST_F(WindowRegistryTest, BadClientsAreAnsweredWithNothing) {
  Inbox inbox;
  WindowRegistration window;
  ASSERT_EQ(window.Register(dir_, "W", inbox.Handler()), 0);
  const std::string path =
      RuntimePath(dir_ + "/win", "W", "") + "/" + std::to_string(getpid()) + ".sock";

  auto connectRaw = [&] {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // copy adds no terminating zero; addr was zero-initialized, so sun_path stays terminated while
    // the path is shorter than the buffer.
    path.copy(addr.sun_path, path.size());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  // An unknown word, an extra character, the wrong case, the right word without its newline, and
  // nothing at all: each must be closed without a reply.
  for (const char* junk : {"bogus\n", "closeX\n", "CLOSE\n", "close", ""}) {
    SCOPED_TRACE(junk);
    int fd = connectRaw();
    if (*junk) {
      // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE in the test.
      ASSERT_GT(send(fd, junk, strlen(junk), MSG_NOSIGNAL), 0);
    }
    // Ending the write side gives the window end of input, so it answers instead of waiting for
    // more.
    shutdown(fd, SHUT_WR);
    char buf[8];
    EXPECT_EQ(recv(fd, buf, sizeof buf, 0), 0);  // closed without "ok"
    close(fd);
  }
  // One that stays silent and keeps its connection open.
  int silent = connectRaw();
  // A client that connected but stays silent must not block others.
  EXPECT_TRUE(window_registry::Find(dir_, "W"));
  close(silent);
  EXPECT_TRUE(window_registry::Raise(dir_, "W"));
  EXPECT_EQ(inbox.Next(), WindowRequest::Raise);
  // Exactly one request reached the handler, so none of the bad clients triggered it.
  EXPECT_EQ(inbox.Pending(), 0u);
}

TEST_F(WindowRegistryTest, RegisterFailsWithoutARuntimeFolder) {
  WindowRegistration window;
  // A missing runtime folder makes Register fail and leaves the object unregistered.
  EXPECT_NE(window.Register(tmp_ / "missing", "W", {}), 0);
  EXPECT_FALSE(window.IsRegistered());
  // An empty name is refused with EINVAL.
  EXPECT_EQ(window.Register(dir_, "", {}), EINVAL);
  // Find in a missing folder reports no window.
  EXPECT_FALSE(window_registry::Find(tmp_ / "missing", "W"));
}

}  // namespace
}  // namespace vrx::platform
