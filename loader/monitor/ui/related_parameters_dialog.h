#pragma once
// The related parameter screen (resource 138): the parameters of the picked
// sheet row's group for the loop of the sheet's column, ten rows at a time,
// with the picture or the "Manual" button the picked row names. Values are
// edited through the value input dialogs and written at once; the sheet's
// undo buffer can be undone from here.
#include <QDialog>
#include <QImage>
#include <memory>

#include "loader/monitor/related_screen.h"

class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;

namespace vrx::shell::ui {
class QtUserPort;
}
namespace vrx::editing {
class EditingSession;
struct SessionSurroundings;
}  // namespace vrx::editing
namespace vrx::editing::ui {
class ParameterSheetView;
}

namespace vrx::monitor::ui {

class RelatedList;

class RelatedParametersDialog : public QDialog {
 public:
  static constexpr int kListWidth = 660;
  static constexpr int kPictureAreaHeight = 330;

  // The sheet row and column the context menu was opened on; edits go
  // through the session (its command polls, its undo).
  RelatedParametersDialog(editing::EditingSession& session, shell::ui::QtUserPort& port,
                          int sheetRow, int sheetColumn, QWidget* parent = nullptr);
  ~RelatedParametersDialog() override;

  RelatedScreen& Core() { return core_; }
  QScrollBar* ScrollBar() const { return scroll_; }
  QPushButton* ManualButton() const { return manual_; }  // control 1012
  QPushButton* CancelButton() const { return cancel_; }
  QWidget* List() const;
  QLabel* PictureArea() const { return pictureArea_; }
  const QImage& Picture() const { return picture_; }

  // The context menu at a row (items 300 and 301) and its commands.
  std::unique_ptr<QMenu> BuildContextMenu();
  void RunCommand(int command);
  // Edit and undo at the selected row.
  void EditSelected();
  void UndoLast();
  // The values again, after a command poll has re-read the station.
  void RefreshValues();
  // "Manual": opens the row's document with the desktop's viewer; false
  // when the file cannot be opened.
  bool OpenManual();
  // Where "Manual" opens documents; tests put in their own.
  std::function<bool(const QString& path)> openDocument;

  void done(int result) override;

 private:
  friend class RelatedList;
  void SyncScroll();
  void ShowContextMenu(int row);

  const editing::SessionSurroundings& env_;
  shell::ui::QtUserPort& port_;
  editing::ValueEditor& editor_;
  editing::ParameterSheet& sheet_;
  RelatedScreen core_;
  RelatedList* list_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QLabel* pictureArea_ = nullptr;
  QPushButton* manual_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QImage picture_;
  bool closed_ = false;
};

// Context menu item 310 of the sheet: the screen for the sheet's remembered
// row and current column, editing through the session; afterwards the
// dependents of what was written here. While it is open the sheet's
// command poll dialogs refresh its values when they close.
void RunRelatedScreen(shell::ui::QtUserPort& port, editing::EditingSession& session,
                      editing::ui::ParameterSheetView& view);

}  // namespace vrx::monitor::ui
