/*
 * Creates the OK/Cancel row with both buttons as children of the dialog, so the dialog owns and
 * deletes them; both pointers are returned so the caller can connect OK.
 */
#include "loader/ui/dialog_buttons.h"

#include "loader/catalogue/text_ids.h"

namespace vrx::shell::ui {

DialogButtons AddOkCancelRow(QDialog& dialog, QBoxLayout& layout, const catalogue::TextTable& texts,
                             const QtUserPort& port) {
  DialogButtons b;
  b.ok = new QPushButton(UiText(texts, port, text_id::kOk), &dialog);
  b.cancel = new QPushButton(UiText(texts, port, text_id::kCancel), &dialog);
  b.ok->setObjectName("ok");
  b.cancel->setObjectName("cancel");
  b.ok->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(b.ok);
  row->addWidget(b.cancel);
  layout.addLayout(row);
  // The member pointer calls reject virtually, so a dialog's own reject override handles Cancel.
  QObject::connect(b.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return b;
}

}  // namespace vrx::shell::ui
