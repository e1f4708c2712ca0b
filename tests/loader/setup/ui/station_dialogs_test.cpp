/*
 * Drives the station definition, model code builder and model code display dialogs offscreen over
 * a controller system catalogue. Each test either builds a dialog directly on a StationDefinition,
 * or schedules an OnModal callback before the call that opens a modal, so the callback clicks
 * through once that dialog's event loop runs. For nested dialogs, the inner OnModal is scheduled
 * from inside the outer callback, just before the click that opens the inner dialog. Checks cover
 * titles and labels from the text table, object names, which buttons are enabled, and what reaches
 * the definition or the store after OK, Register or Cancel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "loader/app/loader_context.h"
#include "loader/app/working_folder.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/setup/ui/model_code_builder_dialog.h"
#include "loader/setup/ui/model_code_dialogs.h"
#include "loader/setup/ui/station_definition_dialog.h"
#include "loader/ui/qt_user_port.h"
#include "platform/scripted_user_port.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/store_notice_log.h"
#include "tests/support/test_env.h"

namespace vrx::setup::ui {
namespace {

using catalogue::Classification;

// Both codes are 13 characters, the length shown in the code labels.
constexpr char kControl[] = "VRXASKK00FN  ";
constexpr char kEvent[] = "VRXEMPT00F   ";

// Runs fn on the next modal dialog of type T once the event loop runs.
template <typename T>
void OnModal(std::function<void(T&)> fn) {
  // A zero-delay shot fires only once an event loop runs, such as the one the opened modal starts,
  // so the call that opens the dialog must come after this is scheduled.
  QTimer::singleShot(0, [fn] {
    auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget());
    // A wrong dialog is closed rather than left open, since an open modal would keep the opening
    // call waiting.
    if (!dlg) {
      ADD_FAILURE() << "no modal dialog of the expected type";
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    fn(*dlg);
  });
}

// Asserting first turns a click on a disabled button, which would do nothing, into a failure; the
// ASSERT returns only from Click.
void Click(QPushButton* b) {
  ASSERT_TRUE(b->isEnabled());
  QTest::mouseClick(b, Qt::LeftButton);
}

class StationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ctx.paths.workDir = dir / "work";
    // The text table and catalogue loads below rely on this working folder, so an error stops the
    // test here.
    ASSERT_EQ(core::PrepareWorkingFolder(ctx.paths.workDir, test::ShareDir()).error, 0);
    ctx.comSettings.language = 1;
    ctx.languageFolder = "language2";
    user.SetCodePage("CP1252");
    // The context reports through the scripted port, while the Qt port decodes texts and is handed
    // to the dialogs.
    ctx.SetUserPort(&user);
    core::LoadTextTable(ctx, false);
    ASSERT_TRUE(ctx.textTable.Loaded());
    ctx.catalogue.SetLanguageDir(ctx.LanguageDir());
    // Loads the controller system tables; tests switch classification afterwards only through the
    // catalogue field.
    ASSERT_EQ(ctx.catalogue.LoadForClassification(Classification::ControllerSystem, ctx.textTable),
              catalogue::kTableOk);
    port.SetCodePage("CP1252");
  }
  QString Text(int n) const { return port.Decode(ctx.GetText(n)); }
  QString Fixed(int row) const { return port.Decode(ctx.textTable.GetFixedText(row)); }
  void Define(int station, const std::string& code) {
    ctx.store.stationExists[station] = 1;
    ctx.store.Record(station).SetModelCode(code);
  }

  test::TempDir dir;
  core::LoaderContext ctx;
  platform::ScriptedUserPort user;
  shell::ui::QtUserPort port{nullptr};
};

TEST_F(StationDialogs, DefinitionTextsIdsAndStart) {
  StationDefinition def(ctx.store, false);
  StationDefinitionDialog dlg(ctx.textTable, port, def);
  EXPECT_EQ(dlg.windowTitle(), Text(145));
  EXPECT_EQ(dlg.Group(0)->title(), Text(146));
  EXPECT_EQ(dlg.Group(1)->title(), Text(147));
  for (const char* id : {"ctl1094", "ctl1096"})
    EXPECT_EQ(dlg.findChild<QLabel*>(id)->text(), Text(148)) << id;
  for (const char* id : {"ctl1095", "ctl1097"})
    EXPECT_EQ(dlg.findChild<QLabel*>(id)->text(), Text(149)) << id;
  for (const char* id : {"ctl1100", "ctl1101"})
    EXPECT_EQ(dlg.findChild<QLabel*>(id)->text(), Text(154)) << id;
  EXPECT_EQ(dlg.OkButton()->text(), Text(97));
  EXPECT_EQ(dlg.CancelButton()->text(), Text(98));
  // Object ids are sampled at their boundaries. Radio ids run 1184 to 1215 in station order, name
  // ids wrap from 1247 at station 26 to 1216 at station 27, and create ids jump from 1121 to 1137
  // between stations 1 and 2.
  const struct {
    int station, name, create, radio;
  } ids[] = {{1, 1222, 1121, 1184},  {2, 1223, 1137, 1185},  {16, 1237, 1151, 1199},
             {17, 1238, 1153, 1200}, {24, 1245, 1175, 1207}, {26, 1247, 1177, 1209},
             {27, 1216, 1178, 1210}, {32, 1221, 1183, 1215}};
  for (const auto& c : ids) {
    EXPECT_EQ(dlg.NameLabel(c.station)->objectName(), QString("ctl%1").arg(c.name)) << c.station;
    EXPECT_EQ(dlg.CreateButton(c.station)->objectName(), QString("ctl%1").arg(c.create));
    EXPECT_EQ(dlg.CopyRadio(c.station)->objectName(), QString("ctl%1").arg(c.radio));
  }
  for (int s = 1; s <= 32; ++s) {
    EXPECT_EQ(dlg.CreateButton(s)->text(), Text(153));
    EXPECT_TRUE(dlg.CreateButton(s)->isEnabled()) << s;
    // Only station 1's radio starts checked, matching the first half's starting copy source of
    // index 0.
    EXPECT_EQ(dlg.CopyRadio(s)->isChecked(), s == 1) << s;
    EXPECT_EQ(dlg.NameLabel(s)->text(), "") << s;
  }
}

TEST_F(StationDialogs, CommunicationClassificationsEnableOnlyStationOne) {
  for (auto cls : {Classification::Com, Classification::ProfCom, Classification::EthCom}) {
    ctx.catalogue.classification = cls;
    StationDefinition def(ctx.store, false);
    StationDefinitionDialog dlg(ctx.textTable, port, def);
    for (int s = 1; s <= 32; ++s) EXPECT_EQ(dlg.CreateButton(s)->isEnabled(), s == 1) << s;
  }
}

TEST_F(StationDialogs, CreateOpensTheBuilderOnTheCopySource) {
  StationDefinition def(ctx.store, false);
  def.SetName(1, "VRXBHKN00FC  ");
  def.SetName(2, kEvent);  // an event code cannot be edited on station 5
  StationDefinitionDialog dlg(ctx.textTable, port, def);
  EXPECT_EQ(dlg.NameLabel(2)->text(), "VRXBHKN00FC  ");
  struct Case {
    int radio, station;
    QString startCode;   // the builder's shown code at the start
    QString firstKinds;  // position 4's first entry
    bool confirms, registers;
    QString name;  // station's name afterwards
  };
  // The second case confirms and then cancels, so the builder's result is dropped. The third
  // confirms the lists' defaults and registers, so station 20 gets a code built from its half's
  // first entries.
  const Case cases[] = {
      {2, 5, "VRXBHKN00FC  ", Fixed(250), false, true, "VRXBHKN00FC  "},
      {3, 5, "", Fixed(250), true, false, "VRXBHKN00FC  "},  // cancelled: unchanged
      // Only the radio buttons of its own half count for station 20.
      {3, 20, "", Fixed(275), true, true, "VRXEIPT00F   "},
  };
  for (const Case& c : cases) {
    // Space on the radio checks it, as a keyboard user would; radio numbers are stations, not
    // indices.
    QTest::keyClick(dlg.CopyRadio(c.radio), Qt::Key_Space);
    ASSERT_TRUE(dlg.CopyRadio(c.radio)->isChecked());
    bool seen = false;
    // Scheduled before the click below, because clicking Create runs the builder modally and
    // returns only after the callback closes it.
    OnModal<ModelCodeBuilderDialog>([&](ModelCodeBuilderDialog& b) {
      seen = true;
      EXPECT_EQ(b.windowTitle(), Text(152) + QString(" - St.%1").arg(c.station));
      EXPECT_EQ(b.CodeLabel()->text(), c.startCode) << c.station;
      EXPECT_EQ(b.List(4)->itemText(0), c.firstKinds);
      if (c.confirms) Click(b.ConfirmButton());
      Click(c.registers ? b.RegisterButton() : b.CancelButton());
    });
    Click(dlg.CreateButton(c.station));
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.NameLabel(c.station)->text(), c.name) << c.station;
    // The dialog numbers stations from 1, while the definition is indexed from 0.
    EXPECT_EQ(port.Decode(def.PilcName(c.station - 1)), c.name);
  }
}

TEST_F(StationDialogs, BuilderByKeyboardThenOkWritesTheStore) {
  Define(9, kControl);  // undefined by an OK that leaves it without a name
  int result = -1;
  // The builder's callback is scheduled from inside the definition dialog's loop, just before
  // Create opens the builder on top of it.
  OnModal<StationDefinitionDialog>([&](StationDefinitionDialog& dlg) {
    OnModal<ModelCodeBuilderDialog>([&](ModelCodeBuilderDialog& b) {
      EXPECT_EQ(b.ConfirmButton()->text(), Text(96));
      EXPECT_EQ(b.RegisterButton()->text(), Text(97));
      EXPECT_EQ(b.CancelButton()->text(), Text(98));
      EXPECT_EQ(b.ClearButton()->text(), Text(99));
      EXPECT_EQ(b.CodeLabel()->text(), "");
      // Position 4 to B, position 5 to H, position 11 to C.
      QTest::keyClick(b.List(4), Qt::Key_Down);
      QTest::keyClick(b.List(5), Qt::Key_Down);
      QTest::keyClick(b.List(11), Qt::Key_Down);
      // Down moves each list from its first entry to its second.
      EXPECT_EQ(b.List(4)->currentText(), Fixed(251));
      // Enter confirms and keeps the dialog open.
      QTest::keyClick(b.List(11), Qt::Key_Return);
      EXPECT_TRUE(b.isVisible());
      // Confirm builds the code from the lists; positions not moved keep their first entries.
      EXPECT_EQ(b.CodeLabel()->text(), "VRXBHKK00FC  ");
      // Clear, then build an analog code: position 4 to V.
      Click(b.ClearButton());
      EXPECT_EQ(b.CodeLabel()->text(), "");
      // Clear also returns every list to its first entry.
      EXPECT_EQ(b.List(11)->currentIndex(), 0);
      QTest::keyClick(b.List(4), Qt::Key_Down);
      QTest::keyClick(b.List(4), Qt::Key_Down);
      // Choosing V for position 4 changes the entries offered for position 5.
      EXPECT_EQ(b.List(5)->itemText(0), Fixed(320));
      Click(b.ConfirmButton());
      EXPECT_EQ(b.CodeLabel()->text(), "VRXVV4000F   ");
      Click(b.RegisterButton());
    });
    Click(dlg.CreateButton(3));
    EXPECT_EQ(dlg.NameLabel(3)->text(), "VRXVV4000F   ");
    Click(dlg.OkButton());
  });
  // RunStationDefinition runs the dialog modally with no parent, so the scheduled callback drives
  // it to OK.
  result = RunStationDefinition(nullptr, ctx.textTable, port, ctx.store);
  EXPECT_EQ(result, QDialog::Accepted);
  // Only station 3 remains defined after OK.
  for (int s = 1; s <= 32; ++s) EXPECT_EQ(ctx.store.stationExists[s] != 0, s == 3) << s;
  EXPECT_EQ(ctx.store.Record(3).ModelCode(), "VRXVV4000F   ");

  // Cancel leaves the store as it was.
  OnModal<StationDefinitionDialog>([&](StationDefinitionDialog& dlg) {
    OnModal<ModelCodeBuilderDialog>([&](ModelCodeBuilderDialog& b) { Click(b.RegisterButton()); });
    Click(dlg.CreateButton(1));
    Click(dlg.CancelButton());
  });
  // Cancel gives Rejected and leaves the store as it was, even though Create registered a name for
  // station 1 in the dialog.
  EXPECT_EQ(RunStationDefinition(nullptr, ctx.textTable, port, ctx.store), QDialog::Rejected);
  EXPECT_EQ(ctx.store.stationExists[1], 0);
  EXPECT_EQ(ctx.store.stationExists[3], 1);
}

TEST_F(StationDialogs, RegisterAfterClearGivesAnEmptyName) {
  StationDefinition def(ctx.store, false);
  def.SetName(0, kControl);
  StationDefinitionDialog dlg(ctx.textTable, port, def);
  OnModal<ModelCodeBuilderDialog>([&](ModelCodeBuilderDialog& b) {
    EXPECT_EQ(b.CodeLabel()->text(), kControl);
    Click(b.ClearButton());
    Click(b.RegisterButton());
  });
  Click(dlg.CreateButton(1));
  EXPECT_EQ(def.PilcName(0), "");
  EXPECT_EQ(dlg.NameLabel(1)->text(), "");
}

TEST_F(StationDialogs, EthComBuilderFixesPositionFive) {
  std::string buffer;
  // The builder writes the registered code into buffer.
  ModelCodeBuilderDialog b(ctx.textTable, port, Classification::EthCom, 0, buffer);
  EXPECT_EQ(b.List(4)->count(), 1);
  EXPECT_EQ(b.List(4)->itemText(0), Fixed(300));
  // Position 5 is fixed under EthCom, so its list is disabled with its preset entry selected.
  EXPECT_FALSE(b.List(5)->isEnabled());
  EXPECT_EQ(b.List(5)->currentText(), Fixed(303));
  for (int p = 6; p <= 13; ++p) EXPECT_TRUE(b.List(p)->isEnabled()) << p;
  Click(b.RegisterButton());  // nothing confirmed: an empty code
  EXPECT_EQ(buffer, "");
}

TEST_F(StationDialogs, AddStationsThroughTheDefinitionDialog) {
  Define(1, kControl);
  OnModal<StationDefinitionDialog>([&](StationDefinitionDialog& dlg) {
    // In add mode a defined station's Create is disabled, and its code is shown.
    EXPECT_FALSE(dlg.CreateButton(1)->isEnabled());
    EXPECT_EQ(dlg.NameLabel(1)->text(), kControl);
    OnModal<ModelCodeBuilderDialog>([&](ModelCodeBuilderDialog& b) {
      EXPECT_EQ(b.CodeLabel()->text(), kControl);  // from station 1's radio
      Click(b.RegisterButton());
    });
    Click(dlg.CreateButton(2));
    Click(dlg.OkButton());
  });
  // The log starts after Define, so only the command's notice is counted.
  test::StoreNoticeLog notices{ctx.store};
  // RunAddStations returns the stations it added, here only station 2.
  EXPECT_EQ(RunAddStations(nullptr, {ctx.store, ctx.catalogue, ctx.textTable, ctx.port}, port),
            std::vector<int>{2});
  EXPECT_EQ(ctx.store.Record(2).ModelCode(), kControl);
  EXPECT_EQ(notices.stationNotices, 1);
}

TEST_F(StationDialogs, PilcDisplays) {
  Define(1, kControl);
  Define(17, kEvent);
  ctx.store.Record(5).SetModelCode(kControl);  // not defined
  {
    ModelCodeListDialog dlg(ctx.textTable, port, ctx.store);
    EXPECT_EQ(dlg.windowTitle(), Text(61));
    for (const char* id : {"ctl1094", "ctl1096"})
      EXPECT_EQ(dlg.findChild<QLabel*>(id)->text(), Text(148));
    for (const char* id : {"ctl1095", "ctl1097"})
      EXPECT_EQ(dlg.findChild<QLabel*>(id)->text(), Text(149));
    int shown = 0;
    for (int s = 1; s <= 32; ++s) {
      // Code label ids run from 1250 for station 1 to 1281 for station 32.
      EXPECT_EQ(dlg.CodeLabel(s)->objectName(), QString("ctl%1").arg(1249 + s));
      if (!dlg.CodeLabel(s)->text().isEmpty()) ++shown;
    }
    // Station 5 holds a code but is undefined, so only stations 1 and 17 show one.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(dlg.CodeLabel(1)->text(), kControl);
    EXPECT_EQ(dlg.CodeLabel(17)->text(), kEvent);
  }
  // Under ProfCom, RunPilcDisp opens the single-station display dialog, which OnModal expects
  // below.
  ctx.catalogue.classification = Classification::ProfCom;
  Define(1, "VRXCWKD37G   ");
  bool seen = false;
  OnModal<ModelCodeDisplayDialog>([&](ModelCodeDisplayDialog& dlg) {
    seen = true;
    EXPECT_EQ(dlg.windowTitle(), Text(61));
    EXPECT_EQ(dlg.findChild<QLabel*>("ctl1249")->text(), Text(148));
    EXPECT_EQ(dlg.findChild<QLabel*>("ctl1251")->text(), Text(149));
    EXPECT_EQ(dlg.NumberLabel()->text(), "-");
    EXPECT_EQ(dlg.CodeLabel()->text(), "VRXCWKD37G   ");
    EXPECT_EQ(dlg.OkButton()->text(), Text(97));
    Click(dlg.CancelButton());
  });
  RunPilcDisp(ctx.textTable, port, ctx.store);
  EXPECT_TRUE(seen);
  // Once station 1 is undefined, a new display dialog shows no code.
  ctx.store.stationExists[1] = 0;
  ModelCodeDisplayDialog empty(ctx.textTable, port, ctx.store);
  EXPECT_EQ(empty.CodeLabel()->text(), "");
}

}  // namespace
}  // namespace vrx::setup::ui
