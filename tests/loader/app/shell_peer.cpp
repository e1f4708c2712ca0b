// A stand-in for another running program in the shell tests:
//   shell_peer RUNTIME_DIR NAME [lock] [window]
// takes the named lock NAME (lock) and/or shows a window named NAME (window),
// prints "ready", then prints every request its window gets ("raise",
// "close"). It ends on a close request or when its stdin closes.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/named_lock.h"
#include "platform/window_registry.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string dir = argv[1], name = argv[2];
  bool lock = false, window = false;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    lock |= a == "lock";
    window |= a == "window";
  }
  vrx::platform::NamedLock named;
  if (lock && (named.Open(dir, name) != 0 || !named.TryLock())) {
    std::puts("busy");
    std::fflush(stdout);
    return 3;
  }
  std::atomic<bool> closed{false};
  vrx::platform::WindowRegistration reg;
  if (window && reg.Register(dir, name, [&](vrx::platform::WindowRequest r) {
        std::puts(r == vrx::platform::WindowRequest::Close ? "close" : "raise");
        std::fflush(stdout);
        if (r == vrx::platform::WindowRequest::Close) {
          closed = true;
          ::close(0);  // wakes the read below
        }
      }) != 0)
    return 4;
  std::puts("ready");
  std::fflush(stdout);
  char c;
  while (!closed && ::read(0, &c, 1) > 0) {
  }
  return 0;
}
