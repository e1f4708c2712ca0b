#pragma once
// Another program sampling a trend: it holds the trend's sampling lock.
// A flock belongs to its open file, so a second open of the lock file here
// holds it as another process would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "loader/trend/trend_blocks.h"
#include "platform/runtime_dir.h"

namespace vrx::trend::test {

class OtherProgramSampling {
 public:
  OtherProgramSampling(const std::string& runtimeDir, const std::string& digit, int trend) {
    fd_ = ::open(platform::RuntimePath(runtimeDir, SamplingLockName(digit, trend), ".lock").c_str(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherProgramSampling() { ::close(fd_); }
  OtherProgramSampling(const OtherProgramSampling&) = delete;
  OtherProgramSampling& operator=(const OtherProgramSampling&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace vrx::trend::test
