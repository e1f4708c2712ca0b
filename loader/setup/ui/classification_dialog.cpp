/*
 * Shows a modal drop-down of the four module classifications, in the order of their numbers,
 * starting on entry 0. On OK the current index is stored and the dialog accepts; otherwise the
 * selection stays empty. RunClassificationDialog runs the dialog and returns that index, or
 * nullopt when it was not accepted.
 */
#include "loader/setup/ui/classification_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "loader/catalogue/classification.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/ui/dialog_buttons.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::setup::ui {

namespace {
// The entries in the order of the classifications 0..3.
constexpr int kEntryTexts[catalogue::kClassificationCount] = {
    text_id::kClassControllerSystem, text_id::kClassCom, text_id::kClassProfCom,
    text_id::kClassEthCom};
}  // namespace

ClassificationDialog::ClassificationDialog(const catalogue::TextTable& texts,
                                           const shell::ui::QtUserPort& port, QWidget* parent)
    : QDialog(parent) {
  setObjectName("CINIT_SelectDlg");
  setModal(true);
  setWindowTitle(UiText(texts, port, text_id::kClassificationCaption));
  auto* layout = new QVBoxLayout(this);
  list_ = new QComboBox(this);
  list_->setObjectName("classificationList");
  // Because kEntryTexts follows the classification order, an entry's index is its classification
  // number.
  for (int text : kEntryTexts) list_->addItem(UiText(texts, port, text));
  list_->setCurrentIndex(0);
  list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  layout->addWidget(list_);

  const auto okCancel = shell::ui::AddOkCancelRow(*this, *layout, texts, port);
  ok_ = okCancel.ok;
  cancel_ = okCancel.cancel;
  // Only OK is connected here; it goes through OnOk so that the index is checked before the dialog
  // accepts.
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  // Wide enough for the caption as well as the longest entry.
  setMinimumWidth(std::max(360, fontMetrics().horizontalAdvance(windowTitle()) + 120));
}

void ClassificationDialog::OnOk() {
  const int index = list_->currentIndex();
  // currentIndex is -1 when the list has no current item. In that case OK does nothing and the
  // dialog stays open.
  if (index < 0 || index >= catalogue::kClassificationCount) return;
  selection_ = index;
  accept();
}

std::optional<int> RunClassificationDialog(const catalogue::TextTable& texts,
                                           const shell::ui::QtUserPort& port, QWidget* parent) {
  ClassificationDialog dlg(texts, port, parent);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  // Selection is always set here, since only OnOk accepts after storing an index.
  return dlg.Selection();
}

}  // namespace vrx::setup::ui
