#pragma once
#include <mutex>

#include "platform/named_lock.h"

namespace vrx::core {

inline constexpr const char* kMutexTrendName = "MUTEX_TREND";

// The process-wide synchronisation objects of the trends, and the second
// handle of "COM_HANDLE" (the first is the link's).
struct SyncObjects {
  platform::NamedLock comHandle2;     // a second handle to "COM_HANDLE"
  std::recursive_mutex trendSection;  // guards the trend feature's own records
  platform::NamedLock mutexTrend;     // "MUTEX_TREND": always taken before "COM_HANDLE"
  bool created = false;
};

}  // namespace vrx::core
