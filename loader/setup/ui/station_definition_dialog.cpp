/*
 * Builds a modal dialog of two group boxes, stations 1..16 and 17..32, each row holding the
 * station number, its PILC name, a create button and a copy-source radio button, with all state
 * kept in the caller's StationDefinition. A create button opens ModelCodeBuilderDialog on the
 * definition's CreateSource text and, when that is accepted, stores the result with SetName and
 * shows it. A radio button that turns on calls SetCopySource at once, and OK calls Confirm before
 * accept. The three free functions wrap the dialog for the start-up, the add-stations command and
 * the remove-station command.
 */
#include "loader/setup/ui/station_definition_dialog.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "common/codepage.h"
#include "loader/catalogue/text_ids.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/ui/value_input.h"
#include "loader/editing/value_editor.h"
#include "loader/setup/ui/model_code_builder_dialog.h"
#include "loader/ui/dialog_buttons.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::setup::ui {

using shell::ui::UiText;

// Stations 1..26 map to 1222..1247 and 27..32 to 1216..1221; for example, 26 gives 1221 + 26 =
// 1247 and 27 gives 1189 + 27 = 1216.
int StationDefinitionDialog::NameId(int station) {
  return station <= 26 ? 1221 + station : 1189 + station;
}

// Station 1 gives 1121, 2..16 give 1137..1151, 17 gives 1153, and 18..32 give 1169..1183 (for
// example, 1151 + 18 = 1169).
int StationDefinitionDialog::CreateId(int station) {
  if (station == 1) return 1121;
  if (station <= 16) return 1135 + station;
  if (station == 17) return 1153;
  return 1151 + station;
}

// Station 1 gives 1184 and station 32 gives 1215.
int StationDefinitionDialog::RadioId(int station) {
  return 1183 + station;
}

StationDefinitionDialog::StationDefinitionDialog(const catalogue::TextTable& texts,
                                                 const shell::ui::QtUserPort& port,
                                                 StationDefinition& definition, QWidget* parent)
    : QDialog(parent), texts_(texts), port_(port), definition_(definition) {
  setObjectName("CStSet");
  setModal(true);
  setWindowTitle(UiText(texts, port, text_id::kStationDefinition));
  auto* layout = new QVBoxLayout(this);
  auto* halves = new QHBoxLayout;
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The name labels share one minimum width: kModelCodeLength + 2 characters of the fixed font,
  // plus 8 pixels.
  const int nameWidth =
      QFontMetrics(fixed).horizontalAdvance(QString(kModelCodeLength + 2, 'W')) + 8;
  // These arrays are indexed by half: 0 is the control group (stations 1..16) and 1 is the event
  // group (stations 17..32).
  const int groupText[2] = {text_id::kGroupControl, text_id::kGroupEvent};
  const int groupId[2] = {1092, 1093};
  const int numberHeadingId[2] = {1094, 1096};
  const int nameHeadingId[2] = {1095, 1097};
  const int sourceHeadingId[2] = {1100, 1101};
  for (int half = 0; half < 2; ++half) {
    auto* group = new QGroupBox(UiText(texts, port, groupText[half]), this);
    group->setObjectName(QString("ctl%1").arg(groupId[half]));
    groups_[half] = group;
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    // Puts a heading in row 0 of the current half's grid; column 2, the create buttons, gets no
    // heading.
    auto heading = [&](int text, int id, int column) {
      auto* label = new QLabel(UiText(texts, port, text), group);
      label->setObjectName(QString("ctl%1").arg(id));
      grid->addWidget(label, 0, column);
    };
    heading(text_id::kStationNumberHeading, numberHeadingId[half], 0);
    heading(text_id::kPilcNameHeading, nameHeadingId[half], 1);
    heading(text_id::kCopySourceHeading, sourceHeadingId[half], 3);
    // One copy source per half: each half's builders start from its own.
    auto* sources = new QButtonGroup(group);
    // index is zero-based over all 32 stations and station is one-based; for example, half 1, row
    // 0 gives index 16, station 17.
    for (int row = 0; row < 16; ++row) {
      const int index = half * 16 + row;
      const int station = index + 1;
      auto* number = new QLabel(QString::number(station), group);
      number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The definition holds the name as bytes, and the port decodes them into a QString for
      // display.
      auto* name = new QLabel(port.Decode(definition_.PilcName(index)), group);
      name->setObjectName(QString("ctl%1").arg(NameId(station)));
      name->setFont(fixed);
      name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      name->setMinimumWidth(nameWidth);
      auto* create = new QPushButton(UiText(texts, port, text_id::kCreateButton), group);
      create->setObjectName(QString("ctl%1").arg(CreateId(station)));
      // Without this, a create button that has focus would become the dialog's default and take
      // the Enter key.
      create->setAutoDefault(false);
      create->setEnabled(definition_.CreateEnabled(index));
      auto* radio = new QRadioButton(group);
      radio->setObjectName(QString("ctl%1").arg(RadioId(station)));
      // This is set before the toggled connection below, so the preset does not write back into
      // the definition; the exclusive button group keeps one checked radio per half.
      radio->setChecked(definition_.CopySource(half) == index);
      sources->addButton(radio);
      names_[index] = name;
      creates_[index] = create;
      radios_[index] = radio;
      grid->addWidget(number, row + 1, 0);
      grid->addWidget(name, row + 1, 1);
      grid->addWidget(create, row + 1, 2);
      grid->addWidget(radio, row + 1, 3, Qt::AlignHCenter);
      // index is captured by value, so each button reaches its own station after the loop ends.
      connect(create, &QPushButton::clicked, this, [this, index] { OnCreate(index); });
      // toggled fires for the radio button that turns off as well, and only the one turning on
      // writes, so each change calls SetCopySource once.
      connect(radio, &QRadioButton::toggled, this, [this, index](bool on) {
        if (on) definition_.SetCopySource(index);
      });
    }
    halves->addWidget(group);
  }
  layout->addLayout(halves);

  const auto okCancel = shell::ui::AddOkCancelRow(*this, *layout, texts, port);
  ok_ = okCancel.ok;
  cancel_ = okCancel.cancel;
  // The dialog takes the size of its layout and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // OK goes through OnOk, so Confirm runs before the dialog closes.
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
}

