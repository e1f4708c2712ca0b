#pragma once
// The OK / Cancel row at the foot of the program's dialogs.
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include "loader/catalogue/text_table.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::shell::ui {

struct DialogButtons {
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

// Adds the row (right-aligned, the text table's OK and Cancel) to layout.
// OK is the default button, so Enter presses it; Cancel rejects the dialog.
// Connecting OK is the dialog's business. The object names "ok" and
// "cancel" let tests find the buttons.
DialogButtons AddOkCancelRow(QDialog& dialog, QBoxLayout& layout, const catalogue::TextTable& texts,
                             const QtUserPort& port);

}  // namespace vrx::shell::ui
