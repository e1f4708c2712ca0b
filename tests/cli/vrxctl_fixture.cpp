/*
 * Runs vrxctl through a shell command line set up for the test's own folders and collects what it
 * gives. SetUp makes the runtime and working folders. StartSim may first start vrx-sim and set
 * line to the terminal it prints. Command puts the environment, the fixed options and the
 * redirection around the args. RunVrxctl runs that line, reads output lines until the end and then
 * waits for the exit code, and the Run overloads hand the pieces to the tests.
 */
#include "tests/cli/vrxctl_fixture.h"

#include <filesystem>

namespace vrx::test {

namespace fs = std::filesystem;

void VrxctlFixture::SetUp() {
  fs::create_directories(dir / "run");
  // With perms replaced by owner_all, the runtime folder is open to its owner only.
  fs::permissions(dir / "run", fs::perms::owner_all);
  fs::create_directories(dir / "work");  // --workdir names a folder that exists
}

void VrxctlFixture::StartSim(const std::vector<std::string>& args) {
  sim = std::make_unique<ChildProcess>(ProductBinary("vrx-sim"), args);
  line = sim->ReadLine();
  // rfind at position 0 tests only that the first line vrx-sim prints starts with /dev/.
  ASSERT_EQ(line.rfind("/dev/", 0), 0u) << line;
}

std::string VrxctlFixture::Command(const std::string& args, const std::string& errorFile,
                                   const std::vector<std::string>& unset) const {
  std::string cmd = "exec env";
  for (const std::string& name : unset) cmd += " -u " + name;
  cmd += " VRX_RUNTIME_DIR='" + dir / "run" + "' XDG_CONFIG_HOME='" + settingsHome +
         "' XDG_DATA_HOME='" + dir / "xdg" + "' '" + ProductBinary("vrxctl") + "' --workdir '" +
         dir / "work" + "' --language 2 --port '" + line + "' " + args;
  // Without an error file, stderr joins stdout and comes back as lines of out.
  return cmd + (errorFile.empty() ? " 2>&1" : " 2>'" + errorFile + "'");
}

VrxctlResult VrxctlFixture::RunVrxctl(const std::string& args, Errors errors,
                                      const std::vector<std::string>& unset) const {
  const std::string errorFile = errors == Errors::Apart ? dir / "stderr.txt" : std::string();
  ChildProcess p("/bin/sh", {"-c", Command(args, errorFile, unset)});
  VrxctlResult r;
  for (;;) {
    std::string l = p.ReadLine();
    // Reading stops at either marker ReadLine gives, and Wait still follows and yields the exit
    // code.
    if (l == "<eof>" || l == "<timeout>") break;
    r.out.push_back(std::move(l));
  }
  r.exitCode = p.Wait();
  // The shell redirect overwrites stderr.txt on each run, so it holds this run's errors only.
  if (!errorFile.empty()) r.errors = ReadFileBytes(errorFile);
  return r;
}

int VrxctlFixture::Run(const std::string& args, std::vector<std::string>& out,
                       std::string& errors) {
  VrxctlResult r = RunVrxctl(args);
  out = std::move(r.out);
  errors = std::move(r.errors);
  return r.exitCode;
}

int VrxctlFixture::Run(const std::string& args, std::vector<std::string>& out) {
  VrxctlResult r = RunVrxctl(args, Errors::InOutput);
  out = std::move(r.out);
  return r.exitCode;
}

int VrxctlFixture::Run(const std::string& args, std::string& errors,
                       const std::vector<std::string>& unset) {
  VrxctlResult r = RunVrxctl(args, Errors::Apart, unset);
  // Kept in output so a test that passed only errors can still look at what was printed.
  output = std::move(r.out);
  errors = std::move(r.errors);
  return r.exitCode;
}

}  // namespace vrx::test
