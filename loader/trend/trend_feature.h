#pragma once
// The trend feature of the loader: its shared blocks and its sampling
// engine, created with the main window and released at exit, and the
// operations of the trend definition dialog apart from its widgets.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "loader/trend/trend_blocks.h"
#include "loader/trend/trend_definition.h"
#include "loader/trend/trend_sampler.h"

namespace vrx::core {
struct ComSettings;
struct Paths;
}  // namespace vrx::core
namespace vrx::platform {
class Clock;
class NamedLock;
class UserPort;
}  // namespace vrx::platform

namespace vrx::trend {

// Texts of the trend definition dialog and the log.
inline constexpr int kUnusedItemText = 230;  // first of the five item texts 230..234
inline constexpr int kItemTexts = 5;

// What the trend feature works with; every object outlives the feature.
struct TrendSurroundings {
  link::Link& link;
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;
  const catalogue::TextTable& texts;
  platform::NamedLock& mutexTrend;  // "MUTEX_TREND"
  platform::Clock& clock;
  const core::Paths& paths;           // runtime, program, work and data folders
  const std::string& languageFolder;  // the language's files below the file folder
  const std::string& instanceName;    // which copy of the loader this is
  const core::ComSettings& settings;  // the language of the blocks' failure message
  platform::UserPort* const& port;    // that message; may be null
};

class TrendFeature {
 public:
  explicit TrendFeature(const TrendSurroundings& env);
  ~TrendFeature();

  // CreateTrendBlocks and ClearTrendBuffers, as the main window does with
  // its client area; a block that cannot be made is said to the user.
  int CreateBlocks();
  // StopAllSampling of the exit.
  void StopAllSampling();
  // ReleaseTrendBlocks.
  void ReleaseBlocks();

  TrendBlocks& Blocks() { return blocks_; }
  TrendSampler& Sampler() { return *sampler_; }
  const TrendSurroundings& Surroundings() const { return env_; }
  // The folder of the language's files (DataTrendDefine.csv, the tables).
  std::string LanguageDir() const;

 private:
  TrendSurroundings env_;
  TrendBlocks blocks_;
  std::unique_ptr<TrendSampler> sampler_;
};

// One pen row of the dialog, as its controls show it (texts in the
// language's code page).
struct PenEntry {
  std::string station, channel, item, min, max;
};
struct GroupEntries {
  int cycleIndex = 0;  // 0..59 for 1..60 seconds
  std::string groupName;
  std::array<PenEntry, kPens> pens;
};

// What starting the viewer takes: the program beside the loader and its
// two arguments.
struct ViewerLaunch {
  std::string program;
  std::vector<std::string> args;
  std::string workDir;  // the viewer's current folder: it finds the name table there
};

// The trend definition dialog's work for one trend number.
class TrendDefSession {
 public:
  TrendDefSession(TrendFeature& feature, int trend);

  int Trend() const { return trend_; }
  // The trend number a caption names: its last character as a digit, 0
  // when that is none (which counts as trend 1).
  static int TrendOfCaption(std::string_view caption);
  // Text 65 followed by " <trend>".
  std::string Caption() const;

  // The dialog's start: loads DataTrendDefine.csv and the pens' rows into
  // the trend's set and shows group 0.
  void Open();
  std::vector<std::string> GroupNames() const;
  // Existing stations among 1..16, ascending.
  std::vector<int> Stations() const;
  std::vector<std::string> Items() const;
  int SelectedGroup() const { return current_.selectedGroup; }
  // The selected group as the controls show it.
  GroupEntries Shown() const;

  // Group list change: the shown group is stored, then g is shown.
  void ChangeGroup(int g, const GroupEntries& shown);
  // Start: checks for a viewer, stores the shown group, loads the pens'
  // rows and starts the thread, which starts the trend's buffer afresh
  // unless another program samples the trend. Result of StartSampling.
  int Start(const GroupEntries& shown);
  // Stop: the thread ends after its tick.
  void Stop();
  // Cancel: stores the shown group and writes DataTrendDefine.csv. Returns
  // 0 or an errno value of the write.
  int Cancel(const GroupEntries& shown);
  // The dialog is gone: its sampling ends after the current tick.
  void Closed();

  // Rule of the viewer window: looks for it by title and sets viewerOpen.
  // True when one runs.
  bool CheckViewer();
  ViewerLaunch Launch() const;
  // After a successful launch: viewerOpen = 1 under "MUTEX_TREND".
  void ViewerStarted();
  // The timer's check: true when TrendDisp may be enabled (viewerOpen 0).
  bool ViewerClosed();
  std::string LogPath() const;
  // Records the dialog and its controls in the status block (or clears them).
  void RecordDialog(bool open);

  const TrendDefinitionSet& Current() const { return current_; }

 private:
  void Store(const GroupEntries& shown);
  std::string ReadLanguageFile(const char* name) const;

  TrendFeature& feature_;
  const TrendSurroundings& env_;
  int trend_;
  TrendDefinitionSet current_;
};

}  // namespace vrx::trend
