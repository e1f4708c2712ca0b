/*
 * Carries UserPort calls from any thread to the GUI thread. Message boxes and file dialogs go
 * through RunOnGui, which runs the lambda at once when the caller is already on the GUI thread.
 * Otherwise it releases named locks and blocks on a queued call until the lambda finishes. Meter
 * positions and status texts are posted without waiting and reach the onMeterPosition and
 * onStatusText callbacks. Texts arrive as byte strings in the current code page, which the mutex
 * guards, and are decoded on the calling thread before the hop. Results come back through locals
 * captured by reference, which works only because RunOnGui returns after the lambda has run.
 */
#include "loader/ui/qt_user_port.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include "common/codepage.h"
#include "loader/base/com_settings.h"
#include "loader/catalogue/text_ids.h"
#include "platform/named_lock.h"

namespace vrx::shell::ui {

QtUserPort::QtUserPort(QObject* guiContext) : gui_(guiContext) {}

void QtUserPort::SetParentWindow(QWidget* parent) {
  parent_ = parent;
}

void QtUserPort::SetCodePage(const std::string& codePage) {
  // Workers read the code page through Decode while the GUI thread may set it, so both sides take
  // the mutex.
  std::lock_guard lock(mutex_);
  codePage_ = codePage;
}

std::string QtUserPort::CodePage() const {
  std::lock_guard lock(mutex_);
  return codePage_;
}

QString QtUserPort::Decode(const std::string& text) const {
  // CodePage() copies the code page under the lock once per call, so a concurrent SetCodePage
  // affects only later decodes.
  return QString::fromStdString(ToUtf8(text, CodePage()));
}

void QtUserPort::RunOnGui(const std::function<void()>& fn) {
  // On the GUI thread the lambda must run directly: a BlockingQueuedConnection to the caller's own
  // thread would never return.
  if (QThread::currentThread() == gui_->thread()) {
    fn();
    return;
  }
  // A worker never waits for the user while it holds the line or a trend:
  // the GUI thread may be the one waiting for that lock.
  const platform::NamedLocksReleased letGo;
  QMetaObject::invokeMethod(gui_, fn, Qt::BlockingQueuedConnection);
}

void QtUserPort::PostToGui(std::function<void()> fn) {
  // Returns at once, so the lambda must own everything it uses; MeterPosition and StatusText
  // capture by value for this reason.
  QMetaObject::invokeMethod(gui_, std::move(fn), Qt::QueuedConnection);
}

platform::Answer QtUserPort::Message(const std::string& text, platform::Buttons buttons,
                                     platform::Icon icon, const std::string& caption) {
  platform::Answer answer = platform::Answer::Cancel;
  // Decoding happens here on the caller's thread, so the code-page mutex is never taken inside the
  // GUI lambda; an empty caption falls back to the application name.
  const QString body = Decode(text);
  const QString title = caption.empty() ? QString::fromUtf8(core::kAppName) : Decode(caption);
  RunOnGui([&] {
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    box.setText(body);
    switch (icon) {
      case platform::Icon::Information: box.setIcon(QMessageBox::Information); break;
      case platform::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
      case platform::Icon::Error: box.setIcon(QMessageBox::Critical); break;
      case platform::Icon::Question: box.setIcon(QMessageBox::Question); break;
      case platform::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    using SB = QMessageBox::StandardButton;
    // Ok is the default for both Ok and OkCancel; the Yes/No sets override it below.
    SB def = SB::Ok;
    switch (buttons) {
      case platform::Buttons::Ok: box.setStandardButtons(SB::Ok); break;
      case platform::Buttons::OkCancel: box.setStandardButtons(SB::Ok | SB::Cancel); break;
      case platform::Buttons::YesNo:
        box.setStandardButtons(SB::Yes | SB::No);
        def = SB::Yes;
        break;
      case platform::Buttons::YesNoDefaultNo:
        box.setStandardButtons(SB::Yes | SB::No);
        def = SB::No;
        break;
      case platform::Buttons::YesNoCancel:
        box.setStandardButtons(SB::Yes | SB::No | SB::Cancel);
        def = SB::Yes;
        break;
      case platform::Buttons::RetryCancel:
        box.setStandardButtons(SB::Retry | SB::Cancel);
        def = SB::Retry;
        break;
    }
    box.setDefaultButton(def);
    if (buttonTexts_) {
      // The buttons speak the language of the texts, not Qt's.
      const std::pair<SB, int> named[] = {{SB::Ok, text_id::kOk},
                                          {SB::Cancel, text_id::kCancel},
                                          {SB::Yes, text_id::kYes},
                                          {SB::No, text_id::kNo}};
      for (const auto& [which, n] : named) {
        const std::string t = buttonTexts_->GetText(n);
        // box.button returns null for a button outside the chosen set, e.g. Yes under OkCancel,
        // and an empty table text keeps Qt's own word.
        if (QAbstractButton* b = box.button(which); b && !t.empty()) b->setText(Decode(t));
      }
    }
    // exec returns the clicked StandardButton; Cancel and a closed box both fall to default. For
    // example, Escape on YesNo gives No, on OkCancel or RetryCancel gives Cancel, and on Ok gives
    // Ok.
    switch (box.exec()) {
      case SB::Ok: answer = platform::Answer::Ok; break;
      case SB::Yes: answer = platform::Answer::Yes; break;
      case SB::No: answer = platform::Answer::No; break;
      case SB::Retry: answer = platform::Answer::Retry; break;
      default:
        // Closing the box with Escape or the title bar: the safe answer.
        answer =
            buttons == platform::Buttons::Ok ? platform::Answer::Ok
            : (buttons == platform::Buttons::YesNo || buttons == platform::Buttons::YesNoDefaultNo)
                ? platform::Answer::No
                : platform::Answer::Cancel;
        break;
    }
  });
  return answer;
}

namespace {
// Builds Qt's filter syntax, e.g. "Text files" and "*.txt" become "Text files (*.txt)".
QString FilterText(const QString& description, const std::string& pattern) {
  return description + " (" + QString::fromStdString(pattern) + ")";
}
}  // namespace

std::string QtUserPort::ChooseOpenFile(const std::string& title, const platform::FileFilter& filter,
                                       const std::string& startFolder) {
  std::string path;
  const QString t = Decode(title);
  const QString f = FilterText(Decode(filter.description), filter.pattern);
  RunOnGui([&] {
    // getOpenFileName returns an empty string on cancel, so path comes back empty; the path is
    // converted as UTF-8, not through the code page.
    QString p = QFileDialog::getOpenFileName(parent_, t, QString::fromStdString(startFolder), f);
    path = p.toStdString();
  });
  return path;
}

std::string QtUserPort::ChooseSaveFile(const std::string& title, const platform::FileFilter& filter,
                                       const std::string& defaultExtension,
                                       const std::string& startFolder) {
  std::string path;
  const QString t = Decode(title);
  const QString f = FilterText(Decode(filter.description), filter.pattern);
  RunOnGui([&] {
    QFileDialog dlg(parent_, t, QString::fromStdString(startFolder), f);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added only when the typed name has none.
    dlg.setDefaultSuffix(QString::fromStdString(defaultExtension));
    // A rejected dialog or an empty selection leaves path empty, which callers see as "no file".
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
      path = dlg.selectedFiles().first().toStdString();
  });
  return path;
}

void QtUserPort::MeterPosition(int percent) {
  // Posted without waiting; if the main window has set no callback the position is dropped.
  PostToGui([this, percent] {
    if (onMeterPosition) onMeterPosition(percent);
  });
}

void QtUserPort::StatusText(const std::string& text) {
  QString t = Decode(text);
  // The decoded copy t is captured by value because the caller's text may be gone when the GUI
  // thread runs the lambda.
  PostToGui([this, t] {
    if (onStatusText) onStatusText(t);
  });
}

}  // namespace vrx::shell::ui
