#pragma once
// The station selection dialog (resource 152, "StationDefine"): one "Exist"
// check box per station, stations 1..16 (control modules) and 17..32 (event
// modules). The caller presets the flags; OK writes the check states back,
// Cancel leaves them as they were.
#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::setup::ui {

class StationSelectionDialog : public QDialog {
 public:
  static constexpr int kStations = 32;
  using Flags = std::array<int, kStations>;  // index 0 = station 1

  // existFlags must outlive the dialog; it is written only on OK.
  StationSelectionDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                         Flags& existFlags, QWidget* parent = nullptr);

  // The control id of a station's check box: 1061..1075 and 1080 for
  // stations 1..16, 1081..1096 for stations 17..32.
  static int ControlId(int station);

  QCheckBox* CheckBox(int station) const { return checks_[station - 1]; }
  QGroupBox* Group(int i) const { return groups_[i]; }
  QLabel* NumberHeading(int i) const { return numberHeadings_[i]; }
  QLabel* ExistHeading(int i) const { return existHeadings_[i]; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void OnOk();

  Flags& existFlags_;
  std::array<QCheckBox*, kStations> checks_{};
  std::array<QGroupBox*, 2> groups_{};
  std::array<QLabel*, 2> numberHeadings_{};
  std::array<QLabel*, 2> existHeadings_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs the dialog modally: true (OK) with existFlags filled, false (Cancel)
// with existFlags unchanged.
bool RunStationSelection(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                         StationSelectionDialog::Flags& existFlags, QWidget* parent = nullptr);

}  // namespace vrx::setup::ui
