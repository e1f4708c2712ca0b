#pragma once
// The UserPort of the desktop program. Any thread may call it: a call from a
// worker is carried to the GUI thread and waits there for the answer.
#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <string>

#include "platform/user_port.h"

class QWidget;

namespace vrx::shell::ui {

class QtUserPort final : public platform::UserPort {
 public:
  explicit QtUserPort(QObject* guiContext);

  // The window that message boxes and file dialogs belong to (may be null).
  void SetParentWindow(QWidget* parent);

  // Where meter positions, status texts and refresh requests go. Set by the
  // main window; calls arrive on the GUI thread.
  std::function<void(int)> onMeterPosition;
  std::function<void(const QString&)> onStatusText;
  std::function<void()> onRefreshTree;
  std::function<void()> onRefreshSheet;

  // Decodes a text of the current code page.
  QString Decode(const std::string& text) const;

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
  void RefreshTree() override;
  void RefreshSheet() override;

 private:
  // Runs fn on the GUI thread and waits for it.
  void RunOnGui(const std::function<void()>& fn);
  // Runs fn on the GUI thread without waiting.
  void PostToGui(std::function<void()> fn);

  QObject* gui_;
  QWidget* parent_ = nullptr;
  mutable std::mutex mutex_;
  std::string codePage_ = "CP932";
};

}  // namespace vrx::shell::ui
