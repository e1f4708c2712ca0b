/*
 * Builds a modal dialog of two group boxes, stations 1..16 and 17..32, each with an "Exist" check
 * box per station, preset from the caller's flag array. Only OnOk writes into that array, copying
 * each check state back as 1 or 0, so Cancel leaves it untouched. RunStationSelection builds the
 * dialog and turns the result of exec into a bool.
 */
#include "loader/setup/ui/station_selection_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/ui/dialog_buttons.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::setup::ui {

namespace {
// These are local names for the shared text ids the captions and headings use.
constexpr int kTextCaption = text_id::kStationDefinition;
constexpr int kTextGroupControl = text_id::kGroupControl;
constexpr int kTextGroupEvent = text_id::kGroupEvent;
constexpr int kTextNumberHeading = text_id::kStationNumberHeading;
constexpr int kTextExistHeading = text_id::kSelectHeading;
}  // namespace

// For example, 15 gives 1075, 16 gives 1080, 17 gives 1081 and 32 gives 1096; 1076..1079 are never
// used.
int StationSelectionDialog::ControlId(int station) {
  if (station <= 15) return 1060 + station;  // 1061..1075
  if (station == 16) return 1080;
  return 1064 + station;  // 17..32 -> 1081..1096
}

StationSelectionDialog::StationSelectionDialog(const catalogue::TextTable& texts,
                                               const shell::ui::QtUserPort& port, Flags& existFlags,
                                               QWidget* parent)
    : QDialog(parent), existFlags_(existFlags) {
  setObjectName("CCStSetDlg2");
  setModal(true);
  setWindowTitle(UiText(texts, port, kTextCaption));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  const int groupText[2] = {kTextGroupControl, kTextGroupEvent};
  const int groupId[2] = {1098, 1099};
  for (int g = 0; g < 2; ++g) {
    auto* group = new QGroupBox(UiText(texts, port, groupText[g]), this);
    group->setObjectName(QString("ctl%1").arg(groupId[g]));
    groups_[g] = group;
    auto* grid = new QGridLayout(group);
    numberHeadings_[g] = new QLabel(UiText(texts, port, kTextNumberHeading), group);
    // The number headings get 1100 and 1101 and the exist headings 1102 and 1103, by group.
    numberHeadings_[g]->setObjectName(QString("ctl%1").arg(1100 + g));
    existHeadings_[g] = new QLabel(UiText(texts, port, kTextExistHeading), group);
    existHeadings_[g]->setObjectName(QString("ctl%1").arg(1102 + g));
    grid->addWidget(numberHeadings_[g], 0, 0);
    grid->addWidget(existHeadings_[g], 0, 1);
    for (int i = 0; i < 16; ++i) {
      // For example, g = 1, i = 15 gives station 32, stored at checks_[31].
      const int station = g * 16 + i + 1;
      auto* number = new QLabel(QString::number(station), group);
      auto* check = new QCheckBox(group);
      check->setObjectName(QString("ctl%1").arg(ControlId(station)));
      // Any nonzero flag shows as checked, and OK writes back only 0 or 1, so a preset of 2
      // returns as 1.
      check->setChecked(existFlags_[station - 1] != 0);
      checks_[station - 1] = check;
      grid->addWidget(number, i + 1, 0);
      grid->addWidget(check, i + 1, 1);
    }
    row->addWidget(group);
  }
  layout->addLayout(row);

  const auto okCancel = shell::ui::AddOkCancelRow(*this, *layout, texts, port);
  ok_ = okCancel.ok;
  cancel_ = okCancel.cancel;
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
}

void StationSelectionDialog::OnOk() {
  for (int i = 0; i < kStations; ++i) existFlags_[i] = checks_[i]->isChecked() ? 1 : 0;
  accept();
}

bool RunStationSelection(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                         StationSelectionDialog::Flags& existFlags, QWidget* parent) {
  StationSelectionDialog dlg(texts, port, existFlags, parent);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace vrx::setup::ui
