/*
 * Builds the two modal displays of the stored model codes. Both fill their code fields from
 * ShownModelCode and decode them with the port. ModelCodeListDialog lays out all 32 stations in
 * two halves of 16. ModelCodeDisplayDialog shows station 1 alone. RunPilcDisp picks one by the
 * store's classification. The helpers in the anonymous namespace give both displays the same
 * headings, fixed-pitch code fields and closing buttons, so the displays differ only in layout.
 */
#include "loader/setup/ui/model_code_dialogs.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/setup/pilc_builder.h"
#include "loader/setup/station_definition.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::setup::ui {

using shell::ui::UiText;

namespace {

// A heading label whose object name is "ctl" followed by the given id.
QLabel* Heading(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port, int text,
                int id, QWidget* parent) {
  auto* label = new QLabel(UiText(texts, port, text), parent);
  label->setObjectName(QString("ctl%1").arg(id));
  return label;
}

// A code in a sunken field wide enough for 13 characters.
QLabel* CodeField(const QString& code, int id, QWidget* parent) {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto* label = new QLabel(code, parent);
  label->setObjectName(QString("ctl%1").arg(id));
  label->setFont(fixed);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The field is as wide as kModelCodeLength + 2 'W' characters in the fixed font.
  label->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(kModelCodeLength + 2, 'W')));
  return label;
}

// OK and Cancel, both closing a display.
void AddButtons(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port, QDialog* dlg,
                QVBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
  auto* buttons = new QHBoxLayout;
  ok = new QPushButton(UiText(texts, port, text_id::kOk), dlg);
  cancel = new QPushButton(UiText(texts, port, text_id::kCancel), dlg);
  ok->setObjectName("ok");
  cancel->setObjectName("cancel");
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
}

}  // namespace

ModelCodeListDialog::ModelCodeListDialog(const catalogue::TextTable& texts,
                                         const shell::ui::QtUserPort& port,
                                         const catalogue::StationStore& store, QWidget* parent)
    : QDialog(parent) {
  setObjectName("CPilcSetDlg");
  setModal(true);
  setWindowTitle(UiText(texts, port, text_id::kPilcNamesCaption));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(2);
  grid->setHorizontalSpacing(10);
  // Each half has its own pair of heading ids, the first pair for stations 1..16 and the second
  // for 17..32.
  const int numberHeadingId[2] = {1094, 1096};
  const int nameHeadingId[2] = {1095, 1097};
  for (int half = 0; half < 2; ++half) {
    // Half 0 uses columns 0 and 1 and half 1 uses columns 3 and 4; column 2 stays empty and is
    // given a width of 16 below.
    const int column = half * 3;  // an empty column between the halves
    grid->addWidget(
        Heading(texts, port, text_id::kStationNumberHeading, numberHeadingId[half], this), 0,
        column);
    grid->addWidget(Heading(texts, port, text_id::kPilcNameHeading, nameHeadingId[half], this), 0,
                    column + 1);
    for (int row = 0; row < 16; ++row) {
      // For example, half 1, row 0 gives station 17, stored at codes_[16] with object name
      // ctl1266.
      const int station = half * 16 + row + 1;
      auto* number = new QLabel(QString::number(station), this);
      number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // An undefined station gets an empty field, because ShownModelCode returns an empty string
      // for it.
      codes_[station - 1] =
          CodeField(port.Decode(ShownModelCode(store, station)), 1250 + station - 1, this);
      grid->addWidget(number, row + 1, column);
      grid->addWidget(codes_[station - 1], row + 1, column + 1);
    }
  }
  grid->setColumnMinimumWidth(2, 16);
  layout->addLayout(grid);
  AddButtons(texts, port, this, layout, ok_, cancel_);
}

ModelCodeDisplayDialog::ModelCodeDisplayDialog(const catalogue::TextTable& texts,
                                               const shell::ui::QtUserPort& port,
                                               const catalogue::StationStore& store,
                                               QWidget* parent)
    : QDialog(parent) {
  setObjectName("CPilcDspDlg");
  setModal(true);
  setWindowTitle(UiText(texts, port, text_id::kPilcNamesCaption));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->addWidget(Heading(texts, port, text_id::kStationNumberHeading, 1249, this), 0, 0);
  grid->addWidget(Heading(texts, port, text_id::kPilcNameHeading, 1251, this), 0, 1);
  // The communication module is the line's only station: it has no number
  // of its own to show.
  number_ = new QLabel("-", this);
  number_->setObjectName("ctl1253");
  number_->setAlignment(Qt::AlignCenter);
  // The communication classifications keep their module as station 1, so only that station's code
  // is read.
  code_ = CodeField(port.Decode(ShownModelCode(store, 1)), 1252, this);
  grid->addWidget(number_, 1, 0);
  grid->addWidget(code_, 1, 1);
  // One code is narrow; the caption (in the window manager's bold font, with
  // its buttons) must still fit above it.
  QFont bold = font();
  bold.setBold(true);
  // The code column is at least as wide as the caption in bold plus eight line heights, which
  // leaves room for the caption's buttons.
  grid->setColumnMinimumWidth(
      1, QFontMetrics(bold).horizontalAdvance(windowTitle()) + 8 * fontMetrics().height());
  layout->addLayout(grid);
  AddButtons(texts, port, this, layout, ok_, cancel_);
}

void RunPilcDisp(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                 const catalogue::StationStore& store, QWidget* parent) {
  // A communication classification gets the single-station display; every other classification
  // gets the 32-station list.
  if (catalogue::IsCommunication(store.classification())) {
    ModelCodeDisplayDialog dlg(texts, port, store, parent);
    dlg.exec();
  } else {
    ModelCodeListDialog dlg(texts, port, store, parent);
    dlg.exec();
  }
}

}  // namespace vrx::setup::ui
