/*
 * Brings a loader context to a usable state. It fills only the paths the caller left empty, then
 * reads the settings, the texts and the catalogue in dependency order. A path error returns at
 * once with its reason, and no later step runs. A settings file that is a folder or not a regular
 * file only adds a warning.
 */
#include "loader/core/startup.h"

#include "loader/catalogue/language_list.h"
#include "loader/core/working_folder.h"
#include "platform/regular_file.h"
#include "platform/runtime_dir.h"
#include "platform/system_info.h"

namespace vrx::core {

StartupResult StartUp(LoaderContext& ctx, const StartupRequest& request) {
  StartupResult result;
  if (ctx.paths.runtimeDir.empty()) {
    platform::RuntimeDirResult rt = platform::EnsureRuntimeDir();
    if (rt.error) return {rt.error, rt.message, {}};
    ctx.paths.runtimeDir = rt.path;
  }
  if (ctx.paths.binDir.empty()) ctx.paths.binDir = platform::ExecutableDir();
  // Derived from binDir, so it must come after it. The working folder below is seeded from it.
  if (ctx.paths.shareDir.empty()) ctx.paths.shareDir = InstalledShareDir(ctx.paths.binDir);
  // A working folder given in the context was prepared by whoever chose it.
  if (ctx.paths.workDir.empty()) {
    ctx.paths.workDir = ChooseWorkingFolder(request.workdir, request.currentDir);
    // Checked before preparing, because PrepareWorkingFolder would create a missing folder.
    if (!request.workdir.empty()) {
      const WorkingFolderResult given = CheckGivenWorkingFolder(ctx.paths.workDir);
      if (given.error) return {given.error, given.message, {}};
    }
    const WorkingFolderResult wf = PrepareWorkingFolder(ctx.paths.workDir, ctx.paths.shareDir);
    if (wf.error) return {wf.error, wf.message, {}};
  }

  if (!ctx.settingsStore) {
    ctx.settingsStore = std::make_unique<platform::SettingsStore>(
        request.settingsPath.empty() ? platform::SettingsStore(kOrganisation, kAppName)
                                     : platform::SettingsStore::AtPath(request.settingsPath));
  }
  LoadSettings(ctx);
  if (const int e = ctx.settingsStore->LoadError(); e == EISDIR || e == platform::kNotRegularFile) {
    const std::string& path = ctx.settingsStore->FilePath();
    result.warnings.push_back("the settings file " + path + " is " +
                              platform::FileErrorText(path, e) +
                              ": the default settings are used, and none are saved.");
  }
  // Applied after LoadSettings so the stored language does not replace it, and before the text
  // table so the texts are read in this language.
  if (request.language) {
    ctx.comSettings.language = *request.language;
    ctx.languageFolder = catalogue::LanguageFolderName(*request.language);
  }
  LoadTextTable(ctx, request.publishTexts);

  ctx.catalogue.SetLanguageDir(ctx.LanguageDir());
  ctx.catalogue.LoadForClassification(request.classification, ctx.textTable);
  ctx.store.Reset();
  return result;
}

}  // namespace vrx::core
