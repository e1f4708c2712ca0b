/*
 * Chooses and runs the modal dialog for one edit. RunValueInput refuses read-only targets before
 * anything opens. It gives selection rows to OptionInputDialog and all other rows to
 * ValueInputDialog, then copies the dialog's last result and written flag into a ValueInputResult.
 * RunStationPick runs the option dialog in a pick context and returns the station that was picked.
 */
#include "loader/editing/ui/value_input.h"

#include "loader/catalogue/para_def.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/ui/option_input_dialog.h"
#include "loader/editing/ui/value_input_dialog.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::editing::ui {

ValueInputResult RunValueInput(const catalogue::TextTable& texts, shell::ui::QtUserPort& port,
                               ValueEditor& editor, const ParameterSheet& sheet,
                               const EditTarget& target, QWidget* parent) {
  ValueInputResult out;
  const bool related = target.context == InputContext::Related;
  if (!target.Valid() ||
      sheet.IsReadOnly(editor.Values(), related, target.loop, target.row, texts, &port)) {
    out.outcome = ValueInputOutcome::ReadOnly;
    return out;
  }
  if (target.definition->dataType == catalogue::para_type::Selection) {
    OptionInputDialog dlg(texts, port, editor, target, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // The result is copied even after a cancel, so a refused OK made before the cancel still shows
    // in edit.
    out.edit = dlg.Result();
    // valueWritten only counts when the dialog ended with OK.
    out.valueWritten = ok && dlg.ValueWritten();
    out.outcome = ok ? ValueInputOutcome::Accepted : ValueInputOutcome::Cancelled;
  } else {
    ValueInputDialog dlg(texts, port, editor, target, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    out.edit = dlg.Result();
    out.valueWritten = ok && dlg.ValueWritten();
    out.outcome = ok ? ValueInputOutcome::Accepted : ValueInputOutcome::Cancelled;
  }
  return out;
}

int RunStationPick(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                   ValueEditor& editor, InputContext pick, QWidget* parent) {
  OptionInputDialog dlg(texts, port, editor, pick, parent);
  // A cancelled pick returns 0, the same as when no station is chosen.
  if (dlg.exec() != QDialog::Accepted) return 0;
  return dlg.PickedStation();
}

}  // namespace vrx::editing::ui
