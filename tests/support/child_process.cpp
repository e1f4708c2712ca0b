/*
 * Runs a program as a child process with pipes on its stdin and stdout, so tests can talk to it
 * line by line. The constructor forks and execs the program. WriteLine and CloseStdin feed the
 * child, and ReadLine collects its output in buffer_. Wait or Kill reaps the child once, and after
 * that reaped_ makes both return the stored status. The destructor sends SIGKILL to a child that
 * was never reaped.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace vrx::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<std::string> argvStore;
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv is built before fork, so the child only calls dup2, execv and _exit.
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // dup2 leaves the new descriptors without O_CLOEXEC, so stdin and stdout survive execv while
    // the original pipe ends close.
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
}

ChildProcess::~ChildProcess() {
  if (!reaped_) Kill(SIGKILL);
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
}

std::string ChildProcess::ReadLine(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // A complete line already in the buffer is returned first: for "a\nb" this returns "a" and
    // keeps "b".
    auto lf = buffer_.find('\n');
    if (lf != std::string::npos) {
      std::string line = buffer_.substr(0, lf);
      buffer_.erase(0, lf + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return "<timeout>";
    pollfd p{out_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    // A poll timeout or error goes back to the deadline check, which ends the loop.
    if (r <= 0) continue;
    char buf[256];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return "<eof>";
    buffer_.append(buf, static_cast<size_t>(n));
  }
}

void ChildProcess::WriteLine(const std::string& line) {
  std::string l = line + "\n";
  if (in_ >= 0 && ::write(in_, l.data(), l.size()) < 0) {
    // The child is gone; the test's next read tells.
  }
}

void ChildProcess::CloseStdin() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

int ChildProcess::Kill(int signal) {
  if (reaped_) return status_;
  ::kill(pid_, signal);
  waitpid(pid_, &status_, 0);
  reaped_ = true;
  return status_;
}

int ChildProcess::Wait(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!reaped_) {
    pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child that was ended by a signal also gives -1.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace vrx::test
