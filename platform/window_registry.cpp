#include "platform/window_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/runtime_dir.h"

namespace vrx::platform {
namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How long an asker waits for a window's answer, and a window for the asker's
// line. Both only keep a hung peer from hanging us.
constexpr int kReplyTimeoutMs = 3000;
constexpr int kRequestTimeoutMs = 1000;
constexpr std::size_t kMaxLine = 64;
// Room for "/<pid>-<n>.sock" or "/.<pid>-<n>.tmp" after the name folder.
constexpr std::size_t kLeafRoom = 32;

std::atomic<unsigned> registrationSeq{0};

int RemainingMs(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<Ms>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The folder of one name. A name too long for a socket path (sun_path holds
// 108 bytes) gets "%H<hash>" instead; "%H" never comes out of the escaping,
// so such a folder cannot be mistaken for a real name's folder.
std::string NameFolder(const std::string& runtimeDir, const std::string& name) {
  const std::string win = runtimeDir + "/win";
  std::string folder = RuntimePath(win, name, "");
  if (folder.size() + kLeafRoom >= sizeof(sockaddr_un{}.sun_path)) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    folder = win + "/%H" + hash;
  }
  return folder;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  path.copy(addr.sun_path, path.size());
  return true;
}

bool SendAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kRequestTimeoutMs) <= 0) return false;
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One line from a non-blocking socket, without its line end. False on
// timeout, error, end of stream or a line too long.
bool ReadLine(int fd, int timeoutMs, std::string& line) {
  const auto deadline = SteadyClock::now() + Ms(timeoutMs);
  line.clear();
  for (;;) {
    char buf[kMaxLine];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      line.append(buf, static_cast<std::size_t>(n));
      const auto nl = line.find('\n');
      if (nl != std::string::npos) {
        line.resize(nl);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      if (line.size() > kMaxLine) return false;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    pollfd p{fd, POLLIN, 0};
    const int left = RemainingMs(deadline);
    if (left == 0) return false;
    int rc = poll(&p, 1, left);
    if (rc < 0 && errno != EINTR) return false;
    if (rc == 0) return false;
  }
}

enum class Reply { Ok, Dead, NoAnswer };

// Connects to one window's socket and exchanges one request for its "ok".
Reply Ask(const std::string& path, const std::string& request) {
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return Reply::NoAnswer;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Reply::NoAnswer;
  const auto deadline = SteadyClock::now() + Ms(kReplyTimeoutMs);
  Reply result = Reply::NoAnswer;
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      std::string line;
      if (SendAll(fd, request + "\n") && ReadLine(fd, RemainingMs(deadline), line) && line == "ok")
        result = Reply::Ok;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == ECONNREFUSED || errno == ENOENT) {
      result = Reply::Dead;  // nobody listens: the owner died without tidying up
      break;
    }
    // A full backlog: the window is alive but busy; try again for a while.
    if (errno == EAGAIN && RemainingMs(deadline) > 0) {
      std::this_thread::sleep_for(Ms(5));
      continue;
    }
    break;
  }
  close(fd);
  return result;
}

// Sends the request to the windows of name in turn, removing dead sockets,
// until `enough` of them said ok (0 = all). Returns how many did.
int AskWindows(const std::string& runtimeDir, const std::string& name, const std::string& request,
               int enough) {
  if (name.empty()) return 0;
  const std::string folder = NameFolder(runtimeDir, name);
  std::vector<std::string> sockets;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string leaf = e->d_name;
      if (leaf.empty() || leaf[0] == '.' || leaf.size() < 6 ||
          leaf.compare(leaf.size() - 5, 5, ".sock") != 0)
        continue;
      sockets.push_back(folder + "/" + leaf);
    }
    closedir(d);
  }
  int answered = 0;
  for (const std::string& path : sockets) {
    const Reply r = Ask(path, request);
    if (r == Reply::Dead) {
      unlink(path.c_str());
    } else if (r == Reply::Ok && ++answered == enough) {
      break;
    }
  }
  return answered;
}

bool Connectable(const std::string& path) {
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int rc;
  do rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  while (rc != 0 && errno == EINTR);
  const bool alive = rc == 0 || errno == EAGAIN;
  close(fd);
  return alive;
}

// What the listening thread needs; it keeps its own reference, so the
// registration may go away first (Unregister called from the handler).
struct Listener {
  int listenFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  WindowRegistration::Handler handler;

  ~Listener() {
    for (int fd : {listenFd, wakeRead, wakeWrite})
      if (fd >= 0) close(fd);
  }

