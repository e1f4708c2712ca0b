#include "loader/app/frame_lifecycle.h"

#include "loader/app/loader_context.h"

namespace vrx::shell {

int CreateSyncObjects(LoaderContext& ctx, SyncObjects& sync, const FrameHooks& hooks) {
  const std::string& dir = ctx.paths.runtimeDir;
  if (int e = link::OpenComHandle(ctx.link)) return e;
  if (int e = sync.comHandle2.Open(dir, link::kComHandleName)) return e;
  if (hooks.createTrendBlocks) hooks.createTrendBlocks();
  // The critical section exists with the object; nothing to create.
  if (int e = sync.mutexTrend.Open(dir, core::kMutexTrendName)) return e;
  sync.created = true;
  return 0;
}

int WriteViewFlagFile(LoaderContext& ctx) {
  return editing::WriteViewFlags(ctx.LanguageDir() + "/" + editing::kViewFlagFile, ctx.viewFlags);
}

bool HandleCloseRequest(LoaderContext& ctx, const FrameHooks& hooks,
                        const std::function<ExitAnswer()>& askExit) {
  if (BusyCheck(ctx)) return false;
  if (ctx.startupCancelled) return true;
  switch (askExit()) {
    case ExitAnswer::Cancel: return false;
    case ExitAnswer::Yes:
      // Cancelling the save dialog does not stop the exit.
      if (hooks.saveParameterFile) hooks.saveParameterFile();
      break;
    case ExitAnswer::No: break;
  }
  // After a language change these files belong to the old language folder
  // and were written before the switch; writing them now would put the old
  // language's state into the new folder.
  if (!ctx.languageChanged) {
    if (hooks.writeFavorites) hooks.writeFavorites();
    WriteViewFlagFile(ctx);
  }
  return true;
}

void DestroyFrame(LoaderContext& ctx, SyncObjects& sync, const FrameHooks& hooks,
                  platform::NamedLock& instanceLock, platform::WindowRegistration& instanceMark) {
  instanceLock.Close();
  instanceMark.Unregister();
  if (!ctx.paths.runtimeDir.empty())
    platform::window_registry::PostClose(ctx.paths.runtimeDir, kTrendViewerTitle);
  if (hooks.stopTrendSampling) hooks.stopTrendSampling();
  if (hooks.releaseTrendBlocks) hooks.releaseTrendBlocks();
  if (hooks.releaseNameTables) hooks.releaseNameTables();
  ctx.link.comHandle.Close();
  sync.mutexTrend.Close();
  sync.comHandle2.Close();
  sync.created = false;
}

}  // namespace vrx::shell
