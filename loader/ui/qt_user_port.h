#pragma once
// The UserPort of the desktop program. Any thread may call it: a call from a
// worker is carried to the GUI thread and waits there for the answer.
#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <string>

#include "loader/catalogue/text_table.h"
#include "platform/user_port.h"

class QWidget;

namespace vrx::shell::ui {

class QtUserPort final : public platform::UserPort {
 public:
  explicit QtUserPort(QObject* guiContext);

  // The window that message boxes and file dialogs belong to (may be null).
  void SetParentWindow(QWidget* parent);

  // Where meter positions and status texts go. Set by the
  // main window; calls arrive on the GUI thread.
  std::function<void(int)> onMeterPosition;
  std::function<void(const QString&)> onStatusText;

  // Decodes a text of the current code page.
  QString Decode(const std::string& text) const;

  // The text table whose OK, Cancel, Yes and No texts the message boxes'
  // buttons show (null: Qt's own words). It outlives the port.
  void SetButtonTexts(const catalogue::TextTable* texts) { buttonTexts_ = texts; }

  void SetCodePage(const std::string& codePage) override;
  std::string CodePage() const override;
  platform::Answer Message(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                           const std::string& caption = {}) override;
  std::string ChooseOpenFile(const std::string& title, const platform::FileFilter& filter,
                             const std::string& startFolder) override;
  std::string ChooseSaveFile(const std::string& title, const platform::FileFilter& filter,
                             const std::string& defaultExtension,
                             const std::string& startFolder) override;
  void MeterPosition(int percent) override;
  void StatusText(const std::string& text) override;

 private:
  // Runs fn on the GUI thread and waits for it.
  void RunOnGui(const std::function<void()>& fn);
  // Runs fn on the GUI thread without waiting.
  void PostToGui(std::function<void()> fn);

  QObject* gui_;
  QWidget* parent_ = nullptr;
  mutable std::mutex mutex_;
  std::string codePage_ = "CP932";
  const catalogue::TextTable* buttonTexts_ = nullptr;
};

// Text number n of the table, decoded from the language's code page for a
// widget: the one way the windows turn a text number into a QString.
inline QString UiText(const catalogue::TextTable& texts, const QtUserPort& port, int n) {
  return port.Decode(texts.GetText(n));
}

}  // namespace vrx::shell::ui
