/*
 * Builds the start-up mode dialog: three exclusive mode radios, a connection-specification check
 * box hidden in the communication classifications, and a status line. On OK, Choice reads the
 * widgets into a ModeChoice and hands it to the onOk handler. The dialog accepts only when that
 * handler returns true or no handler was given, so a failed start-up leaves it open for another
 * choice. ShowReceiving lets the handler report a transfer on the status line while it runs.
 */
#include "loader/setup/ui/startup_mode_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "loader/catalogue/classification.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/ui/dialog_buttons.h"
#include "loader/ui/qt_user_port.h"

namespace vrx::setup::ui {

StartupModeDialog::StartupModeDialog(const catalogue::TextTable& texts,
                                     const shell::ui::QtUserPort& port,
                                     catalogue::Classification classification, OkHandler onOk,
                                     QWidget* parent)
    : QDialog(parent),
      texts_(texts),
      communication_(catalogue::IsCommunication(classification)),
      port_(port),
      onOk_(std::move(onOk)) {
  setObjectName("CINIT_ModeDlg");
  setModal(true);
  setWindowTitle(UiText(texts, port, text_id::kStartupModeCaption));
  auto* layout = new QVBoxLayout(this);

  group_ = new QGroupBox(UiText(texts, port, text_id::kStartupModeGroup), this);
  group_->setObjectName("ctl1064");
  auto* inGroup = new QVBoxLayout(group_);
  const int modeTexts[3] = {text_id::kStartInitialValues, text_id::kStartFromFile,
                            text_id::kStartFromModules};
  for (int i = 0; i < 3; ++i) {
    radios_[i] = new QRadioButton(UiText(texts, port, modeTexts[i]), group_);
    // Object names ctl1056..ctl1058 follow the order initial values, file, modules, which is also
    // the StartupMode order that Choice uses.
    radios_[i]->setObjectName(QString("ctl%1").arg(1056 + i));
    inGroup->addWidget(radios_[i]);
  }
  // Initial values is checked at the start, so Choice always finds one checked radio.
  radios_[0]->setChecked(true);
  layout->addWidget(group_);

  connection_ = new QCheckBox(UiText(texts, port, text_id::kConnectionSpecification), this);
  connection_->setObjectName("ctl1062");
  layout->addWidget(connection_);
  // The communication classifications have one module: nothing to specify.
  if (communication_) connection_->hide();

  status_ = new QLabel(this);
  status_->setObjectName("ctl1063");
  status_->setWordWrap(true);
  layout->addWidget(status_);

  const auto okCancel = shell::ui::AddOkCancelRow(*this, *layout, texts, port);
  ok_ = okCancel.ok;
  cancel_ = okCancel.cancel;
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  setMinimumWidth(std::max(360, fontMetrics().horizontalAdvance(windowTitle()) + 120));
}

ModeChoice StartupModeDialog::Choice() const {
  ModeChoice c;
  for (int i = 0; i < 3; ++i)
    if (radios_[i]->isChecked()) c.mode = static_cast<StartupMode>(i);
  // A communication classification always reports false, even if the hidden box is somehow
  // checked.
  c.connectionSpecification = !communication_ && connection_->isChecked();
  return c;
}

void StartupModeDialog::ShowReceiving() {
  status_->setText(UiText(texts_, port_, text_id::kBusy));
  // Painted now: the dialog closes as soon as the transfer is started.
  status_->repaint();
}

void StartupModeDialog::OnOk() {
  // The core runs the chosen start-up; the dialog stays for another choice
  // when that could not go on (a cancelled dialog, no station, a bad file).
  if (!onOk_ || onOk_(Choice())) accept();
}

}  // namespace vrx::setup::ui
