#pragma once
// The main window of VRX loader: the splitter with the station tree and the
// parameter sheet, the status bar, the meter bar and the menu.
#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "loader/app/frame_lifecycle.h"
#include "loader/setup/station_definition.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;
class QStatusBar;

namespace vrx::core {
struct LoaderContext;
}

namespace vrx::shell {
using core::LoaderContext;
}

namespace vrx::transfer {
class TransferEngine;
}

namespace vrx::editing {
class EditingSession;
}
namespace vrx::editing::ui {
class StationTreeView;
class ParameterSheetView;
}  // namespace vrx::editing::ui

namespace vrx::trend {
class TrendFeature;
namespace ui {
class TrendDefinitionDialog;
}
}  // namespace vrx::trend

namespace vrx::shell::ui {

using editing::ui::StationTreeView;
class MeterBar;
using editing::ui::ParameterSheetView;
class QtUserPort;

class MainWindow : public QMainWindow {
 public:
  static constexpr int kTreeWidth = 240;

  MainWindow(LoaderContext& ctx, QtUserPort& port, FrameHooks hooks,
             platform::NamedLock& instanceLock);
  ~MainWindow() override;

  // Creates the bars, loads the settings and the text table, retitles the
  // menu, creates the client area and the synchronisation objects. Returns
  // false when the program cannot start (the reason was shown).
  bool Create();

  // Marks the window with this copy's instance name so later copies find it,
  // and lets them raise it.
  void MarkInstance();

  // Dispatches a menu command.
  void OnCommand(int command);

  // The frame got a system command (window menu, minimise, maximise,
  // activation): apply the enabling rules.
  void OnSystemCommand();

  // An open trend definition dialog keeps its menu item greyed.
  void SetTrendDialogOpen(int trend, bool open);

  // Closes the window at once after the start-up flow was cancelled.
  void CloseAfterCancelledStartup();

  // The station tree's first update, run once when the window first shows
  // (the window and both panes exist): the start-up sequence. A result
  // other than 0 closes the window without the exit question.
  std::function<int()> firstUpdate;

  // The transfer engine, made on first use.
  transfer::TransferEngine& Engine();

  QAction* Action(int command) const;
  QMenu* Popup(int position) const;
  MeterBar* Meter() const { return meterBar_; }
  QStatusBar* MessageBar() const { return messageBar_; }
  QSplitter* Splitter() const { return splitter_; }
  StationTreeView* Tree() const { return tree_; }
  ParameterSheetView* Sheet() const { return sheet_; }
  SyncObjects& Sync();
  // The trend blocks and sampling, and the open trend definition dialogs.
  trend::TrendFeature& Trends() { return *trend_; }
  trend::ui::TrendDefinitionDialog* TrendDialog(int trend) const;

 protected:
  // Esc in the station tree or the sheet stops every trend's sampling.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void CreateBars();
  void CreateTrends();
  void BuildMenu();
  void RetitleMenu();
  bool CreateClient();
  void UpdateLockIndicators();
  ExitAnswer RunExitDialog();
  void OnFirstUpdate();
  // Fills TransferSelection for an upload or download (the station
  // selection, or the confirmation with text n in the Com classifications).
  bool SelectTransferStations(int questionText);
  // What the station commands (add, remove) work on.
  setup::StationCommandSurroundings StationCommands();

  // Menu command handlers. Those of subsystems that are not built yet do
  // nothing.
  void OnSetup();
  void OnPrintSetup();
  void OnAbout();
  void OnModuleStatus();
  void OnPilcDisp();
  void OnUtility();
  void OnParametersList();
  void OnTrendDef(int trend);
  void OnUpLoad();
  void OnDownLoad();
  void OnOpenFile();
  void OnSaveFile();
  void OnFavoritesOpen();
  void OnFavoritesSave();
  void OnStationNoChange();
  void OnCompareModule();
  void OnCompareInitial();

  LoaderContext& ctx_;
  QtUserPort& port_;
  FrameHooks hooks_;
  platform::NamedLock& instanceLock_;
  platform::WindowRegistration instanceMark_;
  bool trendDialogOpen_[3] = {false, false, false};
  bool destroyed_ = false;
  bool firstUpdateDone_ = false;

  std::map<int, QAction*> actions_;
  std::vector<QMenu*> popups_;
  QStatusBar* messageBar_ = nullptr;
  QLabel* capPane_ = nullptr;
  QLabel* numPane_ = nullptr;
  QLabel* scrlPane_ = nullptr;
  MeterBar* meterBar_ = nullptr;
  QSplitter* splitter_ = nullptr;
  StationTreeView* tree_ = nullptr;
  ParameterSheetView* sheet_ = nullptr;
  QPrinter* printer_ = nullptr;
  int lockTimer_ = 0;
  std::unique_ptr<transfer::TransferEngine> engine_;
  // After the engine (its polls use it), before the sheet view.
  std::unique_ptr<editing::EditingSession> session_;
  std::unique_ptr<trend::TrendFeature> trend_;
  std::array<trend::ui::TrendDefinitionDialog*, 3> trendDialogs_{};
};

}  // namespace vrx::shell::ui
