#pragma once
// What the main frame does when it is created and destroyed, and its exit
// prompt, apart from the widgets so that the order of the steps can be
// checked without a display.
#include <functional>
#include <mutex>
#include <string>

#include "loader/base/sync_objects.h"
#include "platform/named_lock.h"
#include "platform/window_registry.h"

namespace vrx::core {
struct LoaderContext;
}

namespace vrx::shell {

using core::LoaderContext;
using core::SyncObjects;

inline constexpr const char* kTrendViewerTitle = "TrendDisplay - Trend";

// Steps that belong to subsystems built later; each is optional.
struct FrameHooks {
  std::function<void()> createTrendBlocks;   // create and clear the shared trend blocks
  std::function<void()> stopTrendSampling;   // end the sampling threads, close the port
  std::function<void()> releaseTrendBlocks;  // clear the viewer flags, unmap the blocks
  std::function<void()> releaseNameTables;   // unmap the name tables
  std::function<void()> saveParameterFile;   // the parameter file save dialog
  std::function<void()> writeFavorites;      // the favorites of the current classification
};

// Creates the synchronisation objects in their order: "COM_HANDLE" twice,
// the trend blocks, the trend critical section, "MUTEX_TREND". Returns 0, or
// an errno value when a lock cannot be opened.
int CreateSyncObjects(LoaderContext& ctx, SyncObjects& sync, const FrameHooks& hooks);

// The answer of the exit dialog.
enum class ExitAnswer { Yes, No, Cancel };

// Handles a close request of the main window. Returns true when the program
// may close. askExit shows the exit dialog; it is not called when the
// start-up was cancelled.
bool HandleCloseRequest(LoaderContext& ctx, const FrameHooks& hooks,
                        const std::function<ExitAnswer()>& askExit);

// Writes View_FlgArea.fil of the current language folder, when the flags
// were read from it (until then the file is left as it is).
int WriteViewFlagFile(LoaderContext& ctx);

// The destruction steps of the frame, in order: give up the instance name
// (lock and window mark), close a viewer titled "TrendDisplay - Trend", stop
// the trend sampling, release the trend blocks and name tables, close the
// synchronisation objects.
void DestroyFrame(LoaderContext& ctx, SyncObjects& sync, const FrameHooks& hooks,
                  platform::NamedLock& instanceLock, platform::WindowRegistration& instanceMark);

}  // namespace vrx::shell
