#pragma once
// The second status bar of the main window: two parts, the first reaching to
// half the frame's width, the second holding the progress meter (0..100).
#include <QStatusBar>

class QLabel;
class QProgressBar;

namespace vrx::shell::ui {

class MeterBar : public QStatusBar {
 public:
  static constexpr int kControlId = 101;

  explicit MeterBar(QWidget* parent);

  // Recomputes the parts for a frame client width.
  void Relayout(int clientWidth);

  void SetPosition(int percent);
  int Position() const;
  void SetFirstPartText(const QString& text);

  QLabel* FirstPart() const { return first_; }
  QProgressBar* Progress() const { return progress_; }

 private:
  QLabel* first_;
  QProgressBar* progress_;
};

}  // namespace vrx::shell::ui
