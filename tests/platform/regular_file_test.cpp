// Reading files by name: only regular files are read, and nothing that
// stands in a file's place (a FIFO nobody writes, a device, a socket, a
// folder) holds the reader up.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/test_env.h"

namespace vrx::platform {
namespace {

namespace fs = std::filesystem;

// A socket file at path, bound for the life of the object.
class BoundSocket {
 public:
  // socket() may fail and the path may not fit in sun_path. Either way Bound() is false, and the
  // test asserts on it. strncpy leaves the last byte of the zeroed address as the terminator.
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && path.size() < sizeof address.sun_path &&
             ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  // Closing does not unlink the socket file, so it stays in the folder after the object ends.
  ~BoundSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  bool Bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(RegularFile, OnlyRegularFilesAreReadAndNothingElseBlocks) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "plain.csv", "1,text\r\n");
  test::WriteFileBytes(dir / "empty.csv", "");
  fs::create_directory(dir / "folder");
  // Nothing ever writes to this FIFO. A plain blocking open for reading would wait forever, so the
  // FIFO rows show the read refuses at once.
  ASSERT_EQ(::mkfifo((dir / "fifo.csv").c_str(), 0600), 0);
  // Symlinks are followed: the link to the plain file reads its bytes, and the link to the FIFO is
  // refused as a FIFO.
  fs::create_symlink(dir / "plain.csv", dir / "link-to-plain.csv");
  fs::create_symlink(dir / "fifo.csv", dir / "link-to-fifo.csv");
  const BoundSocket socket(dir / "socket.csv");
  ASSERT_TRUE(socket.Bound());

  const struct {
    std::string path;
    int error;
    const char* bytes;  // what was read
    const char* text;   // FileErrorText of the error
  } cases[] = {
      {dir / "plain.csv", 0, "1,text\r\n", ""},
      {dir / "empty.csv", 0, "", ""},
      {dir / "link-to-plain.csv", 0, "1,text\r\n", ""},
      {dir / "fifo.csv", kNotRegularFile, "", "a FIFO, not a regular file"},
      {dir / "link-to-fifo.csv", kNotRegularFile, "", "a FIFO, not a regular file"},
      {dir / "socket.csv", kNotRegularFile, "", "a socket, not a regular file"},
      {"/dev/null", kNotRegularFile, "", "a character device, not a regular file"},
      {"/dev/zero", kNotRegularFile, "", "a character device, not a regular file"},
      {dir / "folder", EISDIR, "", "a folder, not a regular file"},
      {dir / "missing.csv", ENOENT, "", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Every failing row expects "", so a failed read must clear the string rather than leave
    // "stale".
    std::string bytes = "stale";
    EXPECT_EQ(ReadRegularFile(c.path, bytes), c.error);
    EXPECT_EQ(bytes, c.bytes);
    const int fd = OpenRegularFile(c.path);
    EXPECT_EQ(fd >= 0, c.error == 0);
    if (fd >= 0) {
      // Whatever is used to open a FIFO without blocking must not stay set on the descriptor
      // handed back.
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads as a plain open's would";
      EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
      ::close(fd);
    } else {
      // On failure OpenRegularFile returns a negative value and sets errno to the same code
      // ReadRegularFile returns.
      EXPECT_EQ(errno, c.error);
      EXPECT_EQ(FileErrorText(c.path, c.error), c.text);
    }
  }
}

TEST(RegularFile, ReadsUpToTheLimit) {
  test::TempDir dir;
  const std::string big(200000, 'x');
  test::WriteFileBytes(dir / "big", big);
  std::string bytes;
  // The third argument caps the bytes read: 70001 of the 200000 in the file. The next read has no
  // cap and gets all 200000, so the default limit is at least that.
  ASSERT_EQ(ReadRegularFile(dir / "big", bytes, 70001), 0);
  EXPECT_EQ(bytes.size(), 70001u);
  ASSERT_EQ(ReadRegularFile(dir / "big", bytes), 0);
  EXPECT_EQ(bytes, big);
}

}  // namespace
}  // namespace vrx::platform
