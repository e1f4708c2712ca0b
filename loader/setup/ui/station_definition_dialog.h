#pragma once
// The station definition dialog (resource 149, "StationDefine"): the PILC
// name (model code) of each of the 32 stations, made with the PILC setting
// dialog from a "create" button; the copy-source radio buttons choose the
// name each half's builder starts from. OK writes the names into the store
// (StationDefinition::Confirm), Cancel leaves it as it was.
//
// Also the entry points the start-up and the sheet's context menu call.
#include <QDialog>
#include <array>

#include "loader/setup/station_definition.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::editing {
class ParameterSheet;
class ValueEditor;
}  // namespace vrx::editing
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::setup::ui {

class StationDefinitionDialog : public QDialog {
 public:
  static constexpr int kStations = catalogue::kStations;

  // definition must outlive the dialog.
  StationDefinitionDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                          StationDefinition& definition, QWidget* parent = nullptr);

  // Control ids by station 1..32: the name (1222..1247 for 1..26,
  // 1216..1221 for 27..32), the create button (1121, 1137..1151, 1153,
  // 1169..1183) and the copy-source radio button (1184..1215).
  static int NameId(int station);
  static int CreateId(int station);
  static int RadioId(int station);

  QLabel* NameLabel(int station) const { return names_[station - 1]; }
  QPushButton* CreateButton(int station) const { return creates_[station - 1]; }
  QRadioButton* CopyRadio(int station) const { return radios_[station - 1]; }
  QGroupBox* Group(int half) const { return groups_[half]; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void OnCreate(int index);
  void OnOk();

  const catalogue::TextTable& texts_;
  const shell::ui::QtUserPort& port_;
  StationDefinition& definition_;
  std::array<QLabel*, kStations> names_{};
  std::array<QPushButton*, kStations> creates_{};
  std::array<QRadioButton*, kStations> radios_{};
  std::array<QGroupBox*, 2> groups_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The station definition of the initial value start-up: StationDefinitionDialog with every
// name empty. QDialog::Accepted when OK wrote the names (stationExists and
// the model codes), QDialog::Rejected when it was cancelled.
int RunStationDefinition(QWidget* parent, const catalogue::TextTable& texts,
                         const shell::ui::QtUserPort& port, catalogue::StationStore& store);

// The sheet's "add stations" command: StationDefinitionDialog in add mode; the new stations
// get their factory defaults. Returns the stations added.
std::vector<int> RunAddStations(QWidget* parent, const StationCommandSurroundings& env,
                                const shell::ui::QtUserPort& port);
// The sheet's "remove a station" command: the station pick (through the
// editor's pick list), the question, the removal. Returns the station
// removed, 0 when none was.
int RunRemoveStation(QWidget* parent, const StationCommandSurroundings& env,
                     const shell::ui::QtUserPort& port, editing::ValueEditor& editor);

}  // namespace vrx::setup::ui
