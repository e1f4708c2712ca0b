#pragma once
// The utility dialog (resource 157): channel copy, station copy among 1..16
// and station copy among 17..32 on three tabs over one set of lists. OK
// copies as the selected tab says and leaves the dialog open; Cancel
// closes it. The copying is utility::RunUtilityCopy.
#include <QDialog>

#include "loader/utility/station_copy.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabBar;

namespace vrx::shell::ui {
class QtUserPort;
}
namespace vrx::editing {
class EditingSession;
}

namespace vrx::utility::ui {

class UtilityDialog : public QDialog {
 public:
  // env.port asks the questions and reloads the tree; port decodes the texts.
  UtilityDialog(const UtilitySurroundings& env, const shell::ui::QtUserPort& port,
                QWidget* parent = nullptr);

  QTabBar* Tabs() const { return tabs_; }                // 1187
  QComboBox* FromStation() const { return station_; }    // 1055
  QComboBox* FromChannel() const { return channel_; }    // 1052
  QComboBox* FirstTarget() const { return first_; }      // 1053
  QComboBox* LastTarget() const { return last_; }        // 1054
  QLabel* ChannelJoin() const { return join_; }          // 1189
  QGroupBox* FromGroup() const { return fromGroup_; }    // 1112
  QGroupBox* ToGroup() const { return toGroup_; }        // 1113
  QPushButton* OkButton() const { return ok_; }          // 1188
  QPushButton* CancelButton() const { return cancel_; }  // 2
  UtilityTab CurrentTab() const;
  // What the last OK came to.
  UtilityOutcome LastOutcome() const { return outcome_; }

 private:
  void SetUpTab(int tab);
  void OnOk();

  UtilitySurroundings env_;
  const shell::ui::QtUserPort& port_;
  QTabBar* tabs_ = nullptr;
  QComboBox* station_ = nullptr;
  QComboBox* channel_ = nullptr;
  QComboBox* first_ = nullptr;
  QComboBox* last_ = nullptr;
  QLabel* join_ = nullptr;
  QLabel* arrow_ = nullptr;
  QGroupBox* fromGroup_ = nullptr;
  QGroupBox* toGroup_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  UtilityOutcome outcome_ = UtilityOutcome::Cancelled;
};

// Menu "Utility": the dialog, modal, over the session's store.
void RunUtility(editing::EditingSession& session, const shell::ui::QtUserPort& port,
                QWidget* parent = nullptr);

// "Station No. Change" (the main menu and the sheet's context item 307):
// the two station picks through the editor's pick lists, the question, the
// move. Returns the destination, 0 when nothing moved.
int RunStationNoChange(editing::EditingSession& session, const shell::ui::QtUserPort& port,
                       QWidget* parent = nullptr);

}  // namespace vrx::utility::ui
