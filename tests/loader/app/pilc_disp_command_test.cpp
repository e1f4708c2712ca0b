/*
 * Checks the PilcDisp menu action with model codes stored for stations 1 and 17. For each
 * classification it triggers the action and records the dialog that comes up, by object name, and
 * the codes it shows. Then it closes that dialog with its ok button. The controller system must
 * bring up the list dialog with both stations' codes; EthCom must bring up the single-code display
 * with station 1's code only.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "loader/app/menu_model.h"
#include "loader/setup/ui/model_code_dialogs.h"
#include "tests/loader/app/frame_fixture.h"

namespace vrx::shell::ui {
namespace {

using PilcDispCommand = FrameFixture;

// The menu item opens the display of the classification with the store's codes.
TEST_F(PilcDispCommand, OpensTheDisplayOfTheClassification) {
  auto frame = CreateFrame();
  ctx.store.stationExists[1] = 1;
  ctx.store.Record(1).SetModelCode("VRXASKK00FN  ");
  ctx.store.stationExists[17] = 1;
  ctx.store.Record(17).SetModelCode("VRXEMPT00F   ");
  struct Case {
    catalogue::Classification cls;
    const char* dialog;
  };
  for (const Case& c : {Case{catalogue::Classification::ControllerSystem, "CPilcSetDlg"},
                        Case{catalogue::Classification::EthCom, "CPilcDspDlg"}}) {
    ctx.catalogue.classification = c.cls;
    QString shown;
    QString name;
    // The timer is armed before trigger() because the modal dialog's loop blocks trigger(). A
    // zero-delay shot runs inside that loop once the dialog is active. Clicking ok ends the loop
    // so that trigger() returns.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      // With no modal widget up, name and shown stay empty and both expectations fail.
      if (!modal) return;
      name = modal->objectName();
      if (auto* set = dynamic_cast<setup::ui::ModelCodeListDialog*>(modal))
        shown = set->CodeLabel(1)->text() + "|" + set->CodeLabel(17)->text();
      if (auto* dsp = dynamic_cast<setup::ui::ModelCodeDisplayDialog*>(modal))
        shown = dsp->CodeLabel()->text();
      modal->findChild<QPushButton*>("ok")->click();
    });
    ASSERT_NE(frame->Action(cmd::PilcDisp), nullptr);
    frame->Action(cmd::PilcDisp)->trigger();
    EXPECT_EQ(name, c.dialog);
    EXPECT_EQ(shown, c.cls == catalogue::Classification::ControllerSystem
                         ? "VRXASKK00FN  |VRXEMPT00F   "
                         : "VRXASKK00FN  ");
  }
}

}  // namespace
}  // namespace vrx::shell::ui
