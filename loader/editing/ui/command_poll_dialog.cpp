#include "loader/editing/ui/command_poll_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "loader/catalogue/text_ids.h"
#include "loader/editing/command_poll.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::editing::ui {

namespace {
constexpr int kTextRereading = 119;  // the message line while the station is re-read
}  // namespace

CommandPollDialog::CommandPollDialog(const catalogue::TextTable& texts,
                                     const shell::ui::QtUserPort& port,
                                     std::shared_ptr<CommandPoll> poll, QWidget* parent)
    : QDialog(parent), texts_(texts), port_(port), poll_(std::move(poll)) {
  setObjectName("CCommunicationDlg");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(shell::ui::UiText(texts_, port_, poll_->CaptionText()));
  auto* layout = new QVBoxLayout(this);
  message_ = new QLabel(this);
  message_->setObjectName("ctl1185");
  // Wide enough for the line of either phase and the caption, so the window
  // keeps its size when the line changes.
  const QFontMetrics fm = fontMetrics();
  message_->setMinimumWidth(std::max(
      {fm.averageCharWidth() * 40, fm.horizontalAdvance(port_.Decode(poll_->MessageLine(texts_))),
       fm.horizontalAdvance(shell::ui::UiText(texts_, port_, kTextRereading)),
       fm.horizontalAdvance(windowTitle()) + 10 * fm.height()}));
  layout->addWidget(message_);
  auto* buttons = new QHBoxLayout;
  cancel_ = new QPushButton(shell::ui::UiText(texts_, port_, text_id::kCancel), this);
  cancel_->setObjectName("cancel");
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &CommandPollDialog::reject);
  timer_ = new QTimer(this);
  timer_->setInterval(kPollTimerMs);
  connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
  UpdateMessage();
}

CommandPollDialog::~CommandPollDialog() {
  // Destroyed with its parent window, without a close: nothing is left to
  // follow the poll, so it stops.
  if (poll_->Phase() != PollPhase::Closed) poll_->Cancel();
}

void CommandPollDialog::UpdateMessage() {
  message_->setText(port_.Decode(poll_->MessageLine(texts_)));
}

void CommandPollDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (opened_) return;
  opened_ = true;
  poll_->Open();
  UpdateMessage();
  timer_->start();
}

void CommandPollDialog::OnTimer() {
  const PollPhase phase = poll_->Tick();
  UpdateMessage();
  if (phase == PollPhase::Closed) close();
}

void CommandPollDialog::reject() {
  close();
}

void CommandPollDialog::closeEvent(QCloseEvent* event) {
  // Any way of closing before the end is a Cancel: the poll and the
  // station's re-read stop.
  if (poll_->Phase() != PollPhase::Closed) {
    poll_->Cancel();
    cancelled_ = true;
  }
  timer_->stop();
  if (!closedSent_) {
    closedSent_ = true;
    emit closed();
  }
  event->accept();
}

void ShowPollsInDialogs(CommandPolls& polls, const catalogue::TextTable& texts,
                        const shell::ui::QtUserPort& port, QWidget* parent,
                        std::function<void(CommandPollDialog&)> onClosed) {
  QPointer<QWidget> owner(parent);
  const bool hasParent = parent != nullptr;
  polls.show = [&texts, &port, owner, hasParent, onClosed](std::shared_ptr<CommandPoll> poll) {
    auto open = [&texts, &port, owner, hasParent, onClosed, poll] {
      // A parent window that went away takes no new dialogs; the poll is
      // then left to run unseen, as without a receiver.
      if (hasParent && !owner) {
        poll->Open();
        return;
      }
      auto* dlg = new CommandPollDialog(texts, port, poll, owner.data());
      if (onClosed)
        QObject::connect(dlg, &CommandPollDialog::closed, dlg, [dlg, onClosed] { onClosed(*dlg); });
      dlg->show();
    };
    // Edits run on the GUI thread; should a poll ever start elsewhere, its
    // window is still made there.
    if (QThread::currentThread() == qApp->thread())
      open();
    else
      QMetaObject::invokeMethod(qApp, open, Qt::QueuedConnection);
  };
}

}  // namespace vrx::editing::ui
