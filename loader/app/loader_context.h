#pragma once
// The process-wide objects of VRX loader, owned in one place: the settings,
// the text table, the catalogue of the chosen classification, the station
// store and the device link. The running program has exactly one context;
// every test builds its own. The start-up (startup.h) fills it; nothing in
// it is made on first use.
#include <memory>
#include <string>

#include "loader/base/com_settings.h"
#include "loader/base/meter.h"
#include "loader/base/paths.h"
#include "loader/base/sync_objects.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/view_flags.h"
#include "loader/link/link.h"
#include "loader/setup/startup_state.h"
#include "loader/transfer/parameter_file.h"
#include "loader/trend/trend_feature.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/user_port.h"

namespace vrx::core {

struct LoaderContext {
  LoaderContext() = default;
  LoaderContext(const LoaderContext&) = delete;
  LoaderContext& operator=(const LoaderContext&) = delete;

  Paths paths;
  std::unique_ptr<platform::SettingsStore> settingsStore;
  ComSettings comSettings;
  std::string languageFolder = "language1";

  // This copy's instance name ("VRX loader", "VRX loader1" .. "VRX loader3").
  std::string instanceName = kAppName;
  bool FirstInstance() const { return instanceName == kAppName; }

  // Where the core tells the user and asks; null = nobody (answers are the
  // defaults). Set it with SetUserPort, which also feeds the meter.
  platform::UserPort* port = nullptr;
  void SetUserPort(platform::UserPort* p) {
    port = p;
    meter.SetPort(p);
  }
  platform::Clock* clock = &platform::DefaultClock();

  catalogue::TextTable textTable;
  // The definition tables of the classification; the catalogue is the one
  // owner of the classification (set by its loading), and the store and
  // the link read it from there.
  catalogue::Catalogue catalogue;
  catalogue::StationStore store{catalogue};
  // What the parameter sheet shows: the station tree fills its rows when a
  // group is chosen, the sheet window paints from its caches.
  editing::ParameterSheet sheet{store, catalogue};
  editing::ViewFlags viewFlags;

  bool languageChanged = false;   // the language was changed in this run
  bool startupCancelled = false;  // the start-up flow was cancelled
  setup::StartupState startup;    // the start-up mode and whether all stations were assumed

  link::Link link{
      link::LinkSurroundings{comSettings, catalogue.classification, paths, textTable, port, clock}};

  Meter meter;
  // The second "COM_HANDLE" handle and the trend locks, created with the
  // main window's client area.
  SyncObjects sync;

  catalogue::Classification classification() const { return catalogue.classification; }
  std::string FileDir() const { return paths.FileDir(); }
  std::string LanguageDir() const { return FileDir() + "/" + languageFolder; }
  std::string DataDir() const { return paths.DataDir(); }

  std::string GetText(int n) const { return textTable.GetText(n); }
};

// Loads the settings into the context (LoadSettings) or stores them (SaveSettings).
int LoadSettings(LoaderContext& ctx);
int SaveSettings(LoaderContext& ctx);

// Loads the text table of the current language folder and tells the user
// port the language's code page. publish: the first copy shares its table
// with later copies and Trend (a command-line tool does not).
void LoadTextTable(LoaderContext& ctx, bool publish = true);

// The meter operations of the transfers.
void MeterReset(LoaderContext& ctx, int total);
void MeterAdvance(LoaderContext& ctx, int n);

// 1 while an upload, a download or a comparison with the modules runs (after
// telling the user so), else 0.
int BusyCheck(LoaderContext& ctx);

// What the parameter file commands (Open, Save) work with in this program.
transfer::FileCommandSurroundings FileCommands(LoaderContext& ctx);

// What the trend feature works with in this program.
trend::TrendSurroundings TrendSurroundingsOf(LoaderContext& ctx);

}  // namespace vrx::core
