#pragma once
// The communication settings dialog (resource 140, "ComNo."): COM port with
// the device each number stands for on this machine, baud rate, parity,
// data and stop bits, command mode, online/offline and language. It shows
// a ComSetModel and hands the choices to the OK operation it was given;
// all effects happen there.
#include <QDialog>
#include <functional>

#include "loader/link/com_set_model.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::shell::ui {
class QtUserPort;
}

namespace vrx::link::ui {

class LineSettingsDialog : public QDialog {
 public:
  using ApplyFn = std::function<ComSetResult(const ComSetChoices&)>;

  LineSettingsDialog(const catalogue::TextTable& texts, const shell::ui::QtUserPort& port,
                     ComSetModel model, ApplyFn apply, QWidget* parent = nullptr);

  // The text of a COM port entry: "com1 — /dev/ttyUSB0 (FTDI FT232R USB
  // UART)", with the notes of where the device was named and whether it is
  // there.
  static QString PortText(const ComPortEntry& entry, const catalogue::TextTable& texts,
                          const shell::ui::QtUserPort& port);

  // The lists by control id.
  QComboBox* ComPortList() const { return com_; }          // 1007
  QComboBox* BaudRateList() const { return baud_; }        // 1008
  QComboBox* ParityList() const { return parity_; }        // 1009
  QComboBox* DataBitsList() const { return dataBits_; }    // 1010
  QComboBox* StopBitsList() const { return stopBits_; }    // 1011
  QComboBox* OnlineList() const { return online_; }        // 1053
  QComboBox* CommandModeList() const { return command_; }  // 1054
  QComboBox* LanguageList() const { return language_; }    // 1055
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // What the lists show now (-1 where nothing is selected).
  ComSetChoices Choices() const;

 private:
  void OnOk();

  ComSetModel model_;
  ApplyFn apply_;
  QComboBox* com_ = nullptr;
  QComboBox* baud_ = nullptr;
  QComboBox* parity_ = nullptr;
  QComboBox* dataBits_ = nullptr;
  QComboBox* stopBits_ = nullptr;
  QComboBox* online_ = nullptr;
  QComboBox* command_ = nullptr;
  QComboBox* language_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vrx::link::ui
