#pragma once
// The start-up mode dialog (resource 144): how the station image is filled,
// by initial values (1056), from a parameter file (1057) or from the
// modules (1058), with the connection specification (1062) of the
// controller system. OK hands the choice to the start-up's core, which
// decides whether the dialog closes or stays open for another choice.
#include <QDialog>
#include <functional>

#include "loader/catalogue/classification.h"
#include "loader/setup/startup_choices.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vrx::catalogue {
class TextTable;
}

namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::setup::ui {

class StartupModeDialog : public QDialog {
 public:
  // Called at each OK with the choice; true closes the dialog.
  using OkHandler = std::function<bool(const ModeChoice&)>;

  // The check box is left out in the communication classifications.
  StartupModeDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                    catalogue::Classification classification, OkHandler onOk,
                    QWidget* parent = nullptr);

  // What the controls say now.
  ModeChoice Choice() const;
  // The module data reception is starting: the static text 1063 says so.
  void ShowReceiving();

  QRadioButton* Radio(StartupMode mode) const { return radios_[static_cast<int>(mode)]; }
  QGroupBox* Group() const { return group_; }
  QCheckBox* ConnectionCheck() const { return connection_; }
  QLabel* StatusText() const { return status_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void OnOk();

  const catalogue::TextTable& texts_;
  const bool communication_;
  const shell::ui::QtUserPort& port_;
  OkHandler onOk_;
  QRadioButton* radios_[3] = {};
  QGroupBox* group_ = nullptr;
  QCheckBox* connection_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vrx::setup::ui
