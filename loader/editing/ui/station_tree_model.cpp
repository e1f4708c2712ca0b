/*
 * Adapts the core StationTree to Qt's item model. Each index carries its node number as its
 * internal id, so index, parent and rowCount read the tree's child and parent links directly, and
 * the root is the only top-level row. The model is the tree's listener for its whole lifetime. It
 * turns each listener call into the matching begin/end reset, insert or remove pair, or into a
 * dataChanged for one node, so views follow the core without the model being rebuilt.
 */
#include "loader/editing/ui/station_tree_model.h"

#include <QFont>

namespace vrx::editing::ui {

StationTreeModel::StationTreeModel(StationTree& tree, Decoder decode, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), decode_(std::move(decode)) {
  // The destructor clears this again, so the tree never calls back into a destroyed model.
  tree_.SetListener(this);
}

StationTreeModel::~StationTreeModel() {
  tree_.SetListener(nullptr);
}

int StationTreeModel::NodeOf(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  const int node = static_cast<int>(index.internalId());
  // An index whose stored node is no longer valid in the tree, such as one kept across a rebuild,
  // maps to -1 like an invalid index, so callers only need to check for a negative result.
  return tree_.Valid(node) ? node : -1;
}

QModelIndex StationTreeModel::IndexOf(int node) const {
  if (!tree_.Valid(node)) return {};
  // The row comes from the tree's own position of the node under its parent, so it matches the row
  // that index() hands out for the same child.
  return createIndex(tree_.RowOf(node), 0, static_cast<quintptr>(node));
}

QModelIndex StationTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  // The top level has exactly one row, the root, and any other top-level row is out of range.
  if (!parent.isValid()) return row == 0 ? IndexOf(tree_.Root()) : QModelIndex();
  const int node = NodeOf(parent);
  if (node < 0) return {};
  const auto& children = tree_.Node(node).children;
  if (row >= static_cast<int>(children.size())) return {};
  // The child's node number travels in the internal id, and NodeOf reads it back from there.
  return createIndex(row, 0, static_cast<quintptr>(children[row]));
}

QModelIndex StationTreeModel::parent(const QModelIndex& child) const {
  const int node = NodeOf(child);
  if (node < 0) return {};
  // When the stored parent is not a valid node, IndexOf gives an invalid index, which is the top
  // level.
  return IndexOf(tree_.Node(node).parent);
}

int StationTreeModel::rowCount(const QModelIndex& parent) const {
  // An invalid root shows no rows at all.
  if (!parent.isValid()) return tree_.Valid(tree_.Root()) ? 1 : 0;
  if (parent.column() != 0) return 0;
  const int node = NodeOf(parent);
  return node < 0 ? 0 : static_cast<int>(tree_.Node(node).children.size());
}

int StationTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant StationTreeModel::data(const QModelIndex& index, int role) const {
  const int node = NodeOf(index);
  if (node < 0) return {};
  switch (role) {
    case Qt::DisplayRole:
      // The root's label is decoded as text-table bytes and every other label as outline bytes.
      // Without a decoder the cell is empty.
      return decode_ ? decode_(tree_.Label(node), node == tree_.Root()) : QString();
    case Qt::FontRole:
      // Hidden nodes are shown in bold, and other nodes keep the view's default font.
      if (tree_.Hidden(node)) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    default: return {};
  }
}

void StationTreeModel::AboutToRebuild() {
  beginResetModel();
}
void StationTreeModel::Rebuilt() {
  endResetModel();
}
void StationTreeModel::AboutToInsert(int parent, int row) {
  // Each insertion and removal covers exactly one row under parent, so first and last are the same
  // row.
  beginInsertRows(IndexOf(parent), row, row);
}
void StationTreeModel::Inserted() {
  endInsertRows();
}
void StationTreeModel::AboutToRemove(int parent, int row) {
  beginRemoveRows(IndexOf(parent), row, row);
}
void StationTreeModel::Removed() {
  endRemoveRows();
}
void StationTreeModel::Changed(int node) {
  const QModelIndex i = IndexOf(node);
  // Views refresh only the display text and the font, the two roles that data() answers.
  if (i.isValid()) emit dataChanged(i, i, {Qt::DisplayRole, Qt::FontRole});
}

}  // namespace vrx::editing::ui
