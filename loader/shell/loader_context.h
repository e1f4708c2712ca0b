#pragma once
// The process-wide records of VRX loader, owned in one place. The running
// program has exactly one context; every test builds its own.
#include <atomic>
#include <memory>
#include <string>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/link/link_state.h"
#include "loader/shell/com_settings.h"
#include "loader/shell/sync_objects.h"
#include "loader/shell/view_flags.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/user_port.h"

namespace vrx::shell {

// Where the program's files are.
struct Paths {
  std::string workDir;     // holds file/ and DATA/
  std::string shareDir;    // the installed tables (seed of a new working folder)
  std::string runtimeDir;  // named locks, shared blocks, window endpoints; may be empty
  std::string binDir;      // the folder of our executables (vrx-trend lives there)
};

// The meter of the main window: a total and a running count, read and
// advanced from the transfer thread.
class Meter {
 public:
  void Reset(int total);
  void Advance(int n);
  int Position() const { return position_.load(); }
  int Total() const { return total_.load(); }
  int Done() const { return done_.load(); }

  // Where positions go (the progress control); may be null.
  void SetPort(platform::UserPort* port) { port_ = port; }

 private:
  std::atomic<int> total_{0};
  std::atomic<int> done_{0};
  std::atomic<int> position_{0};
  platform::UserPort* port_ = nullptr;
};

struct LoaderContext {
  Paths paths;
  std::unique_ptr<platform::SettingsStore> settingsStore;
  ComSettings comSettings;
  std::string languageFolder = "language1";
  int onlineFlag = 0;
  std::string portOverride;  // --port PATH: the device to use for this run

  // This copy's instance name ("VRX loader", "VRX loader1" .. "VRX loader3").
  std::string instanceName = kAppName;
  bool FirstInstance() const { return instanceName == kAppName; }

  catalogue::TextTable textTable;
  // The definition tables (special registers, usage maps, version table)
  // and the station store built on its version table; created at start-up.
  std::unique_ptr<catalogue::Catalogue> catalogue;
  std::unique_ptr<catalogue::StationStore> store;
  ViewFlags viewFlags;

  int classification = 0;         // 0 controller system, 1 Com, 2 ProfCom, 3 EthCom
  bool languageChanged = false;   // the language was changed in this run
  bool startupCancelled = false;  // the start-up flow was cancelled

  // Set while an upload or download runs.
  std::atomic<int> transferBusy{0};
  // The device link: PortHandle and the transfer words.
  link::LinkState link;

  Meter meter;
  // "COM_HANDLE" (link) and "MUTEX_TREND" (trends), created with the main
  // window's client area.
  SyncObjects sync;
  platform::UserPort* port = nullptr;
  platform::Clock* clock = &platform::DefaultClock();

  std::string FileDir() const { return paths.workDir + "/file"; }
  std::string LanguageDir() const { return FileDir() + "/" + languageFolder; }
  std::string DataDir() const { return paths.workDir + "/DATA"; }

  std::string GetText(int n) const { return textTable.GetText(n); }
};

// Loads the settings into the context (LoadSettings) or stores them (SaveSettings).
int LoadSettings(LoaderContext& ctx);
int SaveSettings(LoaderContext& ctx);

// Loads the text table of the current language folder and tells the user
// port the language's code page.
void LoadTextTable(LoaderContext& ctx);

// The meter operations of the transfers.
void MeterReset(LoaderContext& ctx, int total);
void MeterAdvance(LoaderContext& ctx, int n);

// 1 while an upload or download runs (after telling the user so), else 0.
int BusyCheck(LoaderContext& ctx);

}  // namespace vrx::shell
