// A second process for the platform tests. It reads one command a line on
// stdin and answers one line on stdout; window requests that reach it are
// printed as "request close" / "request raise" when they arrive. It works in
// the runtime folder that EnsureRuntimeDir() gives (VRX_RUNTIME_DIR), and ends
// on "exit" or when stdin closes.
//
//   lock NAME | trylock NAME | unlock NAME | held NAME
//   create SIZE NAME | open rw|ro|cow NAME | write OFFSET TEXT | read OFFSET LEN
//   register NAME | unregister | find NAME | raise NAME | close NAME
//   exedir | exit
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/named_lock.h"
#include "platform/runtime_dir.h"
#include "platform/shared_block.h"
#include "platform/system_info.h"
#include "platform/window_registry.h"

namespace p = vrx::platform;

namespace {

std::mutex outMutex;

void Say(const std::string& line) {
  std::lock_guard lk(outMutex);
  const std::string l = line + "\n";
  if (write(STDOUT_FILENO, l.data(), l.size()) < 0) std::_Exit(3);
}

// "word rest of line" -> word, rest
std::pair<std::string, std::string> Split(const std::string& s) {
  const auto sp = s.find(' ');
  if (sp == std::string::npos) return {s, {}};
  return {s.substr(0, sp), s.substr(sp + 1)};
}

}  // namespace

int main() {
  const p::RuntimeDirResult rt = p::EnsureRuntimeDir();
  if (rt.error != 0) {
    Say("error runtime " + rt.message);
    return 2;
  }
  const std::string dir = rt.path;
  std::map<std::string, p::NamedLock> locks;
  p::SharedBlock block;
  p::WindowRegistration window;

  auto lockOf = [&](const std::string& name) -> p::NamedLock& {
    p::NamedLock& l = locks[name];
    if (!l.IsOpen()) {
      if (int e = l.Open(dir, name)) Say("error open " + std::to_string(e));
    }
    return l;
  };

  std::string line;
  while (std::getline(std::cin, line)) {
    const auto [cmd, rest] = Split(line);
    if (cmd == "lock") {
      lockOf(rest).Lock();
      Say("locked");
    } else if (cmd == "trylock") {
      Say(lockOf(rest).TryLock() ? "taken" : "busy");
    } else if (cmd == "unlock") {
      lockOf(rest).Unlock();
      Say("unlocked");
    } else if (cmd == "held") {
      Say(lockOf(rest).HeldElsewhere() ? "held" : "free");
    } else if (cmd == "create") {
      const auto [size, name] = Split(rest);
      bool existed = false;
      const int e = block.Create(dir, name, std::stoul(size), &existed);
      Say(e != 0 ? "error " + std::to_string(e) : existed ? "existed" : "created");
    } else if (cmd == "open") {
      const auto [mode, name] = Split(rest);
      const auto access = mode == "rw"   ? p::SharedBlock::Access::ReadWrite
                          : mode == "ro" ? p::SharedBlock::Access::ReadOnly
                                         : p::SharedBlock::Access::CopyOnWrite;
      const int e = block.Open(dir, name, access);
      Say(e != 0 ? "error " + std::to_string(e) : "opened " + std::to_string(block.Size()));
    } else if (cmd == "write") {
      const auto [offset, text] = Split(rest);
      const std::size_t at = std::stoul(offset);
      if (!block.IsOpen() || at + text.size() > block.Size()) {
        Say("error range");
        continue;
      }
      std::memcpy(static_cast<char*>(block.Data()) + at, text.data(), text.size());
      Say("written");
    } else if (cmd == "read") {
      const auto [offset, length] = Split(rest);
      const std::size_t at = std::stoul(offset), len = std::stoul(length);
      if (!block.IsOpen() || at + len > block.Size()) {
        Say("error range");
        continue;
      }
      Say("data " + std::string(static_cast<const char*>(block.Data()) + at, len));
    } else if (cmd == "register") {
      const int e = window.Register(dir, rest, [](p::WindowRequest r) {
        Say(r == p::WindowRequest::Close ? "request close" : "request raise");
      });
      Say(e != 0 ? "error " + std::to_string(e) : "registered");
    } else if (cmd == "unregister") {
      window.Unregister();
      Say("unregistered");
    } else if (cmd == "find") {
      Say(p::window_registry::Find(dir, rest) ? "found" : "none");
    } else if (cmd == "raise") {
      Say(p::window_registry::Raise(dir, rest) ? "raised" : "none");
    } else if (cmd == "close") {
      Say(p::window_registry::PostClose(dir, rest) ? "closed" : "none");
    } else if (cmd == "exedir") {
      Say(p::ExecutableDir());
    } else if (cmd == "exit") {
      break;
    } else {
      Say("error unknown command");
    }
  }
  return 0;
}
