#pragma once
// Opening the value input for a cell, as the parameter sheet and the related
// parameter screen do it, and the station picks of the station commands.
#include "loader/editing/value_editor.h"

class QWidget;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::editing::ui {

enum class ValueInputOutcome {
  ReadOnly,   // the cell cannot be changed (the user was told); nothing opened
  Cancelled,  // the dialog was cancelled: nothing changed
  Accepted,   // IDOK: written, or found unchanged online
};

struct ValueInputResult {
  ValueInputOutcome outcome = ValueInputOutcome::Cancelled;
  EditResult edit;            // the last OK's result
  bool valueWritten = false;  // the related screen's flag
};

// The read-only check first, then the selection dialog for a row of data
// type 2 and the value dialog for any other, modally. The target is the
// sheet's cell (context 0) or the related screen's row (context 1) of sheet.
ValueInputResult RunValueInput(const catalogue::TextTable& texts, shell::ui::QtUserPort& port,
                               ValueEditor& editor, const ParameterSheet& sheet,
                               const EditTarget& target, QWidget* parent = nullptr);

// A station pick of context 10, 11 or 12 (for 11 the editor's pickedStation
// names the group); the station, 0 when cancelled or nothing was selected.
int RunStationPick(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                   ValueEditor& editor, InputContext pick, QWidget* parent = nullptr);

}  // namespace vrx::editing::ui
