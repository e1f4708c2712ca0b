#pragma once
// The parameter sheet window (the main window's right pane): a table of the
// loop columns whose name column stays in place while the loops scroll
// (the names are the table's vertical header, the group's name sits in the
// corner above them). It turns mouse, keys and the context menu into the
// calls of SheetEditor and SheetComparison and paints what they give; the
// value input, the station commands and the comparisons' station choice are
// the dialogs of their own subsystems.
#include <QTableView>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "loader/editing/editing_session.h"

class QLabel;
class QMenu;
class QTimer;

namespace vrx::shell::ui {
class QtUserPort;
}
namespace vrx::editing::ui {

class SheetModel;

// The sheet's key for a key press, if it handles that key.
std::optional<SheetKey> SheetKeyOf(int key, Qt::KeyboardModifiers modifiers);

class ParameterSheetView : public QTableView {
 public:
  static constexpr int kStatusTimerMs = 1000;

  // The port and the editing session outlive the view.
  ParameterSheetView(QWidget* parent, shell::ui::QtUserPort& port, EditingSession& session);
  ~ParameterSheetView() override;

  // What the station tree fills (sheet kind, rows, group name) before it
  // calls OnInitialUpdate or Refresh: the context's sheet.
  ParameterSheet& Data() { return sheet_; }
  EditingSession& Session() { return session_; }
  SheetEditor& Operations() { return operations_; }
  ValueEditor& Editor() { return editor_; }
  CommandPolls& Polls() { return polls_; }
  SheetComparison& Comparison() { return comparison_; }
  SheetModel& Model() { return *model_; }
  const SheetLayout& Layout() const { return layout_; }

  // What the window offers besides the sheet; the related screen and the
  // station move are switched on when they exist.
  bool relatedScreen = false;
  bool moveStation = false;
  // What the sheet's context menu opens in other windows, set by whoever
  // offers them: the related screen (item 310), the station definition's
  // adding and removing of stations, the station number change.
  std::function<void()> openRelated;
  std::function<void()> openAddStations;
  std::function<void()> openRemoveStation;
  std::function<void()> openStationMove;
  // Asks which stations to compare with the modules (index 0 = station 1;
  // offered ones are 1, changed only on OK); false = cancelled. Unset: the
  // offered stations are compared.
  std::function<bool(std::array<int, 32>& stations)> chooseStations;
  // Runs when a command poll dialog has closed, after the sheet's refresh
  // (the related screen shows the re-read values).
  std::function<void()> afterPoll;

  // A new group: the layout, the view back to the first column and row.
  void OnInitialUpdate();
  void ResetView();
  // Repaint from the caches.
  void Redraw();
  // The image changed: the caches are read again and the model told; the
  // view keeps its place. Ignored while a comparison has the image.
  void Refresh();

  // The context menu for a cell (built each time it opens) and its commands.
  std::unique_ptr<QMenu> BuildContextMenu(SheetCell clicked);
  void RunCommand(int command);
  // The comparisons (also the main menu's commands).
  void CompareWithModules();
  void CompareWithDefaults();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void updateGeometries() override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  std::optional<SheetCell> CellAt(const QPoint& viewportPos) const;
  void RunEdit();
  void ShowContextMenu(SheetCell cell);
  void EnsureCurrentVisible();
  void AfterChange(const SheetChange& change);
  void PollComparison();
  void Relayout();
  bool Busy() const { return comparison_.Running(); }
  // The store changed: the caches are read again, once, from the event loop
  // (whatever thread told it), and not while a transfer writes the store:
  // then at its end.
  void ScheduleRefresh();

  const SessionSurroundings& env_;
  shell::ui::QtUserPort& port_;
  EditingSession& session_;
  ParameterSheet& sheet_;
  CommandPolls& polls_;
  ValueEditor& editor_;
  SheetEditor& operations_;
  SheetComparison& comparison_;
  SheetModel* model_ = nullptr;
  QLabel* corner_ = nullptr;
  QTimer* compareTimer_ = nullptr;
  SheetLayout layout_;
  SheetCell contextCell_;
  int statusTimer_ = 0;
  bool dragging_ = false;
  int storeListener_ = 0;
  std::atomic<bool> refreshPending_{false};
  bool refreshAfterTransfer_ = false;
};

}  // namespace vrx::editing::ui
