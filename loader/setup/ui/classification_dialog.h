#pragma once
// The module classification dialog of the start-up (resource 159): which
// kind of line this run of the program works with, picked from a drop-down
// list (1007): the controller system, Com, ProfCom or EthCom.
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::setup::ui {

class ClassificationDialog : public QDialog {
 public:
  ClassificationDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                       QWidget* parent = nullptr);

  // The entry picked at OK: 0 controller system, 1 Com, 2 ProfCom,
  // 3 EthCom; nullopt before an OK.
  std::optional<int> Selection() const { return selection_; }

  QComboBox* List() const { return list_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void OnOk();

  std::optional<int> selection_;
  QComboBox* list_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs the dialog modally: the classification picked, nullopt on Cancel.
std::optional<int> RunClassificationDialog(const catalogue::TextTable& texts,
                                           const shell::ui::QtUserPort& port,
                                           QWidget* parent = nullptr);

}  // namespace vrx::setup::ui
