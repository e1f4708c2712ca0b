/*
 * Shows the core StationTree through a StationTreeModel and turns the user's choices into calls on
 * the core. A change of current item, F1, Enter or a key command sets core_->selected or toggles a
 * flag, and the core returns a GroupLoad. Apply then expands and selects the group and emits
 * groupSelected. While following_ is set the view only follows the core, so setting the current
 * item does not re-enter OnCurrentChanged and load a second time. Selection handlers do nothing
 * until FirstUpdate has built the tree and set ready, and store notices are folded into one queued
 * reload on the event loop.
 */
#include "loader/editing/ui/station_tree_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "common/codepage.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/ui/station_tree_model.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::editing::ui {

StationTreeView::StationTreeView(const TreeSurroundings& env, const shell::ui::QtUserPort& port,
                                 QWidget* parent)
    : QTreeView(parent),
      port_(port),
      texts_(env.texts),
      store_(env.sheet.Store()),
      core_(std::make_unique<StationTree>(env)) {
  setObjectName("CTreeExp");
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Long names scroll sideways instead of being cut.
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  model_ = new StationTreeModel(
      *core_,
      [this](const std::string& bytes, bool fromTextTable) {
        // The root, and every label while no table code page is set, go through the port's
        // decoding. Other labels are converted from the tables' code page to UTF-8.
        if (fromTextTable || tableCodePage_.empty()) return port_.Decode(bytes);
        return QString::fromStdString(ToUtf8(bytes, tableCodePage_));
      },
      this);
  setModel(model_);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { OnCurrentChanged(current); });
  storeListener_ = store_.Notices().Subscribe([this](const std::vector<catalogue::StoreChange>& c) {
    // Only a batch whose first change concerns the stations triggers a reload, and later entries
    // of the batch are not examined.
    if (!c.empty() && c.front().Stations()) ScheduleReload();
  });
}

void StationTreeView::ScheduleReload() {
  // exchange returns the previous flag, so however many notices arrive before the queued call
  // runs, only the first one queues it.
  if (reloadPending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared before the reload, so a notice that arrives during ReloadGroup
        // queues another one.
        reloadPending_ = false;
        ReloadGroup();
      },
      Qt::QueuedConnection);
}

StationTreeView::~StationTreeView() {
  // The subscription ends first, so no further notice reaches this view while it is being torn
  // down.
  store_.Notices().Unsubscribe(storeListener_);
  // The model goes first, while the core it listens to still exists (the
  // core is a member and ends before the widget's children would).
  setModel(nullptr);
  delete model_;
  model_ = nullptr;
}

int StationTreeView::CurrentNode() const {
  return model_->NodeOf(currentIndex());
}

QModelIndex StationTreeView::IndexOfNode(int node) const {
  return model_->IndexOf(node);
}

void StationTreeView::SelectStartItem() {
  const int start = core_->StartItem();
  // The core's selection is set before the view moves. following_ keeps currentChanged from
  // loading the group by itself, because the caller does the load.
  core_->selected = start;
  following_ = true;
  expand(model_->IndexOf(core_->Root()));
  const QModelIndex index = model_->IndexOf(start);
  if (index.isValid()) {
    setCurrentIndex(index);
    scrollTo(index);
  }
  following_ = false;
}

void StationTreeView::Apply(const GroupLoad& load) {
  // A load that did not happen changes nothing on screen and tells the sheet nothing.
  if (!load.loaded) return;
  const QModelIndex group = model_->IndexOf(load.group);
  following_ = true;
  expand(group);
  // The core chose the group itself (a flag was flipped, a start): the view
  // shows it as chosen.
  if (core_->selected == load.group && currentIndex() != group) {
    setCurrentIndex(group);
    scrollTo(group);
  }
  following_ = false;
  emit groupSelected(load.resetView);
}

void StationTreeView::FirstUpdate() {
  core_->BuildTree();
  SelectStartItem();
  Apply(core_->LoadSelectedGroup(GroupLoadMode::SelectedKeepingPlace));
  // ready is set last, so moves made while the tree is being built do not load groups through
  // OnCurrentChanged, ReloadGroup or the key commands.
  core_->ready = true;
}

void StationTreeView::Rebuild() {
  core_->BuildTree();
  SelectStartItem();
  Apply(core_->LoadSelectedGroup(GroupLoadMode::Selected));
}

void StationTreeView::ReloadGroup() {
  // A store notice that comes before FirstUpdate is dropped.
  if (!core_->ready) return;
  Apply(core_->ReloadGroup());
}

