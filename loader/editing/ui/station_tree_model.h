#pragma once
// The station tree as a Qt item model: one column, the nodes of the core
// tree (StationTree) with their labels, hidden parameters in bold. It
// follows the core's changes (rebuild, a favorite added or removed, a flag
// flipped) without being rebuilt itself.
#include <QAbstractItemModel>
#include <functional>
#include <string>

#include "loader/editing/station_tree.h"

namespace vrx::editing::ui {

class StationTreeModel : public QAbstractItemModel, public TreeListener {
 public:
  // Turns the bytes of a label into text for the screen. The root's caption
  // comes from the text table (fromTextTable), the others from the outlines
  // of the language folder the tree was built from; after a change of
  // language in this run the two have different code pages.
  using Decoder = std::function<QString(const std::string& bytes, bool fromTextTable)>;

  StationTreeModel(StationTree& tree, Decoder decode, QObject* parent = nullptr);
  ~StationTreeModel() override;

  // The node of an index (-1 for an invalid one) and the index of a node.
  int NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(int node) const;

  void SetDecoder(Decoder decode) { decode_ = std::move(decode); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // TreeListener.
  void AboutToRebuild() override;
  void Rebuilt() override;
  void AboutToInsert(int parent, int row) override;
  void Inserted() override;
  void AboutToRemove(int parent, int row) override;
  void Removed() override;
  void Changed(int node) override;

 private:
  StationTree& tree_;
  Decoder decode_;
};

}  // namespace vrx::editing::ui
