#pragma once
// The PILC setting dialog (resource 154): builds one station's model code
// position by position from the option lists of the model code builder.
// Confirm shows the code and stays open; register hands it back (OK);
// clear starts over; Cancel leaves the caller's code as it was.
#include <QDialog>
#include <array>
#include <string>

#include "loader/catalogue/classification.h"
#include "loader/setup/pilc_builder.h"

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

class ModelCodeBuilderDialog : public QDialog {
 public:
  // editedStation: index 0..31. modelCodeBuffer holds the code to start
  // from and receives the result of register; it must outlive the dialog.
  ModelCodeBuilderDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                         catalogue::Classification classification, int editedStation,
                         std::string& modelCodeBuffer, QWidget* parent = nullptr);

  // The lists of positions 4..13 (controls 1063..1072).
  QComboBox* List(int position) const { return lists_[position - PilcBuilder::kFirstPosition]; }
  QLabel* CodeLabel() const { return code_; }  // static text 1119
  QPushButton* ConfirmButton() const { return confirm_; }
  QPushButton* RegisterButton() const { return register_; }
  QPushButton* ClearButton() const { return clear_; }
  QPushButton* CancelButton() const { return cancel_; }
  const PilcBuilder& Builder() const { return builder_; }

 private:
  // Puts the builder's lists, selections and code into the widgets.
  void Show();
  void OnActivated(int position, int index);
  void OnConfirm();
  void OnRegister();
  void OnClear();

  const shell::ui::QtUserPort& port_;
  PilcBuilder builder_;
  std::string& buffer_;
  std::array<QComboBox*, PilcBuilder::kPositions> lists_{};
  QLabel* code_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* register_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vrx::setup::ui
