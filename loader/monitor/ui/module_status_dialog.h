#pragma once
// The module status screen (resource 133): one bar per module that the
// poll found, in two rows of 17: the station number above, the module's
// picture, the label of model code and status below. A snapshot taken when
// the screen opens.
#include <QDialog>
#include <QImage>
#include <array>

#include "loader/monitor/module_status.h"

class QFrame;
class QLabel;
class QPushButton;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::monitor::ui {

class ModuleStatusDialog : public QDialog {
 public:
  static constexpr int kPictureWidth = 52;
  static constexpr int kPictureHeight = 116;

  // status: what the poll found; languageDir: where the pictures are.
  ModuleStatusDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                     const ModuleStatus& status, const std::string& languageDir,
                     QWidget* parent = nullptr);

  const ModuleStatus& Status() const { return status_; }
  // The picture of an index (null when its file could not be read).
  const QImage& Picture(int index) const { return pictures_[static_cast<std::size_t>(index)]; }
  // Bar position k (0..33): its picture, number and label controls.
  QLabel* PictureAt(int k) const { return bars_[static_cast<std::size_t>(k)].picture; }
  QLabel* NumberAt(int k) const { return bars_[static_cast<std::size_t>(k)].number; }
  QLabel* LabelAt(int k) const { return bars_[static_cast<std::size_t>(k)].label; }
  // The picture index shown at bar position k, -1 when none.
  int PictureIndexAt(int k) const { return shown_[static_cast<std::size_t>(k)]; }
  // Whether the second row is part of the dialog.
  bool SecondRowShown() const { return secondRow_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  struct Bar {
    QLabel* number = nullptr;
    QLabel* picture = nullptr;
    QLabel* label = nullptr;
  };
  void Fill(const shell::ui::QtUserPort& port);

  ModuleStatus status_;
  std::array<QImage, kPictureCount> pictures_;
  std::array<Bar, kSlots> bars_;
  std::array<int, kSlots> shown_{};
  QFrame* separator_ = nullptr;  // control 1118
  QPushButton* cancel_ = nullptr;
  bool secondRow_ = false;
};

// The menu command: the poll (TransferBusy set meanwhile), then the screen.
// The pictures come from the catalogue's language folder.
void RunModuleStatus(link::Link& link, catalogue::StationStore& store,
                     const catalogue::Catalogue& catalogue, shell::ui::QtUserPort& port,
                     QWidget* parent);

}  // namespace vrx::monitor::ui
