/*
 * Builds the meter bar as a status bar holding a text label and a 0..100 progress bar with its
 * text hidden. Relayout fixes the label at half the client width, e.g. 800 gives 400. SetPosition
 * clamps its input.
 */
#include "loader/app/meter_bar.h"

#include <QLabel>
#include <QProgressBar>

namespace vrx::shell::ui {

MeterBar::MeterBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("CMeterBar");
  setSizeGripEnabled(true);
  first_ = new QLabel(this);
  first_->setObjectName("meterText");
  progress_ = new QProgressBar(this);
  progress_->setObjectName("meterProgress");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  addWidget(first_);
  // Stretch 1 lets the progress bar take the width the label leaves.
  addWidget(progress_, 1);
}

void MeterBar::Relayout(int clientWidth) {
  first_->setFixedWidth(clientWidth / 2);
}

void MeterBar::SetPosition(int percent) {
  // The position is a share of 100; a count past its total stays at full.
  progress_->setValue(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

int MeterBar::Position() const {
  return progress_->value();
}

void MeterBar::SetFirstPartText(const QString& text) {
  first_->setText(text);
}

}  // namespace vrx::shell::ui
