// The classification and start-up mode dialogs offscreen, and the start-up
// flow driven through them as a user would click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "loader/app/loader_context.h"
#include "loader/app/startup.h"
#include "loader/app/startup_flow.h"
#include "loader/app/working_folder.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/setup/ui/classification_dialog.h"
#include "loader/setup/ui/startup_mode_dialog.h"
#include "loader/setup/ui/station_definition_dialog.h"
#include "loader/setup/ui/station_selection_dialog.h"
#include "loader/ui/qt_user_port.h"
#include "platform/scripted_user_port.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_env.h"

namespace vrx::setup::ui {
namespace {

class StartupDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    test::WriteFileBytes(dir / "s.conf", "[VRX_Support]\nLanguage=1\n");
    ctx.paths.runtimeDir = dir / "run";
    ctx.paths.shareDir = test::ShareDir();
    ::mkdir(ctx.paths.runtimeDir.c_str(), 0700);
    core::StartupRequest request;
    request.workdir = dir / "work";
    ::mkdir(request.workdir.c_str(), 0700);
    request.settingsPath = dir / "s.conf";
    request.publishTexts = false;
    ASSERT_EQ(core::StartUp(ctx, request).error, 0);
    ASSERT_TRUE(ctx.textTable.Loaded());
    port.SetCodePage("UTF-8");  // the English tables
  }
  QString Text(int n) const { return port.Decode(ctx.GetText(n)); }

  test::TempDir dir;
  core::LoaderContext ctx;
  shell::ui::QtUserPort port{nullptr};
};

// Runs step(modal) on each modal dialog that comes up, in order, as soon as
// it shows; a step returns after it clicked something.
void OnModals(std::vector<std::function<void(QWidget*)>> steps) {
  auto pending = std::make_shared<std::vector<std::function<void(QWidget*)>>>(std::move(steps));
  auto last = std::make_shared<QWidget*>(nullptr);
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [pending, last, timer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == *last || !modal->isVisible()) return;
    if (pending->empty()) {
      timer->deleteLater();
      return;
    }
    *last = modal;
    auto step = pending->front();
    pending->erase(pending->begin());
    // Out of this slot: a click may open a nested modal, which this timer
    // must be free to serve.
    QTimer::singleShot(0, [step, modal] { step(modal); });
  });
  timer->start(20);
}

void Click(QWidget* dialog, const char* name) {
  auto* b = dialog->findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name;
  b->click();
}

TEST_F(StartupDialogs, ClassificationDialogOffersTheFourInOrder) {
  ClassificationDialog dlg(ctx.textTable, port);
  EXPECT_EQ(dlg.windowTitle(), Text(166));
  ASSERT_EQ(dlg.List()->count(), 4);
  const int texts[] = {167, 168, 173, 190};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.List()->itemText(i), Text(texts[i])) << i;
  EXPECT_EQ(dlg.List()->currentIndex(), 0);
  EXPECT_EQ(dlg.List()->objectName(), "classificationList");
  EXPECT_EQ(dlg.OkButton()->text(), Text(97));
  EXPECT_EQ(dlg.CancelButton()->text(), Text(98));
  EXPECT_FALSE(dlg.Selection());
  dlg.List()->setCurrentIndex(3);
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Selection(), 3);

  // Cancel: no classification, whatever was picked.
  OnModals({[](QWidget* m) {
    m->findChild<QComboBox*>("classificationList")->setCurrentIndex(2);
    Click(m, "cancel");
  }});
  EXPECT_EQ(RunClassificationDialog(ctx.textTable, port), std::nullopt);
}

TEST_F(StartupDialogs, ModeDialogTextsAndTheCheckBoxOfTheControllerSystem) {
  int presses = 0;
  StartupModeDialog dlg(ctx.textTable, port, ctx.classification(),
                        [&](const ModeChoice&) { return ++presses, false; });
  EXPECT_EQ(dlg.windowTitle(), Text(20));
  EXPECT_EQ(dlg.Group()->title(), Text(26));
  EXPECT_EQ(dlg.Radio(StartupMode::InitialValues)->text(), Text(21));
  EXPECT_EQ(dlg.Radio(StartupMode::ParameterFile)->text(), Text(22));
  EXPECT_EQ(dlg.Radio(StartupMode::ModuleData)->text(), Text(23));
  EXPECT_EQ(dlg.Radio(StartupMode::ModuleData)->objectName(), "ctl1058");
  EXPECT_EQ(dlg.ConnectionCheck()->text(), Text(24));
  EXPECT_TRUE(dlg.Radio(StartupMode::InitialValues)->isChecked());
  EXPECT_FALSE(dlg.ConnectionCheck()->isHidden());

  // The choice follows the controls; an OK the core refuses keeps it open.
  dlg.show();
  dlg.Radio(StartupMode::ModuleData)->click();
  dlg.ConnectionCheck()->click();
  const ModeChoice c = dlg.Choice();
  EXPECT_EQ(c.mode, StartupMode::ModuleData);
  EXPECT_TRUE(c.connectionSpecification);
  dlg.OkButton()->click();
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 0);

  dlg.ShowReceiving();
  EXPECT_EQ(dlg.StatusText()->text(), Text(119));
}

