#pragma once
// A vrx-sim for the benchmarks, started beside the benchmark binary; its
// first output line is the path of the terminal to open.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vrx::bench {

inline std::filesystem::path BinDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

class Sim {
 public:
  explicit Sim(const std::vector<std::string>& extra) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::vector<std::string> args = {(BinDir() / "vrx-sim").string()};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512] = {};
    if (f && fgets(line, sizeof line, f)) path_ = line;
    while (!path_.empty() && (path_.back() == '\n' || path_.back() == '\r')) path_.pop_back();
    file_ = f;
  }
  ~Sim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (file_) fclose(file_);
  }
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;
  // Empty when the simulator did not start.
  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace vrx::bench
