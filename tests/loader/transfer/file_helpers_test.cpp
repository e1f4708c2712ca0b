/*
 * Tests the file helpers against a scratch folder: ranged reads, appends under four creation
 * modes, text appends that create the file and refuse one another writer has locked, deletion and
 * truncation. Reads and appends return a byte count on success and kCannotOpen or kIoError on
 * failure, which the tests treat as negative; deletion and truncation return 0 on success.
 */
#include "loader/transfer/file_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/test_env.h"

namespace vrx::transfer {
namespace {

TEST(ReadFileAt, ReadsTheAskedRange) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "f", "hello world");
  struct Case {
    std::int64_t offset;
    std::size_t count;
    std::int64_t result;
    std::string bytes;
  };
  // Reading at or past the end is no error: offset 11 is the file's end and 50 lies beyond it,
  // both give 0, and offset 6 with count 100 stops after the five bytes left; only a negative
  // offset gives kIoError.
  const Case cases[] = {
      {0, 5, 5, "hello"}, {6, 5, 5, "world"}, {6, 100, 5, "world"},  // stops at the end of the file
      {11, 4, 0, ""},     {50, 4, 0, ""},     {-1, 4, kIoError, ""},
  };
  for (const Case& c : cases) {
    std::string buf(c.count, '\0');
    const std::int64_t r = ReadFileAt(dir / "f", buf.data(), c.offset, c.count);
    EXPECT_EQ(r, c.result) << c.offset;
    // Only a nonnegative result counts as bytes read, so the buffer is checked just then.
    if (r >= 0) {
      EXPECT_EQ(buf.substr(0, static_cast<std::size_t>(r)), c.bytes) << c.offset;
    }
  }
}

TEST(ReadFileAt, MissingFileOrFolderCannotBeOpened) {
  test::TempDir dir;
  char buf[4];
  EXPECT_EQ(ReadFileAt(dir / "missing", buf, 0, 4), kCannotOpen);
  // A folder is refused with the same code as a missing file.
  EXPECT_EQ(ReadFileAt(dir.Path(), buf, 0, 4), kCannotOpen);
}

TEST(AppendFile, CreationModes) {
  struct Case {
    const char* name;
    CreationMode mode;
    bool exists;  // the file holds "old" before the call
    std::int64_t result;
    std::string after;  // empty with exists == false and result -1: no file
  };
  // The modes differ in whether a missing file is created and whether old contents stay; CreateNew
  // refuses an existing file and leaves "old" as it was, CreateAlways empties it before writing.
  const Case cases[] = {
      {"existing/missing", CreationMode::OpenExisting, false, kCannotOpen, ""},
      {"existing/present", CreationMode::OpenExisting, true, 3, "oldnew"},
      {"always/missing", CreationMode::OpenAlways, false, 3, "new"},
      {"always/present", CreationMode::OpenAlways, true, 3, "oldnew"},
      {"createnew/missing", CreationMode::CreateNew, false, 3, "new"},
      {"createnew/present", CreationMode::CreateNew, true, kCannotOpen, "old"},
      {"createalways/missing", CreationMode::CreateAlways, false, 3, "new"},
      {"createalways/present", CreationMode::CreateAlways, true, 3, "new"},
  };
  for (const Case& c : cases) {
    // A new folder per case, so a file left by one case never affects the next.
    test::TempDir dir;
    const std::string path = dir / "f";
    if (c.exists) test::WriteFileBytes(path, "old");
    EXPECT_EQ(AppendFile(c.mode, path, "new", 3), c.result) << c.name;
    if (!c.exists && c.result < 0) {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    } else {
      EXPECT_EQ(test::ReadFileBytes(path), c.after) << c.name;
    }
  }
}

TEST(AppendText, CreatesThenAppends) {
  test::TempDir dir;
  const std::string path = dir / "t.txt";
  // The result is the count of bytes written, 8 for each line with its CR LF.
  EXPECT_EQ(AppendText(path, "line 1\r\n"), 8);
  EXPECT_EQ(AppendText(path, "line 2\r\n"), 8);
  EXPECT_EQ(AppendText(path, ""), 0);
  EXPECT_EQ(test::ReadFileBytes(path), "line 1\r\nline 2\r\n");
}

TEST(AppendText, Failures) {
  test::TempDir dir;
  // The folder does not exist: the file cannot be created.
  EXPECT_EQ(AppendText(dir / "no/t.txt", "x"), kCannotOpen);
  // It exists but cannot be opened for writing (a folder).
  std::filesystem::create_directory(dir / "sub");
  // Unlike the missing folder, this path exists, and the failure comes back as kIoError rather
  // than kCannotOpen.
  EXPECT_EQ(AppendText(dir / "sub", "x"), kIoError);
  // Another writer holds it.
  const std::string path = dir / "held.txt";
  test::WriteFileBytes(path, "a");
  const int other = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // Another descriptor holds an exclusive flock: AppendText must fail at once rather than wait,
  // write nothing, and succeed after that descriptor is closed.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(AppendText(path, "b"), kIoError);
  ::close(other);
  EXPECT_EQ(test::ReadFileBytes(path), "a");
  EXPECT_EQ(AppendText(path, "b"), 1);
  EXPECT_EQ(test::ReadFileBytes(path), "ab");
}

TEST(DeleteFileIfExists, RemovesOrIgnores) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "f", "x");
  EXPECT_EQ(DeleteFileIfExists(dir / "f"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
  // A second delete of the now missing file still returns 0.
  EXPECT_EQ(DeleteFileIfExists(dir / "f"), 0);
}

TEST(TruncateFile, EmptiesOrCreates) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "f", "contents");
  EXPECT_EQ(TruncateFile(dir / "f"), 0);
  EXPECT_EQ(std::filesystem::file_size(dir / "f"), 0u);
  EXPECT_EQ(TruncateFile(dir / "g"), 0);
  ASSERT_TRUE(std::filesystem::exists(dir / "g"));
  EXPECT_EQ(std::filesystem::file_size(dir / "g"), 0u);
  // With its folder missing the file cannot be created, which gives a nonzero result.
  EXPECT_NE(TruncateFile(dir / "no/h"), 0);
}

}  // namespace
}  // namespace vrx::transfer