// The builder gets a buffer seeded with CreateSource(index), and that buffer is stored as the name
// only on Accepted; a cancelled builder leaves both the name and the label as they were.
void StationDefinitionDialog::OnCreate(int index) {
  std::string buffer = definition_.CreateSource(index);
  ModelCodeBuilderDialog builder(texts_, port_, definition_.Classification(), index, buffer, this);
  if (builder.exec() != QDialog::Accepted) return;
  definition_.SetName(index, buffer);
  names_[index]->setText(port_.Decode(buffer));
}

void StationDefinitionDialog::OnOk() {
  definition_.Confirm();
  accept();
}

// The definition is built over the store with addMode false; any result of exec other than
// Accepted is reported as Rejected.
int RunStationDefinition(QWidget* parent, const catalogue::TextTable& texts,
                         const shell::ui::QtUserPort& port, catalogue::StationStore& store) {
  StationDefinition definition(store, /*addMode=*/false);
  StationDefinitionDialog dlg(texts, port, definition, parent);
  return dlg.exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

// AddStations gets a callback that runs the dialog on the definition it supplies and reports
// whether OK was pressed; its result is returned unchanged.
std::vector<int> RunAddStations(QWidget* parent, const StationCommandSurroundings& env,
                                const shell::ui::QtUserPort& port) {
  return AddStations(env, [&](StationDefinition& definition) {
    StationDefinitionDialog dlg(env.texts, port, definition, parent);
    return dlg.exec() == QDialog::Accepted;
  });
}

// RemoveStation gets a callback that runs the station pick in the PickRemove context; the station
// number comes from RemoveStation.
int RunRemoveStation(QWidget* parent, const StationCommandSurroundings& env,
                     const shell::ui::QtUserPort& port, editing::ValueEditor& editor) {
  return RemoveStation(env, [&] {
    return editing::ui::RunStationPick(env.texts, port, editor, editing::InputContext::PickRemove,
                                       parent);
  });
}

}  // namespace vrx::setup::ui