  static void Run(std::shared_ptr<Listener> self) {
    for (;;) {
      pollfd fds[2] = {{self->listenFd, POLLIN, 0}, {self->wakeRead, POLLIN, 0}};
      int rc = poll(fds, 2, -1);
      if (rc < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      int c = accept4(self->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) {
        // Out of descriptors and the like: do not spin on the ready socket.
        if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
          std::this_thread::sleep_for(Ms(50));
        continue;
      }
      std::string line;
      const bool got = ReadLine(c, kRequestTimeoutMs, line);
      const bool known = got && (line == "ping" || line == "close" || line == "raise");
      if (known) SendAll(c, "ok\n");
      close(c);  // the asker is answered before the handler runs
      if (!known || line == "ping" || !self->handler) continue;
      try {
        self->handler(line == "close" ? WindowRequest::Close : WindowRequest::Raise);
      } catch (...) {
        // A handler's failure must not take the listener (and program) down.
      }
    }
  }
};

}  // namespace

struct WindowRegistration::Impl {
  std::shared_ptr<Listener> listener;
  std::jthread thread;
  std::string socketPath;
  std::string folder;
};

WindowRegistration::WindowRegistration() = default;
WindowRegistration::~WindowRegistration() {
  Unregister();
}

bool WindowRegistration::IsRegistered() const {
  return impl_ != nullptr;
}

int WindowRegistration::Register(const std::string& runtimeDir, const std::string& name,
                                 Handler handler) {
  Unregister();
  if (name.empty()) return EINVAL;
  const std::string win = runtimeDir + "/win";
  if (mkdir(win.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  const std::string folder = NameFolder(runtimeDir, name);
  if (folder.size() + kLeafRoom >= sizeof(sockaddr_un{}.sun_path)) return ENAMETOOLONG;

  auto listener = std::make_shared<Listener>();
  listener->handler = std::move(handler);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
  listener->wakeRead = pipeFds[0];
  listener->wakeWrite = pipeFds[1];

  const std::string pid = std::to_string(getpid());
  const std::string seq = std::to_string(registrationSeq++);
  // The socket is bound and listening under a hidden name first and then
  // linked in, so an asker never meets a socket that refuses because it is
  // not listening yet (and would remove it as stale).
  const std::string tmp = folder + "/." + pid + "-" + seq + ".tmp";
  sockaddr_un addr;
  MakeAddress(tmp, addr);
  int e = ENOENT;
  for (int attempt = 0; attempt < 8 && e == ENOENT; ++attempt) {
    // Another process's Unregister may remove the empty folder under us.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (listener->listenFd < 0) {
      listener->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (listener->listenFd < 0) return errno;
    }
    unlink(tmp.c_str());
    e = bind(listener->listenFd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0
            ? 0
            : errno;
  }
  if (e != 0) return e;
  if (listen(listener->listenFd, 16) != 0) {
    e = errno;
    unlink(tmp.c_str());
    return e;
  }

  // "<pid>.sock", unless this process already has a window of that name.
  std::string path;
  for (const std::string& leaf : {pid + ".sock", pid + "-" + seq + ".sock"}) {
    const std::string candidate = folder + "/" + leaf;
    if (link(tmp.c_str(), candidate.c_str()) == 0) {
      path = candidate;
      break;
    }
    if (errno != EEXIST) break;
    if (Connectable(candidate)) continue;
    unlink(candidate.c_str());  // left by a dead process that had our pid
    if (link(tmp.c_str(), candidate.c_str()) == 0) {
      path = candidate;
      break;
    }
  }
  e = errno;
  unlink(tmp.c_str());
  if (path.empty()) return e != 0 ? e : EEXIST;

  auto impl = std::make_unique<Impl>();
  impl->listener = listener;
  impl->socketPath = path;
  impl->folder = folder;
  try {
    impl->thread = std::jthread(&Listener::Run, listener);
  } catch (const std::system_error& err) {
    unlink(path.c_str());
    return err.code().value() != 0 ? err.code().value() : EAGAIN;
  }
  impl_ = std::move(impl);
  name_ = name;
  return 0;
}

void WindowRegistration::Unregister() {
  if (!impl_) return;
  // Gone from the folder first, so no new asker queues up on a socket that
  // will never answer.
  unlink(impl_->socketPath.c_str());
  rmdir(impl_->folder.c_str());  // only when it was the last window of the name
  const char wake = 'x';
  ssize_t ignored = write(impl_->listener->wakeWrite, &wake, 1);
  (void)ignored;
  if (impl_->thread.joinable()) {
    if (impl_->thread.get_id() == std::this_thread::get_id())
      impl_->thread.detach();  // called from the handler; the thread ends by itself
    else
      impl_->thread.join();
  }
  impl_.reset();
  name_.clear();
}

namespace window_registry {

bool Find(const std::string& runtimeDir, const std::string& name) {
  return AskWindows(runtimeDir, name, "ping", 1) > 0;
}

bool PostClose(const std::string& runtimeDir, const std::string& name) {
  return AskWindows(runtimeDir, name, "close", 0) > 0;
}

bool Raise(const std::string& runtimeDir, const std::string& name) {
  return AskWindows(runtimeDir, name, "raise", 1) > 0;
}

}  // namespace window_registry
}  // namespace vrx::platform
