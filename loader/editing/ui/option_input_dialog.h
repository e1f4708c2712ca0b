#pragma once
// The selection dialog (resource 132): a drop-down list that also takes
// typed text. For a selection parameter (contexts 0 and 1) it lists the
// parameter's options and OK hands the choice to the value editor; for the
// station commands (contexts 10, 11, 12) it lists stations and OK reports the
// one picked.
#include <QDialog>
#include <string>
#include <vector>

#include "loader/editing/value_editor.h"

class QComboBox;
class QPushButton;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::editing::ui {

class OptionInputDialog : public QDialog {
 public:
  // A selection parameter: the target is valid and its context 0 or 1.
  OptionInputDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                    ValueEditor& editor, const EditTarget& target, QWidget* parent = nullptr);
  // A station pick: context is PickMoveFrom, PickMoveTo or PickRemove.
  OptionInputDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                    ValueEditor& editor, InputContext pick, QWidget* parent = nullptr);

  QComboBox* List() const { return list_; }  // combo box 1007
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // What the last OK of a selection came to (Refused before any OK).
  const EditResult& Result() const { return result_; }
  bool ValueWritten() const {
    return target_.context == InputContext::Related && result_.outcome == EditOutcome::Written;
  }
  // The station of the last OK of a pick, 0 when none was selected.
  int PickedStation() const { return picked_; }

 private:
  void Build(const catalogue::TextTable& texts, int caption);
  void OnOk();
  // The list's selection as the editor takes it: -1 once the typed text is
  // no longer the selected entry's.
  int Selection() const;

  const shell::ui::QtUserPort& port_;
  ValueEditor& editor_;
  EditTarget target_;
  std::vector<std::string> entries_;  // as the core gave them (code page bytes)
  EditResult result_;
  int picked_ = 0;
  QComboBox* list_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vrx::editing::ui
