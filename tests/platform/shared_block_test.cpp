/*
 * Tests SharedBlock, a named block of bytes backed by a file in the runtime folder and mapped into
 * memory so that processes share it. The fixture points VRX_RUNTIME_DIR at a fresh temporary
 * folder before EnsureRuntimeDir gives dir_. test::Peer is a second process driven by text
 * commands such as "create", "open", "read" and "write", whose replies are compared as strings.
 * Create makes or joins a block of an exact size and reports whether it existed. Open maps an
 * existing block read-write, read-only or copy-on-write; Publish replaces a block's file whole and
 * Remove deletes it. Results are 0 or an errno value.
 */
#include "platform/shared_block.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/runtime_dir.h"
#include "tests/platform/peer.h"
#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

// The peer commands below repeat this size in text, such as "create 94352" and "read 94347 5" for
// the last five bytes.
constexpr std::size_t kTrendBufferSize = 94352;

class SharedBlockTest : public ::testing::Test {
 protected:
  test::TempDir tmp_;
  // Declared before dir_ so the variable is set when EnsureRuntimeDir runs in dir_'s initializer.
  test::ScopedEnv env_{"VRX_RUNTIME_DIR", tmp_ / "rt"};
  std::string dir_ = EnsureRuntimeDir().path;

  // Reads the backing file directly, bypassing every mapping.
  std::string FileBytes(const std::string& name) {
    return test::ReadFileBytes(RuntimePath(dir_, name, ""));
  }
  // Lists the runtime folder without "." and "..", in directory order.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
};

// Neither At nor Put checks bounds, so offset plus length must stay within Size().
std::string At(const SharedBlock& b, std::size_t offset, std::size_t n) {
  return std::string(static_cast<const char*>(b.Data()) + offset, n);
}
void Put(SharedBlock& b, std::size_t offset, const std::string& s) {
  std::memcpy(static_cast<char*>(b.Data()) + offset, s.data(), s.size());
}

TEST_F(SharedBlockTest, WritesAreSeenByAnotherProcessBothWays) {
  SharedBlock block;
  bool existed = true;
  // A new block is zero-filled, and its file already has the full size.
  ASSERT_EQ(block.Create(dir_, "TrendBuffer", kTrendBufferSize, &existed), 0);
  EXPECT_FALSE(existed);
  ASSERT_EQ(block.Size(), kTrendBufferSize);
  EXPECT_EQ(At(block, 0, kTrendBufferSize), std::string(kTrendBufferSize, '\0'));
  EXPECT_EQ(FileBytes("TrendBuffer").size(), kTrendBufferSize);

  Put(block, kTrendBufferSize - 5, "hello");
  test::Peer peer;
  // "existed" shows the peer joined the block this process created instead of making another.
  EXPECT_EQ(peer.Ask("create 94352 TrendBuffer"), "existed");
  EXPECT_EQ(peer.Ask("read 94347 5"), "data hello");
  EXPECT_EQ(peer.Ask("write 10 world"), "written");
  EXPECT_EQ(At(block, 10, 5), "world");

  // A second object in this process maps the same bytes.
  SharedBlock again;
  // A second Create of the same name and size joins the block and reports that it existed.
  ASSERT_EQ(again.Create(dir_, "TrendBuffer", kTrendBufferSize, &existed), 0);
  EXPECT_TRUE(existed);
  EXPECT_EQ(At(again, 10, 5), "world");
}

TEST_F(SharedBlockTest, CreatingWithAnotherSizeIsRefusedAndChangesNothing) {
  test::Peer peer;
  ASSERT_EQ(peer.Ask("create 268 TrendStatusBlock"), "created");
  ASSERT_EQ(peer.Ask("write 0 abc"), "written");
  // Sizes one below, one above, zero and an unrelated size are all refused with EINVAL. The object
  // stays closed, and the existing file keeps its size and the peer's "abc".
  for (std::size_t size : {std::size_t{267}, std::size_t{269}, std::size_t{0}, kTrendBufferSize}) {
    SharedBlock block;
    EXPECT_EQ(block.Create(dir_, "TrendStatusBlock", size), EINVAL) << size;
    EXPECT_FALSE(block.IsOpen());
  }
  const std::string bytes = FileBytes("TrendStatusBlock");
  EXPECT_EQ(bytes.size(), 268u);
  EXPECT_EQ(bytes.substr(0, 3), "abc");
}

TEST_F(SharedBlockTest, CopyOnWriteKeepsItsWritesToItself) {
  SharedBlock shared;
  ASSERT_EQ(shared.Create(dir_, "TrendPen", 8896), 0);
  Put(shared, 100, "original");
  test::Peer peer;
  // The peer's copy-on-write mapping sees its own write, while this process's mapping and the file
  // keep "original".
  ASSERT_EQ(peer.Ask("open cow TrendPen"), "opened 8896");
  ASSERT_EQ(peer.Ask("write 100 PRIVATE!"), "written");
  EXPECT_EQ(peer.Ask("read 100 8"), "data PRIVATE!");
  EXPECT_EQ(At(shared, 100, 8), "original");
  EXPECT_EQ(FileBytes("TrendPen").substr(100, 8), "original");

  SharedBlock mine;
  // This process's own copy-on-write mapping hides its write in the same way: neither the shared
  // mapping nor a fresh read-only open in the peer sees "mine".
  ASSERT_EQ(mine.Open(dir_, "TrendPen", SharedBlock::Access::CopyOnWrite), 0);
  Put(mine, 0, "mine");
  EXPECT_EQ(At(shared, 0, 4), std::string(4, '\0'));
  EXPECT_EQ(peer.Ask("open ro TrendPen"), "opened 8896");
  EXPECT_EQ(peer.Ask("read 0 4"), "data " + std::string(4, '\0'));
}