int StationTreeView::SaveFavorites(bool askForFile) {
  return core_->SaveFavorites(askForFile);
}

void StationTreeView::OpenFavorites() {
  // When the core reports that nothing was opened, the tree and the selection stay as they were.
  if (!core_->OpenFavorites()) return;
  SelectStartItem();
  Apply(core_->LoadSelectedGroup(GroupLoadMode::Selected));
}

void StationTreeView::OnCurrentChanged(const QModelIndex& current) {
  // Moves made by the view itself (following_) and any moves before the first update are ignored.
  // Otherwise the new current node becomes the core's selection and its group is loaded.
  if (following_ || !core_->ready) return;
  core_->selected = model_->NodeOf(current);
  Apply(core_->LoadSelectedGroup(GroupLoadMode::Selected));
}

void StationTreeView::ToggleHidden(int node) {
  if (!core_->ready) return;
  Apply(core_->ToggleHidden(node));
}

void StationTreeView::ToggleFavorite(int node) {
  if (!core_->ready) return;
  const FavoriteResult result = core_->ToggleFavorite(node);
  // The view treats the group's last child as the new favorite, expands the group and scrolls to
  // that child.
  if (result.edit == FavoriteEdit::Added) {
    // Show where it went.
    const QModelIndex added = model_->IndexOf(core_->Node(result.group).children.back());
    expand(model_->IndexOf(result.group));
    scrollTo(added);
  }
  // Only the signal is sent, not Apply, so the view's current item stays where it was.
  if (result.load.loaded) emit groupSelected(result.load.resetView);
}

void StationTreeView::RunCommand(int command, int node) {
  // Only parameter nodes take either command. Any other node, an invalid node or an unknown
  // command id does nothing.
  if (!core_->Valid(node) || core_->Node(node).level != NodeLevel::Parameter) return;
  if (command == kFavoritesCommand) ToggleFavorite(node);
  if (command == kHideCommand) ToggleHidden(node);
}

void StationTreeView::keyPressEvent(QKeyEvent* event) {
  const int node = CurrentNode();
  switch (event->key()) {
    case Qt::Key_F1:
      if (core_->ready) {
        // F1 loads the current node's group even when it is already current, which a plain click
        // would not do because currentChanged does not fire then.
        core_->selected = node;
        Apply(core_->LoadSelectedGroup(GroupLoadMode::Selected));
      }
      event->accept();
      return;
    case Qt::Key_F2:
      RunCommand(kFavoritesCommand, node);
      event->accept();
      return;
    case Qt::Key_F4:
      RunCommand(kHideCommand, node);
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A node outside any group (GroupOf negative) toggles its expansion, and otherwise the
      // current node's group is loaded.
      if (node >= 0 && core_->GroupOf(node) < 0) {
        // A folder, a branch or the root opens or closes.
        setExpanded(currentIndex(), !isExpanded(currentIndex()));
      } else if (core_->ready) {
        core_->selected = node;
        Apply(core_->LoadSelectedGroup(GroupLoadMode::Selected));
      }
      event->accept();
      return;
    default: break;
  }
  // Other keys keep QTreeView's own navigation.
  QTreeView::keyPressEvent(event);
}

void StationTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  const int node = model_->NodeOf(indexAt(event->position().toPoint()));
  // A double click on a parameter hides or shows it instead of the tree's own double-click
  // handling. Elsewhere the default applies.
  if (node >= 0 && core_->Node(node).level == NodeLevel::Parameter) {
    ToggleHidden(node);
    event->accept();
    return;
  }
  QTreeView::mouseDoubleClickEvent(event);
}

void StationTreeView::contextMenuEvent(QContextMenuEvent* event) {
  const int node = model_->NodeOf(indexAt(event->pos()));
  // Only parameters get a menu, and elsewhere the event ends without one.
  if (node < 0 || core_->Node(node).level != NodeLevel::Parameter) return;
  QMenu menu(this);
  menu.setObjectName("treeMenu");
  QAction* favorites =
      menu.addAction(shell::ui::UiText(texts_, port_, text_id::kTreeFavoritesItem));
  // The command id stored in each action is what RunCommand receives, so the menu and the F2/F4
  // keys share one path.
  favorites->setData(kFavoritesCommand);
  QAction* hide = menu.addAction(shell::ui::UiText(texts_, port_, text_id::kTreeHideItem));
  hide->setData(kHideCommand);
  QAction* chosen = menu.exec(event->globalPos());
  // A menu closed without a choice returns null and runs nothing.
  if (chosen) RunCommand(chosen->data().toInt(), node);
}

}  // namespace vrx::editing::ui
