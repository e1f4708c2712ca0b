#include "viewer/core/trend_source.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace vrx::viewer {

namespace {

// The block is a file any program of the user may cut short while it is
// mapped; touching a page beyond its new end raises SIGBUS. Copies from the
// block run under a guard that turns that signal into a failed copy instead
// of the end of the viewer. Outside a guarded copy the signal keeps its
// former meaning.
// volatile: the copy in between cannot be seen to read it, but the handler does.
thread_local sigjmp_buf* volatile tGuard = nullptr;
struct sigaction gFormerBus {};

void OnBusError(int sig, siginfo_t* info, void* context) {
  if (tGuard) siglongjmp(*tGuard, 1);
  ::sigaction(SIGBUS, &gFormerBus, nullptr);
  (void)info;
  (void)context;
  ::raise(sig);
}

void InstallBusGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = OnBusError;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(SIGBUS, &sa, &gFormerBus);
  });
}

// Copies n bytes; false when the block was cut short under the copy.
bool GuardedCopy(void* to, const volatile void* from, std::size_t n) {
  InstallBusGuard();
  sigjmp_buf guard;
  if (sigsetjmp(guard, 1) != 0) {
    tGuard = nullptr;
    return false;
  }
  tGuard = &guard;
  std::memcpy(to, const_cast<const void*>(from), n);
  tGuard = nullptr;
  return true;
}

bool GuardedStoreZero(std::int32_t* word) {
  InstallBusGuard();
  sigjmp_buf guard;
  if (sigsetjmp(guard, 1) != 0) {
    tGuard = nullptr;
    return false;
  }
  tGuard = &guard;
  std::atomic_ref<std::int32_t>(*word).store(0);
  tGuard = nullptr;
  return true;
}

}  // namespace

TrendSource::~TrendSource() {
  Close();
}

int TrendSource::Open(const std::string& runtimeDir, const std::string& name) {
  Close();
  if (runtimeDir.empty()) return ENOENT;
  bool existed = false;
  const int e = block_.Create(runtimeDir, name, trend::kTrendBufferSize, &existed);
  if (e != 0) return e;
  if (block_.Size() != trend::kTrendBufferSize) {
    block_.Close();
    return EINVAL;
  }
  created_ = !existed;
  return 0;
}

bool TrendSource::Read(TrendSnapshot& snap) const {
  if (!block_.IsOpen()) return false;
  // Open made sure the block has exactly the buffer's size.
  if (GuardedCopy(&snap.Storage(), block_.Data(), sizeof(trend::TrendBuffer))) return true;
  snap.Take(nullptr, 0);  // a block cut short shows as an empty one
  return false;
}

void TrendSource::Close() {
  if (!block_.IsOpen()) return;
  auto* buf = static_cast<trend::TrendBuffer*>(block_.Data());
  GuardedStoreZero(&buf->viewerOpen);
  block_.Close();
}

}  // namespace vrx::viewer
