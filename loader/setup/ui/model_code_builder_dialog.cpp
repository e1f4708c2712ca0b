/*
 * Lets the engineer build one station's model code with a PilcBuilder, which holds all the state.
 * Every button or list choice is passed to the builder, and Show then rebuilds every list,
 * selection and the code label from the builder. The caller's buffer is read once by Start in the
 * constructor and written only by Register. Cancel therefore leaves it as it was. Start has to run
 * before the first Show, because Show reads the builder's lists.
 */
#include "loader/setup/ui/model_code_builder_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::setup::ui {

using shell::ui::UiText;

ModelCodeBuilderDialog::ModelCodeBuilderDialog(const catalogue::TextTable& texts,
                                               const shell::ui::QtUserPort& port,
                                               catalogue::Classification classification,
                                               int editedStation, std::string& modelCodeBuffer,
                                               QWidget* parent)
    : QDialog(parent),
      port_(port),
      builder_(texts, classification, editedStation),
      buffer_(modelCodeBuffer) {
  setObjectName("CPilcSetSubDlg");
  setModal(true);
  // editedStation is a 0-based index, so index 0 is shown as "St.1".
  setWindowTitle(UiText(texts, port, text_id::kPilcSettingCaption) +
                 QString(" - St.%1").arg(editedStation + 1));
  auto* layout = new QVBoxLayout(this);

  // The code as it stands, in a fixed-pitch font so that each character
  // sits under the next.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  code_ = new QLabel(this);
  code_->setObjectName("ctl1119");
  code_->setFont(fixed);
  code_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The field is as wide as kModelCodeLength + 2 'W' characters in the fixed font, so a full code
  // fits.
  code_->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(kModelCodeLength + 2, 'W')));
  code_->setMinimumHeight(QFontMetrics(fixed).height() + 8);
  layout->addWidget(code_);

  auto* grid = new QGridLayout;
  auto* seriesNumber = new QLabel("1-3", this);
  auto* series = new QLabel(QString::fromLatin1(kSeriesPrefix.data(), kSeriesPrefix.size()), this);
  series->setFont(fixed);
  grid->addWidget(seriesNumber, 0, 0, Qt::AlignRight);
  grid->addWidget(series, 0, 1);
  // There is one list per position from kFirstPosition to kLastPosition, stored at slot p -
  // kFirstPosition, the same mapping List() uses.
  for (int p = PilcBuilder::kFirstPosition; p <= PilcBuilder::kLastPosition; ++p) {
    const int i = p - PilcBuilder::kFirstPosition;
    auto* number = new QLabel(QString::number(p), this);
    auto* list = new QComboBox(this);
    // Object names run from ctl1063 for the first position upwards.
    list->setObjectName(QString("ctl%1").arg(1063 + i));
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    number->setBuddy(list);
    lists_[i] = list;
    grid->addWidget(number, i + 1, 0, Qt::AlignRight);
    grid->addWidget(list, i + 1, 1);
    // Only the engineer's choices count; filling a list emits nothing.
    connect(list, &QComboBox::activated, this, [this, p](int index) { OnActivated(p, index); });
  }
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  confirm_ = new QPushButton(UiText(texts, port, text_id::kPilcConfirm), this);
  register_ = new QPushButton(UiText(texts, port, text_id::kOk), this);
  clear_ = new QPushButton(UiText(texts, port, text_id::kPilcClear), this);
  cancel_ = new QPushButton(UiText(texts, port, text_id::kCancel), this);
  confirm_->setObjectName("ctl1");
  register_->setObjectName("ctl3");
  clear_->setObjectName("ctl4");
  cancel_->setObjectName("cancel");
  // Enter confirms and keeps the dialog open, so the code can be checked
  // before it is registered.
  confirm_->setDefault(true);
  buttons->addStretch();
  for (QPushButton* b : {confirm_, register_, clear_, cancel_}) buttons->addWidget(b);
  layout->addLayout(buttons);
  // With a fixed size the dialog grows and shrinks as lists sized to their contents change width
  // after each Show.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(confirm_, &QPushButton::clicked, this, [this] { OnConfirm(); });
  connect(register_, &QPushButton::clicked, this, [this] { OnRegister(); });
  connect(clear_, &QPushButton::clicked, this, [this] { OnClear(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // The builder starts from the caller's code before any widget is filled.
  builder_.Start(buffer_);
  Show();
  lists_[0]->setFocus();
}

void ModelCodeBuilderDialog::Show() {
  for (int p = PilcBuilder::kFirstPosition; p <= PilcBuilder::kLastPosition; ++p) {
    const PilcBuilder::PositionList& state = builder_.List(p);
    QComboBox* list = List(p);
    // Each list is emptied and refilled every time. Entries and the code pass through the port's
    // Decode on their way from the builder's byte strings.
    list->clear();
    for (const std::string& entry : state.entries) list->addItem(port_.Decode(entry));
    list->setCurrentIndex(state.selection);
    list->setEnabled(state.enabled);
  }
  code_->setText(port_.Decode(builder_.CodeText()));
}

void ModelCodeBuilderDialog::OnActivated(int position, int index) {
  // A choice goes to the builder first; Show then brings every list into line with it, since one
  // choice can change the other positions' lists.
  builder_.Select(position, index);
  Show();
}

void ModelCodeBuilderDialog::OnConfirm() {
  builder_.Confirm();
  Show();
}

void ModelCodeBuilderDialog::OnRegister() {
  // Only this path writes the buffer, and it does so before accept so that the caller sees the
  // result once exec returns.
  buffer_ = builder_.Register();
  accept();
}

void ModelCodeBuilderDialog::OnClear() {
  // Clear goes through the builder too, and Show redraws every list from its new state.
  builder_.Clear();
  Show();
}

}  // namespace vrx::setup::ui
