// The main window's part of the trend feature: the blocks and the sampling
// created and ended with the window, the trend definition dialogs, and Esc.
// Apart from main_window.cpp, whose X11 header defines names Qt uses.
#include <QKeyEvent>

#include "loader/app/loader_context.h"
#include "loader/app/main_window.h"
#include "loader/catalogue/text_ids.h"
#include "loader/trend/trend_feature.h"
#include "loader/trend/ui/trend_definition_dialog.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::shell::ui {

void MainWindow::CreateTrends() {
  trend_ = std::make_unique<trend::TrendFeature>(TrendSurroundingsOf(ctx_));
  if (!hooks_.createTrendBlocks) hooks_.createTrendBlocks = [this] { trend_->CreateBlocks(); };
  if (!hooks_.stopTrendSampling) hooks_.stopTrendSampling = [this] { trend_->StopAllSampling(); };
  if (!hooks_.releaseTrendBlocks) hooks_.releaseTrendBlocks = [this] { trend_->ReleaseBlocks(); };
  // From a sampling thread: handled on the GUI thread.
  trend_->Sampler().onEnded = [this](int trend, trend::SamplingEnd how) {
    QMetaObject::invokeMethod(
        this,
        [this, trend, how] {
          trend::ui::TrendDefinitionDialog* dlg = TrendDialog(trend);
          // Nothing samples after Esc, nor after a refusal: the dialog is idle.
          if ((how == trend::SamplingEnd::StoppedByAll ||
               how == trend::SamplingEnd::SampledElsewhere) &&
              dlg)
            dlg->OnSamplingEnded();
          if (how == trend::SamplingEnd::SampledElsewhere && ctx_.port)
            ctx_.port->Message(ctx_.GetText(text_id::kTrendSampledElsewhere), platform::Buttons::Ok,
                               platform::Icon::None);
        },
        Qt::QueuedConnection);
  };
}

trend::ui::TrendDefinitionDialog* MainWindow::TrendDialog(int trend) const {
  return trend >= 1 && trend <= 3 ? trendDialogs_[static_cast<std::size_t>(trend - 1)] : nullptr;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && trend_ &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    trend_->Sampler().StopAll();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::OnTrendDef(int trend) {
  if (BusyCheck(ctx_)) return;
  if (trend < 1 || trend > 3) return;
  auto*& slot = trendDialogs_[static_cast<std::size_t>(trend - 1)];
  if (slot) {
    slot->raise();
    slot->activateWindow();
    return;
  }
  slot = new trend::ui::TrendDefinitionDialog(*trend_, port_, trend, this);
  connect(slot, &QObject::destroyed, this, [this, trend] {
    trendDialogs_[static_cast<std::size_t>(trend - 1)] = nullptr;
    SetTrendDialogOpen(trend, false);
  });
  SetTrendDialogOpen(trend, true);
  slot->show();
}

}  // namespace vrx::shell::ui
