#pragma once
// The one way these tests run vrxctl: as an engineer types it, in English,
// with a runtime folder, a settings folder and a working folder of its own,
// on the line named (offline unless a test starts vrx-sim). Through /bin/sh
// so that arguments are given as typed; exec'd, so that the process is
// vrxctl itself and the test's time-out ends one that hangs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace vrx::test {

// What one run of vrxctl gave.
struct VrxctlResult {
  int exitCode = -1;
  std::vector<std::string> out;  // its output, a line each
  std::string errors;            // its stderr, unless mixed into out
};

class VrxctlFixture : public ::testing::Test {
 protected:
  enum class Errors { Apart, InOutput };

  void SetUp() override;

  // Starts vrx-sim with args; line is then the terminal it serves.
  void StartSim(const std::vector<std::string>& args = {});

  // The shell command that runs vrxctl with args, its errors going to
  // errorFile (empty: into its output); unset names variables it does not get.
  std::string Command(const std::string& args, const std::string& errorFile,
                      const std::vector<std::string>& unset = {}) const;
  // Runs vrxctl with args to its end.
  VrxctlResult RunVrxctl(const std::string& args, Errors errors = Errors::Apart,
                         const std::vector<std::string>& unset = {}) const;

  // The same, as most tests hold the result: the exit code returned, the
  // errors apart (into errors) or together with the output.
  int Run(const std::string& args, std::vector<std::string>& out, std::string& errors);
  int Run(const std::string& args, std::vector<std::string>& out);
  int Run(const std::string& args, std::string& errors, const std::vector<std::string>& unset = {});

  std::string RuntimeDir() const { return dir / "run"; }

  TempDir dir;
  // vrxctl's --port: a device that is not there, or vrx-sim's terminal.
  std::string line = dir / "no-line";
  // Where vrxctl keeps its settings (XDG_CONFIG_HOME).
  std::string settingsHome = dir.Path();
  // The output of the last Run(args, errors).
  std::vector<std::string> output;
  std::unique_ptr<ChildProcess> sim;
};

}  // namespace vrx::test
