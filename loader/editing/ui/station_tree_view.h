#pragma once
// StationTreeView, the station tree in the main window's left pane: a tree view
// over the core tree. Choosing a group loads it into the sheet data and
// tells the sheet (groupSelected). F2 adds or removes a favorite, F4 and a
// double click hide or show a parameter in the sheet, F1 and Enter load the
// chosen group; the context menu of a parameter has both edits.
#include <QTreeView>
#include <atomic>
#include <memory>
#include <string>

#include "loader/editing/station_tree.h"

class QMenu;

namespace vrx::catalogue {
class StationStore;
class TextTable;
}  // namespace vrx::catalogue
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::editing::ui {

class StationTreeModel;

class StationTreeView : public QTreeView {
  Q_OBJECT

 public:
  // The context menu's command ids.
  static constexpr int kFavoritesCommand = 300;
  static constexpr int kHideCommand = 301;

  StationTreeView(const TreeSurroundings& env, const shell::ui::QtUserPort& port, QWidget* parent);
  ~StationTreeView() override;

  StationTree& Core() { return *core_; }
  StationTreeModel* Model() const { return model_; }

  // The code page of the tables the tree is built from (the language
  // folder's); the root's caption is decoded as the text table.
  void SetTableCodePage(std::string codePage) { tableCodePage_ = std::move(codePage); }

  // The first update, after the start-up: builds the tree, shows its first
  // group on the sheet without resetting the sheet's view, and from then on
  // follows the selection.
  void FirstUpdate();
  // Builds the tree again (the tables changed) and shows its first group.
  void Rebuild();
  // Loads the group on the sheet again (after a transfer, a file load, a
  // paste) and tells the sheet.
  void ReloadGroup();
  // Writes the favorites (askForFile: to a .fad file chosen now).
  int SaveFavorites(bool askForFile);
  // The Favorites Open command.
  void OpenFavorites();

  // Runs a context menu command on a node (what the menu items do).
  void RunCommand(int command, int node);

  // The node of the current item, -1 when none.
  int CurrentNode() const;
  QModelIndex IndexOfNode(int node) const;

 signals:
  // A group's rows and cache are in the sheet data now; resetView: the sheet
  // starts again at its first row and column.
  void groupSelected(bool resetView);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnCurrentChanged(const QModelIndex& current);
  // Shows the outcome of a load: the group expanded and current, the sheet told.
  void Apply(const GroupLoad& load);
  void SelectStartItem();
  void ToggleHidden(int node);
  void ToggleFavorite(int node);
  // The stations changed (the store says so): the group is loaded again,
  // once, from the event loop, whatever thread told it.
  void ScheduleReload();

  const shell::ui::QtUserPort& port_;
  const catalogue::TextTable& texts_;
  catalogue::StationStore& store_;
  std::unique_ptr<StationTree> core_;
  StationTreeModel* model_ = nullptr;
  std::string tableCodePage_;
  // Set while the view's current item is moved to follow the core, so that
  // the move does not load the group a second time.
  bool following_ = false;
  int storeListener_ = 0;
  std::atomic<bool> reloadPending_{false};
};

}  // namespace vrx::editing::ui
