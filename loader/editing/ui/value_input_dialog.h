#pragma once
// The value dialog (resource 131): the allowed range with its unit above an
// edit box holding the current value. OK hands the typed text to the value
// editor; the dialog closes only when the editor accepted it and otherwise
// stays open with the text as typed (the editor has told the user why, or
// the write failed and there is nothing to tell).
#include <QDialog>

#include "loader/editing/value_editor.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::editing::ui {

class ValueInputDialog : public QDialog {
 public:
  // The editor and the target outlive the dialog; the target is valid.
  ValueInputDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                   ValueEditor& editor, const EditTarget& target, QWidget* parent = nullptr);

  QLabel* RangeLine() const { return range_; }     // static text 1006
  QLineEdit* ValueEdit() const { return value_; }  // edit box 1005
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // What the last OK came to (Refused before any OK).
  const EditResult& Result() const { return result_; }
  // The related screen's flag: a value was written from its row.
  bool ValueWritten() const {
    return target_.context == InputContext::Related && result_.outcome == EditOutcome::Written;
  }

 private:
  void OnOk();

  const shell::ui::QtUserPort& port_;
  ValueEditor& editor_;
  EditTarget target_;
  EditResult result_;
  QLabel* range_ = nullptr;
  QLineEdit* value_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vrx::editing::ui