TEST_F(StartupDialogs, ModeDialogOfACommunicationClassificationHasNoCheckBox) {
  ctx.catalogue.classification = catalogue::Classification::ProfCom;
  StartupModeDialog dlg(ctx.textTable, port, ctx.classification(),
                        [](const ModeChoice&) { return true; });
  EXPECT_TRUE(dlg.ConnectionCheck()->isHidden());
  dlg.ConnectionCheck()->setChecked(true);  // whatever it holds, it counts for nothing
  dlg.Radio(StartupMode::ModuleData)->setChecked(true);
  EXPECT_FALSE(dlg.Choice().connectionSpecification);
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// ProfCom and the initial values, clicked through: station 1 with its code.
TEST_F(StartupDialogs, FlowThroughTheDialogs) {
  platform::ScriptedUserPort user;
  ctx.port = &user;
  OnModals({[](QWidget* m) {
              m->findChild<QComboBox*>("classificationList")->setCurrentIndex(2);
              Click(m, "ok");
            },
            [](QWidget* m) { Click(m, "ok"); }});
  StartupFlowParts parts;
  EXPECT_EQ(RunStartupFlow(ctx, port, nullptr, parts), 0);
  EXPECT_EQ(ctx.classification(), catalogue::Classification::ProfCom);
  EXPECT_EQ(ctx.store.Record(1).ModelCode(), "VRXCWKD37G   ");
}

// The module data reception with the connection specification: the station
// selection over the mode dialog; its Cancel keeps the mode dialog, whose
// Cancel ends the start-up.
TEST_F(StartupDialogs, StationSelectionCancelKeepsTheModeDialog) {
  int transfers = 0;
  StartupFlowParts parts;
  parts.startOnlineTransfer = [&] { ++transfers; };
  QWidget* modeDialog = nullptr;
  OnModals({[](QWidget* m) { Click(m, "ok"); },
            [&](QWidget* m) {
              modeDialog = m;
              m->findChild<QRadioButton*>("ctl1058")->click();
              m->findChild<QCheckBox*>("ctl1062")->click();
              Click(m, "ok");
            },
            [&](QWidget* m) {
              EXPECT_NE(dynamic_cast<StationSelectionDialog*>(m), nullptr);
              EXPECT_EQ(m->parentWidget(), modeDialog);
              for (int s = 1; s <= 32; ++s)
                EXPECT_FALSE(m->findChild<QCheckBox*>(
                                  QString("ctl%1").arg(StationSelectionDialog::ControlId(s)))
                                 ->isChecked());
              Click(m, "cancel");
            },
            [&](QWidget* m) {
              EXPECT_EQ(m, modeDialog);  // still the same, still open
              Click(m, "cancel");
            }});
  EXPECT_EQ(RunStartupFlow(ctx, port, nullptr, parts), -1);
  EXPECT_EQ(transfers, 0);
}

// The controller system's initial start runs the station definition over
// the mode dialog: its Cancel, and its OK without any name, keep the mode
// dialog open. The command line's model codes go without it.
TEST_F(StartupDialogs, InitialStartRunsTheStationDefinition) {
  QWidget* modeDialog = nullptr;
  int definitions = 0;
  auto definition = [&](const char* button) {
    return [&, button](QWidget* m) {
      ++definitions;
      EXPECT_NE(dynamic_cast<StationDefinitionDialog*>(m), nullptr);
      EXPECT_EQ(m->parentWidget(), modeDialog);
      Click(m, button);
    };
  };
  auto pressOk = [&](QWidget* m) {
    if (modeDialog) {
      EXPECT_EQ(m, modeDialog);  // the same dialog, still open
    }
    modeDialog = m;
    Click(m, "ok");
  };
  OnModals({[](QWidget* m) { Click(m, "ok"); }, pressOk, definition("cancel"), pressOk,
            definition("ok"),
            [&](QWidget* m) {
              EXPECT_EQ(m, modeDialog);
              Click(m, "cancel");
            }});
  EXPECT_EQ(RunStartupFlow(ctx, port, nullptr, StartupFlowParts{}), -1);
  EXPECT_EQ(definitions, 2);

  StartupPreset preset;
  preset.mode = ModeChoice{};
  preset.mode->stations = StationCodes{};
  (*preset.mode->stations)[1] = "VRXASKK00GC  ";
  preset.classification = 0;
  EXPECT_EQ(RunStartupFlow(ctx, port, nullptr, StartupFlowParts{}, preset), 0);
  EXPECT_EQ(ctx.store.stationExists[1], 1);
}

}  // namespace
}  // namespace vrx::setup::ui
