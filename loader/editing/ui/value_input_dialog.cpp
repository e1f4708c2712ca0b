#include "loader/editing/ui/value_input_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/codepage.h"
#include "loader/catalogue/text_ids.h"
#include "loader/ui/dialog_buttons.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::editing::ui {

namespace {
constexpr int kTextCaption = 58;  // "Please enter the data"
}  // namespace

ValueInputDialog::ValueInputDialog(const catalogue::TextTable& texts,
                                   const shell::ui::QtUserPort& port, ValueEditor& editor,
                                   const EditTarget& target, QWidget* parent)
    : QDialog(parent), port_(port), editor_(editor), target_(target) {
  setObjectName("CInputDataDlg");
  setModal(true);
  setWindowTitle(shell::ui::UiText(texts, port, kTextCaption));
  auto* layout = new QVBoxLayout(this);
  range_ = new QLabel(port.Decode(editor_.RangeText(target_)), this);
  range_->setObjectName("ctl1006");
  value_ = new QLineEdit(port.Decode(editor_.ValueText(target_)), this);
  value_->setObjectName("ctl1005");
  // Wide enough for the caption to show whole in the title bar.
  value_->setMinimumWidth(
      std::max(fontMetrics().averageCharWidth() * 28,
               fontMetrics().horizontalAdvance(windowTitle()) + 10 * fontMetrics().height()));
  layout->addWidget(range_);
  layout->addWidget(value_);

  // Enter in the edit box is OK, Esc is Cancel (QDialog's own keys).
  const auto okCancel = shell::ui::AddOkCancelRow(*this, *layout, texts, port);
  ok_ = okCancel.ok;
  cancel_ = okCancel.cancel;
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });

  value_->selectAll();
  value_->setFocus();
}

void ValueInputDialog::OnOk() {
  const std::string typed = FromUtf8(value_->text().toStdString(), port_.CodePage());
  result_ = editor_.CommitText(target_, typed);
  if (result_.Accepted()) {
    accept();
    return;
  }
  // Refused (already told) or the write failed: the text stays for a
  // correction or a Cancel.
  value_->setFocus();
}

}  // namespace vrx::editing::ui
