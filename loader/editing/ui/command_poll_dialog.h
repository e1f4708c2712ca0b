#pragma once
// The "Communication" dialog (resource 151): modeless, one per command poll.
// It shows what the poll is doing, ticks it every 500 ms and closes itself
// when the poll has come to its end; Cancel (or Esc, or closing the window)
// stops the poll and any re-read of the station. It frees itself on close.
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::shell::ui {
class QtUserPort;
}
namespace vrx::editing {
class CommandPoll;
class CommandPolls;
}  // namespace vrx::editing

namespace vrx::editing::ui {

class CommandPollDialog : public QDialog {
  Q_OBJECT

 public:
  // The text table and the port outlive the dialog.
  CommandPollDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                    std::shared_ptr<CommandPoll> poll, QWidget* parent = nullptr);
  ~CommandPollDialog() override;

  QLabel* MessageLine() const { return message_; }  // static text 1185
  QPushButton* CancelButton() const { return cancel_; }
  const CommandPoll& Poll() const { return *poll_; }
  // True when the poll was stopped by the user rather than ending by itself.
  bool Cancelled() const { return cancelled_; }

  // Esc and the Cancel button.
  void reject() override;

 signals:
  // The dialog is closing: the owner refreshes the station tree and the
  // related screen, whose values the re-read may have changed.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnTimer();
  void UpdateMessage();

  const catalogue::TextTable& texts_;
  const shell::ui::QtUserPort& port_;
  std::shared_ptr<CommandPoll> poll_;
  QLabel* message_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
  bool opened_ = false;
  bool cancelled_ = false;
  bool closedSent_ = false;
};

// Makes every new poll of polls open a CommandPollDialog (a child window of
// parent, which may be null). onClosed runs when such a dialog closes, on the
// GUI thread. The text table and the port outlive polls' use of the
// receiver.
void ShowPollsInDialogs(CommandPolls& polls, const catalogue::TextTable& texts,
                        const shell::ui::QtUserPort& port, QWidget* parent,
                        std::function<void(CommandPollDialog&)> onClosed = {});

}  // namespace vrx::editing::ui
