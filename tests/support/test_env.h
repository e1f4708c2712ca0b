#pragma once
// Small helpers shared by the tests: a private temporary folder and scoped
// environment variables.
#include <string>
#include <vector>

namespace vrx::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or, with unset = true, removes) one environment variable for the
// lifetime of the object and restores the old value afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value, bool unset = false);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Ends the test program with SIGALRM when it is still running after the
// given seconds: the bound of a test of code that would otherwise wait for
// ever (a read of a FIFO nobody writes). Only one may be alive at a time.
class HangDeadline {
 public:
  explicit HangDeadline(unsigned seconds);
  ~HangDeadline();
  HangDeadline(const HangDeadline&) = delete;
  HangDeadline& operator=(const HangDeadline&) = delete;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Path of a helper program built for the tests (beside the test program), of
// a product program (<build>/bin) and of the delivered tables
// (<build>/share/vrx-loader).
std::string TestBinary(const std::string& name);
std::string ProductBinary(const std::string& name);
std::string ShareDir();

}  // namespace vrx::test
