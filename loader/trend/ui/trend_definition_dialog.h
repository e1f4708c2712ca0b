#pragma once
// The trend definition dialog (dialog 134), modeless, one per trend number:
// the cycle and the pens of the shown group, Start and Stop of the trend's
// sampling, the viewer and the log file. Its work is TrendDefSession's.
#include <QDialog>
#include <array>
#include <memory>

#include "loader/trend/trend_feature.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::trend::ui {

class TrendDefinitionDialog : public QDialog {
 public:
  TrendDefinitionDialog(TrendFeature& feature, shell::ui::QtUserPort& port, int trend,
                        QWidget* parent = nullptr);
  ~TrendDefinitionDialog() override;

  TrendDefSession& Session() { return session_; }

  // The sampling thread ended after Esc or at the exit: Start, the group
  // list and CSV Disp are enabled again.
  void OnSamplingEnded();

  // Controls by their ids, for the tests.
  QComboBox* CycleList() const { return cycle_; }
  QComboBox* GroupList() const { return group_; }
  QComboBox* StationList(int pen) const { return station_[pen]; }
  QComboBox* ChannelList(int pen) const { return channel_[pen]; }
  QComboBox* ItemList(int pen) const { return item_[pen]; }
  QLineEdit* MinEdit(int pen) const { return min_[pen]; }
  QLineEdit* MaxEdit(int pen) const { return max_[pen]; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* TrendDispButton() const { return view_; }
  QPushButton* CsvDispButton() const { return csv_; }
  QPushButton* CancelButton() const { return cancel_; }

  // How the viewer and the log are opened (tests put in their own).
  std::function<bool(const ViewerLaunch&)> launchViewer;
  std::function<bool(const std::string& path)> openDocument;

 protected:
  void reject() override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void ShowGroup();
  GroupEntries Entries() const;
  void SetSampling(bool sampling);
  void OnGroupChanged(int index);
  void OnStart();
  void OnStop();
  void OnTrendDisp();
  void OnCsvDisp();
  void OnCancel();
  QString Text(int n) const;
  // Shows text n through the program's user port.
  void Tell(int n) const;
  std::string Bytes(const QString& text) const;

  TrendFeature& feature_;
  shell::ui::QtUserPort& port_;
  TrendDefSession session_;
  std::vector<std::string> items_;  // the five item texts, in the table's bytes
  QComboBox* cycle_ = nullptr;
  QComboBox* group_ = nullptr;
  std::array<QComboBox*, kPens> station_{};
  std::array<QComboBox*, kPens> channel_{};
  std::array<QComboBox*, kPens> item_{};
  std::array<QLineEdit*, kPens> min_{};
  std::array<QLineEdit*, kPens> max_{};
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* view_ = nullptr;
  QPushButton* csv_ = nullptr;
  QPushButton* cancel_ = nullptr;
  int timer_ = 0;
  bool showing_ = false;  // the group list is being filled, not changed
};

// Starts the viewer detached, arguments as a list; false when it cannot.
bool LaunchViewer(const ViewerLaunch& launch);
// Opens a file with the desktop's program for its type.
bool OpenWithDesktop(const std::string& path);

}  // namespace vrx::trend::ui
