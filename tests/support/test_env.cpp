/*
 * Test helpers built on POSIX calls: a TempDir from mkdtemp that is removed with its contents, an
 * alarm-based HangDeadline, a ScopedEnv that restores one variable, and whole-file reads and
 * writes. Paths are found relative to the running test program's directory.
 */
#include "tests/support/test_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vrx::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vrx-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing inside the destructor.
  std::filesystem::remove_all(path_, ec);
}

// alarm replaces any pending alarm, and alarm(0) cancels it, so a second deadline would override
// the first.
HangDeadline::HangDeadline(unsigned seconds) {
  ::alarm(seconds);
}

HangDeadline::~HangDeadline() {
  ::alarm(0);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value, bool unset)
    : name_(std::move(name)) {
  // The old value is saved before the change, so the destructor can put it back or remove the
  // variable.
  if (const char* old = std::getenv(name_.c_str())) {
    had_ = true;
    old_ = old;
  }
  if (unset)
    unsetenv(name_.c_str());
  else
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

static std::string TestBinDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::string TestBinary(const std::string& name) {
  return TestBinDir() + "/" + name;
}
std::string ProductBinary(const std::string& name) {
  // The product binaries sit two levels above the test program's directory, under bin.
  return TestBinDir() + "/../../bin/" + name;
}
std::string ShareDir() {
  return TestBinDir() + "/../../share/vrx-loader";
}

}  // namespace vrx::test
