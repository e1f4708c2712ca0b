#include "loader/editing/ui/option_input_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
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
constexpr int kTextCaption = 58;       // "Please enter the data"
constexpr int kTextPickMoveFrom = 62;  // "Select the Station to Move"
constexpr int kTextPickMoveTo = 63;    // "Select the Destination Station"
constexpr int kTextPickRemove = 143;   // "Select the Station to Remove"

bool IsPick(InputContext c) {
  return c == InputContext::PickMoveFrom || c == InputContext::PickMoveTo ||
         c == InputContext::PickRemove;
}
}  // namespace

OptionInputDialog::OptionInputDialog(const catalogue::TextTable& texts,
                                     const shell::ui::QtUserPort& port, ValueEditor& editor,
                                     const EditTarget& target, QWidget* parent)
    : QDialog(parent), port_(port), editor_(editor), target_(target) {
  entries_ = editor_.Options(target_);
  Build(texts, kTextCaption);
  // An initial value without an entry leaves the list without a selection.
  list_->setCurrentIndex(editor_.InitialSelection(target_));
}

OptionInputDialog::OptionInputDialog(const catalogue::TextTable& texts,
                                     const shell::ui::QtUserPort& port, ValueEditor& editor,
                                     InputContext pick, QWidget* parent)
    : QDialog(parent), port_(port), editor_(editor) {
  target_.context = pick;
  entries_ = editor_.StationPickList(pick);
  const int caption = pick == InputContext::PickMoveTo   ? kTextPickMoveTo
                      : pick == InputContext::PickRemove ? kTextPickRemove
                                                         : kTextPickMoveFrom;
  Build(texts, caption);
  list_->setCurrentIndex(entries_.empty() ? -1 : 0);
}

void OptionInputDialog::Build(const catalogue::TextTable& texts, int caption) {
  setObjectName("CInputCodeDlg");
  setModal(true);
  setWindowTitle(shell::ui::UiText(texts, port_, caption));
  auto* layout = new QVBoxLayout(this);
  list_ = new QComboBox(this);
  list_->setObjectName("optionList");
  list_->setEditable(true);
  // Typed text chooses an entry on OK; it never becomes one.
  list_->setInsertPolicy(QComboBox::NoInsert);
  list_->setMaxVisibleItems(16);
  list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  list_->setMinimumWidth(
      std::max(fontMetrics().averageCharWidth() * 28,
               fontMetrics().horizontalAdvance(windowTitle()) + 10 * fontMetrics().height()));
  for (const std::string& e : entries_) list_->addItem(port_.Decode(e));
  layout->addWidget(list_);

  const auto okCancel = shell::ui::AddOkCancelRow(*this, *layout, texts, port_);
  ok_ = okCancel.ok;
  cancel_ = okCancel.cancel;
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  // Enter in the edit part is OK, as in the value dialog.
  connect(list_->lineEdit(), &QLineEdit::returnPressed, this, [this] { OnOk(); });
  list_->setFocus();
}

int OptionInputDialog::Selection() const {
  const int index = list_->currentIndex();
  if (index < 0 || list_->currentText() != list_->itemText(index)) return -1;
  return index;
}

void OptionInputDialog::OnOk() {
  if (IsPick(target_.context)) {
    picked_ = editor_.PickStation(target_.context, entries_, Selection());
    accept();
    return;
  }
  const std::string typed = FromUtf8(list_->currentText().toStdString(), port_.CodePage());
  result_ = editor_.CommitOption(target_, Selection(), typed);
  if (result_.Accepted()) accept();
  // Otherwise it stays open: nothing matched (silently), the choice was
  // refused (told), or the write failed.
}

}  // namespace vrx::editing::ui
