#pragma once
// The parameter sheet as a Qt table model: one row per sheet row, one
// column per loop column of the sheet. The names are the vertical header,
// the loop captions the horizontal one. Everything comes from SheetEditor,
// which reads the caches only.
#include <QAbstractTableModel>
#include <QColor>

#include "loader/editing/sheet_editor.h"

namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::editing::ui {

class SheetModel : public QAbstractTableModel {
 public:
  // Colours of the sheet.
  static QColor CaptionColour() { return QColor(0, 255, 255); }
  static QColor NameColour() { return QColor(204, 255, 255); }
  static QColor GridColour() { return QColor(128, 128, 128); }
  // The text colour of a write mark: red, blue, green, else black.
  static QColor MarkColour(std::uint8_t mark);

  // The editor and the port outlive the model.
  SheetModel(const SheetEditor& operations, const shell::ui::QtUserPort& port,
             QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // Display: the cell's text; EditRole: the same text, the value the input
  // dialog starts from; Foreground: the write mark's colour; Background:
  // white; TextAlignment: right, centred.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Horizontal: the loop captions; vertical: the parameter names after two
  // blanks. Background: cyan and light cyan.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Cells that can be edited in principle carry ItemIsEditable.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The caches changed: a new shape resets the model, the same shape only
  // tells the views that every cell may have changed.
  void Reload();
  // The caption of the name column: the group on screen.
  QString GroupCaption() const;

  static SheetCell CellOf(const QModelIndex& index) { return {index.column(), index.row()}; }

 private:
  const SheetEditor& operations_;
  const shell::ui::QtUserPort& port_;
  int rows_ = 0;
  int columns_ = 0;
};

}  // namespace vrx::editing::ui
