/*
 * A Qt table model that keeps only the row and column counts and asks the SheetEditor for each
 * text, mark, caption and editable flag when the view needs it, decoding the code page bytes
 * through the port. Reload compares the editor's counts with the kept ones. When they differ it
 * resets the model; when they match it signals that every cell and header changed, so the views
 * repaint from the editor's caches.
 */
#include "loader/editing/ui/sheet_model.h"

#include "loader/catalogue/station_store.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::editing::ui {

// Changed cells are red, cells that differ from the module are blue, cells that differ from the
// default are green, and any other mark is black.
QColor SheetModel::MarkColour(std::uint8_t mark) {
  switch (mark) {
    case catalogue::kMarkChanged: return QColor(255, 0, 0);
    case catalogue::kMarkDiffersModule: return QColor(0, 0, 255);
    case catalogue::kMarkDiffersDefault: return QColor(0, 255, 0);
    default: return QColor(0, 0, 0);
  }
}

SheetModel::SheetModel(const SheetEditor& operations, const shell::ui::QtUserPort& port,
                       QObject* parent)
    : QAbstractTableModel(parent), operations_(operations), port_(port) {
  rows_ = operations_.RowCount();
  columns_ = operations_.ColumnCount();
}

int SheetModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: any valid parent has no children.
  return parent.isValid() ? 0 : rows_;
}

int SheetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const SheetCell cell = CellOf(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return port_.Decode(operations_.CellText(cell));
    case Qt::ForegroundRole: return MarkColour(operations_.CellMark(cell));
    case Qt::BackgroundRole: return QColor(Qt::white);
    // Every cell is white and right-aligned; only the text and its colour vary.
    case Qt::TextAlignmentRole: return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
  }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const bool loops = orientation == Qt::Horizontal;
  switch (role) {
    case Qt::DisplayRole:
      return loops ? port_.Decode(operations_.LoopCaption(section))
                   : QStringLiteral("  ") + port_.Decode(operations_.RowName(section));
    case Qt::BackgroundRole: return loops ? CaptionColour() : NameColour();
    case Qt::TextAlignmentRole:
      return QVariant(loops ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    default: return {};
  }
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  // ItemIsEditable follows SheetEditor::Editable for the cell.
  if (operations_.Editable(CellOf(index))) f |= Qt::ItemIsEditable;
  return f;
}

void SheetModel::Reload() {
  const int rows = operations_.RowCount(), columns = operations_.ColumnCount();
  // Changed counts, such as 10 rows becoming 12, reset the model. Equal counts only signal changes
  // for the text and colour roles, because the background never changes.
  if (rows != rows_ || columns != columns_) {
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
    return;
  }
  if (rows_ > 0 && columns_ > 0)
    emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1),
                     {Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole});
  if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
  if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

QString SheetModel::GroupCaption() const {
  return QStringLiteral("  ") + port_.Decode(operations_.GroupCaption());
}

}  // namespace vrx::editing::ui
