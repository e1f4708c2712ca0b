#pragma once
#include <mutex>

#include "platform/named_lock.h"

namespace vrx::shell {

// The process-wide synchronisation objects of the link and the trends.
struct SyncObjects {
  platform::NamedLock comHandle;      // "COM_HANDLE": every register transaction waits on this one
  platform::NamedLock comHandle2;     // a second handle to the same lock
  std::recursive_mutex trendSection;  // guards the trend feature's own records
  platform::NamedLock mutexTrend;     // "MUTEX_TREND": always taken before "COM_HANDLE"
  bool created = false;
};

}  // namespace vrx::shell
