#pragma once
// The two displays of the defined stations' model codes ("PILC names"),
// opened by the PilcDisp menu command: ModelCodeListDialog (resource 153) lists all
// 32 stations of the controller system, ModelCodeDisplayDialog (resource 160) the one
// communication module of the Com, ProfCom and EthCom classifications.
// Both only show; OK and Cancel close them.
#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

namespace vrx::catalogue {
class StationStore;
class TextTable;
}  // namespace vrx::catalogue
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::setup::ui {

class ModelCodeListDialog : public QDialog {
 public:
  ModelCodeListDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                      const catalogue::StationStore& store, QWidget* parent = nullptr);

  // Static text 1250 + (station - 1).
  QLabel* CodeLabel(int station) const { return codes_[station - 1]; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  std::array<QLabel*, 32> codes_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

class ModelCodeDisplayDialog : public QDialog {
 public:
  ModelCodeDisplayDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                         const catalogue::StationStore& store, QWidget* parent = nullptr);

  QLabel* NumberLabel() const { return number_; }  // 1253
  QLabel* CodeLabel() const { return code_; }      // 1252
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  QLabel* number_ = nullptr;
  QLabel* code_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The PilcDisp command: the display of the store's classification, modally.
void RunPilcDisp(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                 const catalogue::StationStore& store, QWidget* parent = nullptr);

}  // namespace vrx::setup::ui
