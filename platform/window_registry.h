#pragma once
// Finding another program's window by an exact name (a window title or an
// instance name set as a window property), and asking it to close or to come
// to the front.
//
// A window that others must find listens on a Unix socket in the runtime
// folder: "<runtime>/win/<escaped name>/<pid>.sock". Several windows may carry
// one name; "find" is a successful connect and handshake with any of them.
// Requests are one line each ("ping", "close", "raise"); the window answers
// "ok". Stale sockets of dead processes are skipped and removed.
#include <functional>
#include <memory>
#include <string>

namespace vrx::platform {

enum class WindowRequest { Close, Raise };

// The listening side. Created by a window; the handler runs on the
// registration's own thread, so a GUI must marshal it to its event loop.
class WindowRegistration {
 public:
  using Handler = std::function<void(WindowRequest)>;

  WindowRegistration();
  ~WindowRegistration();
  WindowRegistration(const WindowRegistration&) = delete;
  WindowRegistration& operator=(const WindowRegistration&) = delete;

  // Starts listening under name. Returns 0 or an errno value.
  int Register(const std::string& runtimeDir, const std::string& name, Handler handler);
  // Stops listening and removes the socket (the "window property" is gone).
  void Unregister();
  bool IsRegistered() const;
  const std::string& Name() const { return name_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
};

// The asking side.
namespace window_registry {
// True when a live window carries the name.
bool Find(const std::string& runtimeDir, const std::string& name);
// Posts a close request to every live window of that name; true when one took it.
bool PostClose(const std::string& runtimeDir, const std::string& name);
// Asks the first live window of that name to restore and raise itself.
bool Raise(const std::string& runtimeDir, const std::string& name);
}  // namespace window_registry

}  // namespace vrx::platform
