// The communication settings dialog on the offscreen platform, with the
// delivered texts, a machine of our own and the settings file of the test:
// what it shows, and that keys and buttons reach the OK operation.
#include "loader/link/ui/line_settings_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "loader/app/line_settings.h"
#include "loader/app/working_folder.h"
#include "loader/catalogue/text_ids.h"
#include "loader/ui/qt_user_port.h"
#include "platform/settings_store.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/support/qt_test_app.h"

namespace vrx::link::ui {
namespace {

namespace fs = std::filesystem;

// The settings store points at tmp/settings.conf, which the cancel test expects to stay absent, so
// the file is written only when OK applies choices.
struct ComSetDialog : test::ContextFixture, ::testing::Test {
  shell::ui::QtUserPort qtPort{nullptr};
  std::string dev = tmp / "dev";

  void SetUp() override {
    vrx::test::TestApp();
    ctx.paths.workDir = tmp / "work";
    // The working folder must be prepared from the shared data, or no language texts can be read.
    ASSERT_EQ(core::PrepareWorkingFolder(ctx.paths.workDir, vrx::test::ShareDir()).error, 0);
    ctx.settingsStore = std::make_unique<platform::SettingsStore>(
        platform::SettingsStore::AtPath(tmp / "settings.conf"));
    UseLanguage(1);
    // One built-in UART and one USB adapter with its stable name.
    ctx.link.portScan = {tmp / "sys", dev};
    fs::create_directories(tmp / "sys/ttyS0");
    vrx::test::WriteFileBytes(tmp / "sys/ttyS0/type", "4\n");
    vrx::test::WriteFileBytes(tmp / "sys/ttyS0/port", "0x3F8\n");
    fs::create_directories(tmp / "sys/ttyUSB0/device");
    fs::create_directories(dev + "/serial/by-id");
    vrx::test::WriteFileBytes(dev + "/ttyS0", "");
    vrx::test::WriteFileBytes(dev + "/ttyUSB0", "");
    // The link target is relative, so it resolves inside dev to dev/ttyUSB0, the path shown in
    // brackets for com3.
    fs::create_symlink("../../ttyUSB0", dev + "/serial/by-id/usb-FTDI_RS485-if00-port0");
  }
  // The texts of language 0 (Japanese) or 1 (English), as the start-up
  // reads them.
  void UseLanguage(int language) {
    // Language 0 reads folder language1 and language 1 reads language2; the code page chosen
    // decides how Text() turns the table's bytes into QString.
    ctx.comSettings.language = language;
    ctx.languageFolder = "language" + std::to_string(language + 1);
    ctx.catalogue.SetLanguageDir(ctx.LanguageDir());
    ctx.textTable.Parse(vrx::test::ReadFileBytes(ctx.LanguageDir() + "/NameStringTBL.csv"), {});
    qtPort.SetCodePage(language == 0 ? "CP932" : "CP1252");
  }
  // OK runs ApplyComSettings on the fixture's context, so accepted choices land in ctx.comSettings
  // and the settings file; the dialog is shown so key clicks and isVisible behave as on screen.
  std::unique_ptr<LineSettingsDialog> Dialog() {
    auto dlg = std::make_unique<LineSettingsDialog>(
        ctx.textTable, qtPort, MakeComSetModel(ctx),
        [this](const ComSetChoices& c) { return ApplyComSettings(ctx, c, {}); });
    dlg->show();
    return dlg;
  }
  QString Text(int n) const { return qtPort.Decode(ctx.GetText(n)); }
  static QStringList Items(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
  }
};

TEST_F(ComSetDialog, ShowsTheTextsListsAndEachNumbersDevice) {
  // comDevice is indexed by com number: entries 3, 4 and 5 appear as com3, com4 and com5 below.
  ctx.comSettings.comDevice[3] = dev + "/serial/by-id/usb-FTDI_RS485-if00-port0";
  // A simulator's link to its pty, and one of a simulator that is not running.
  vrx::test::WriteFileBytes(tmp / "pts-3", "");
  fs::create_symlink(tmp / "pts-3", tmp / "vrx-line");
  ctx.comSettings.comDevice[4] = tmp / "vrx-line";
  ctx.comSettings.comDevice[5] = tmp / "vrx-gone";
  // Index 6 of the baud list is 115200 and parity index 2 is Even.
  ctx.comSettings.baudIndex = 6;
  ctx.comSettings.parityIndex = 2;
  auto dlg = Dialog();
  EXPECT_EQ(dlg->windowTitle(), QString("Communication Settings"));
  EXPECT_EQ(dlg->findChild<QGroupBox*>("ctl1065")->title(), Text(31));
  EXPECT_EQ(dlg->findChild<QGroupBox*>("ctl1066")->title(), Text(32));
  EXPECT_EQ(dlg->findChild<QGroupBox*>("ctl1067")->title(), Text(33));
  EXPECT_EQ(dlg->findChild<QGroupBox*>("ctl1073")->title(), Text(50));
  for (auto [id, text] : {std::pair{1068, 34}, {1069, 35}, {1070, 36}, {1071, 37}, {1072, 38}})
    EXPECT_EQ(dlg->findChild<QLabel*>(QString("ctl%1").arg(id))->text(), Text(text)) << id;
  EXPECT_EQ(dlg->OkButton()->text(), Text(97));
  EXPECT_EQ(dlg->CancelButton()->text(), Text(98));

  const QString d = QString::fromStdString(dev);
  const QString dash = QStringLiteral(" \u2014 ");
  EXPECT_EQ(
      Items(dlg->ComPortList()),
      (QStringList{
          "com1" + dash + d + "/ttyS0 (16550A UART, I/O 0x3F8)",
          "com2" + dash + d + "/ttyUSB0",
          "com3" + dash + d + "/serial/by-id/usb-FTDI_RS485-if00-port0 (" + d +
              "/ttyUSB0; set in the settings file)",
          "com4" + dash + QString::fromStdString(tmp / "vrx-line") + " (" +
              QString::fromStdString(fs::canonical(tmp / "pts-3")) + "; set in the settings file)",
          "com5" + dash + QString::fromStdString(tmp / "vrx-gone") +
              " (set in the settings file; not found on this system)",
          "com6" + dash + "/dev/ttyS5 (not found on this system)",
          "com7" + dash + "/dev/ttyS6 (not found on this system)",
          "com8" + dash + "/dev/ttyS7 (not found on this system)",
      }));
  EXPECT_EQ(Items(dlg->BaudRateList()).join(" "),
            QString("2400 4800 9600 19200 38400 57600 115200 230400 460800 921600"));
  EXPECT_EQ(Items(dlg->ParityList()), (QStringList{"None", "Odd", "Even"}));
  EXPECT_EQ(Items(dlg->DataBitsList()), (QStringList{"7", "8"}));
  EXPECT_EQ(Items(dlg->StopBitsList()), (QStringList{"1", "1.5", "2"}));
  EXPECT_EQ(Items(dlg->OnlineList()), (QStringList{"Offline", "Online"}));
  EXPECT_EQ(Items(dlg->CommandModeList()), (QStringList{Text(47), Text(48)}));
  EXPECT_EQ(Items(dlg->LanguageList()), (QStringList{"日本語", "English"}));

  EXPECT_EQ(dlg->ComPortList()->currentIndex(), 0);
  EXPECT_EQ(dlg->BaudRateList()->currentIndex(), 6);
  EXPECT_EQ(dlg->ParityList()->currentIndex(), 2);
  EXPECT_EQ(dlg->LanguageList()->currentIndex(), 1);
  // Not after the online start; the controller system has both command modes.
  EXPECT_FALSE(dlg->OnlineList()->isEnabled());
  EXPECT_TRUE(dlg->CommandModeList()->isEnabled());
}

// startupMode 2 enables the online list, and the Com classification disables the command mode
// list, the reverse of the defaults in the first test.
TEST_F(ComSetDialog, JapaneseTexts) {
  UseLanguage(0);
  ctx.startup.startupMode = 2;
  ctx.catalogue.classification = catalogue::Classification::Com;
  auto dlg = Dialog();
  EXPECT_EQ(dlg->windowTitle(), QString("通信設定"));
  EXPECT_EQ(Items(dlg->ParityList()), (QStringList{"なし", "奇数", "偶数"}));
  // With the defaults, com5 is /dev/ttyS4 and its notice comes from the Japanese texts.
  EXPECT_EQ(dlg->ComPortList()->itemText(4), "com5 \u2014 /dev/ttyS4 (このシステムにはありません)");
  // The language names are the same in both languages.
  EXPECT_EQ(Items(dlg->LanguageList()), (QStringList{"日本語", "English"}));
  EXPECT_EQ(dlg->LanguageList()->currentIndex(), 0);
  EXPECT_TRUE(dlg->OnlineList()->isEnabled());
  EXPECT_FALSE(dlg->CommandModeList()->isEnabled());
}

// Keys choose, Enter is OK: the choices reach the settings file.
TEST_F(ComSetDialog, KeyboardChoicesAndEnterStoreTheSettings) {
  ctx.startup.startupMode = 2;
  auto dlg = Dialog();
  // From com1 two Downs give com3; End on baud picks index 9, 921600; one Down on parity gives 1,
  // Odd; End on stop bits gives 2; Down on the last two lists gives Online and command mode 1.
  QTest::keyClick(dlg->ComPortList(), Qt::Key_Down);
  QTest::keyClick(dlg->ComPortList(), Qt::Key_Down);
  QTest::keyClick(dlg->BaudRateList(), Qt::Key_End);
  QTest::keyClick(dlg->ParityList(), Qt::Key_Down);
  QTest::keyClick(dlg->StopBitsList(), Qt::Key_End);
  QTest::keyClick(dlg->OnlineList(), Qt::Key_Down);
  QTest::keyClick(dlg->CommandModeList(), Qt::Key_Down);
  // Return on the dialog triggers OK and runs the apply callback.
  QTest::keyClick(dlg.get(), Qt::Key_Return);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(dlg->isVisible());
  const core::ComSettings& s = ctx.comSettings;
  EXPECT_EQ(s.comNo, 3);
  EXPECT_EQ(s.baudIndex, 9);
  EXPECT_EQ(s.parityIndex, 1);
  EXPECT_EQ(s.stopBitsIndex, 2);
  EXPECT_EQ(s.commandMode, 1);
  EXPECT_EQ(ctx.link.onlineFlag.load(), 1);
  const std::string file = vrx::test::ReadFileBytes(tmp / "settings.conf");
  // The keys are matched as the settings file spells them; Language=1 is written even though it
  // was not changed.
  for (const char* line : {"Com_no=3", "Bps=9", "Party=1", "Stop=2", "Cmd_mode=1", "Language=1"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
}

TEST_F(ComSetDialog, CancelAndEscapeChangeNothing) {
  // Each pass builds a fresh dialog, so the Cancel button and Escape are checked from the same
  // start.
  for (bool escape : {false, true}) {
    auto dlg = Dialog();
    QTest::keyClick(dlg->ComPortList(), Qt::Key_End);
    // Home moves the language list to Japanese, which must not set languageChanged once the dialog
    // is rejected.
    QTest::keyClick(dlg->LanguageList(), Qt::Key_Home);
    if (escape)
      QTest::keyClick(dlg.get(), Qt::Key_Escape);
    else
      QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Rejected) << escape;
    EXPECT_EQ(ctx.comSettings.comNo, 1);
    EXPECT_EQ(ctx.comSettings.language, 1);
    EXPECT_FALSE(ctx.languageChanged);
    EXPECT_FALSE(fs::exists(tmp / "settings.conf"));
  }
}

// While a transfer runs OK tells the user and the dialog stays open.
TEST_F(ComSetDialog, BusyOkKeepsTheDialogOpen) {
  // With transferBusy set, OK shows one message and neither closes the dialog nor applies the
  // choice.
  ctx.link.words.transferBusy = 1;
  auto dlg = Dialog();
  QTest::keyClick(dlg->ComPortList(), Qt::Key_Down);
  QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(ctx.comSettings.comNo, 1);
  ctx.link.words.transferBusy = 0;
  // The com2 choice made before the refused OK is still held and is applied once the transfer
  // ends.
  QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(ctx.comSettings.comNo, 2);
}

}  // namespace
}  // namespace vrx::link::ui