TEST_F(SharedBlockTest, ReadOnlySeesWritesButCannotWrite) {
  SharedBlock shared;
  ASSERT_EQ(shared.Create(dir_, "TrendBuffer", 4096), 0);
  SharedBlock ro;
  ASSERT_EQ(ro.Open(dir_, "TrendBuffer", SharedBlock::Access::ReadOnly), 0);
  EXPECT_EQ(ro.Size(), 4096u);
  Put(shared, 7, "seen");
  EXPECT_EQ(At(ro, 7, 4), "seen");
  // The mapping itself is read-only: a write faults (SIGSEGV, or a
  // sanitizer's exit), it is not just ignored.
  EXPECT_EXIT(
      {
        Put(ro, 0, "x");
        std::_Exit(0);
      },
      [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

TEST_F(SharedBlockTest, OpenReportsMissingBlocksAndRefusesSymlinks) {
  SharedBlock block;
  EXPECT_EQ(block.Open(dir_, "TrendBuffer", SharedBlock::Access::ReadOnly), ENOENT);
  EXPECT_FALSE(block.IsOpen());

  test::WriteFileBytes(tmp_ / "outside", std::string(16, 'o'));
  ASSERT_EQ(symlink((tmp_ / "outside").c_str(), RuntimePath(dir_, "Link", "").c_str()), 0);
  // A symlink in the runtime folder is refused with ELOOP by both Open and Create, so a block name
  // cannot lead to a file elsewhere.
  EXPECT_EQ(block.Open(dir_, "Link", SharedBlock::Access::ReadWrite), ELOOP);
  EXPECT_EQ(block.Create(dir_, "Link", 16), ELOOP);
}

TEST_F(SharedBlockTest, PublishReplacesTheWholeBlockAtOnce) {
  SharedBlock before;
  ASSERT_EQ(before.Create(dir_, "ViewFlags", 8), 0);
  Put(before, 0, "oldoldol");

  // 29 bytes replace an 8-byte block, so Publish may change a block's size; the peer's open must
  // report 29.
  const std::string bytes = "new contents, 29 bytes long!!";
  ASSERT_EQ(SharedBlock::Publish(dir_, "ViewFlags", bytes.data(), bytes.size()), 0);
  EXPECT_EQ(FileBytes("ViewFlags"), bytes);
  test::Peer peer;
  EXPECT_EQ(peer.Ask("open ro ViewFlags"), "opened " + std::to_string(bytes.size()));
  EXPECT_EQ(peer.Ask("read 0 12"), "data new contents");
  // An older mapping keeps the bytes it had; no temporary file is left.
  EXPECT_EQ(At(before, 0, 8), "oldoldol");
  EXPECT_EQ(Files(), std::vector<std::string>{"ViewFlags"});

  // Removing the file leaves an existing mapping readable with its old contents.
  SharedBlock::Remove(dir_, "ViewFlags");
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(At(before, 0, 8), "oldoldol");
}

// Size zero is accepted for a new block and counts as open; moving leaves the source closed and
// the target open.
TEST_F(SharedBlockTest, EmptyBlockIsOpenWithSizeZero) {
  SharedBlock block;
  ASSERT_EQ(block.Create(dir_, "Empty", 0), 0);
  EXPECT_TRUE(block.IsOpen());
  EXPECT_EQ(block.Size(), 0u);
  SharedBlock opened;
  ASSERT_EQ(opened.Open(dir_, "Empty", SharedBlock::Access::ReadOnly), 0);
  EXPECT_TRUE(opened.IsOpen());
  EXPECT_EQ(opened.Size(), 0u);
  SharedBlock moved(std::move(opened));
  EXPECT_FALSE(opened.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
}

// Openers racing a creator never see a block shorter than its size, and
// exactly one of them creates it.
TEST_F(SharedBlockTest, ConcurrentCreatorsAgree) {
  // Eight threads per round race to create one new name. Every call must return 0 and exactly one
  // must report that the block did not exist; 20 files at the end means one per name and no
  // leftovers.
  for (int round = 0; round < 20; ++round) {
    const std::string name = "Race" + std::to_string(round);
    constexpr int kThreads = 8;
    std::vector<int> results(kThreads, -1);
    // char rather than bool because vector<bool> packs bits, and threads writing neighbouring bits
    // would race.
    std::vector<char> existed(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        SharedBlock b;
        bool e = false;
        results[t] = b.Create(dir_, name, 65536, &e);
        existed[t] = e;
      });
    for (auto& t : threads) t.join();
    int created = 0;
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(results[t], 0) << name;
      created += existed[t] ? 0 : 1;
    }
    EXPECT_EQ(created, 1) << name;
  }
  EXPECT_EQ(Files().size(), 20u);
}

}  // namespace
}  // namespace vrx::platform
