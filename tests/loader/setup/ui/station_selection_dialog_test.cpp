/*
 * Tests the station selection dialog built from a loaded text table: its captions, the object
 * names and group boxes of its 32 check boxes, how a flag array presets them, and what
 * RunStationSelection writes back after clicks on OK or Cancel. Before each test the fixture
 * prepares a working folder and loads the text table, and each dialog is built from that table and
 * the fixture's port.
 */
#include "loader/setup/ui/station_selection_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "loader/app/loader_context.h"
#include "loader/app/working_folder.h"
#include "loader/ui/qt_user_port.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_env.h"

namespace vrx::setup::ui {
namespace {

class StationSelection : public ::testing::Test {
 protected:
  // Each step asserts, so a test stops here if the working folder cannot be prepared or the table
  // does not load; every text checked later comes from that table.
  void SetUp() override {
    test::TestApp();
    ctx.paths.workDir = dir / "work";
    ASSERT_EQ(core::PrepareWorkingFolder(ctx.paths.workDir, test::ShareDir()).error, 0);
    core::LoadTextTable(ctx);
    ASSERT_TRUE(ctx.textTable.Loaded());
  }
  // Looks up entry n of the loaded table and turns it into a QString with the port's Decode,
  // giving the string the dialog's widgets are compared with.
  QString Text(int n) const { return port.Decode(ctx.GetText(n)); }

  test::TempDir dir;
  core::LoaderContext ctx;
  shell::ui::QtUserPort port{nullptr};
};

// Puts 1 at index s - 1 for each listed station and leaves 0 elsewhere; for example Flags({1, 17})
// sets indices 0 and 16.
StationSelectionDialog::Flags Flags(std::initializer_list<int> stations) {
  StationSelectionDialog::Flags f{};
  for (int s : stations) f[s - 1] = 1;
  return f;
}

TEST_F(StationSelection, TextsFromTheTable) {
  auto flags = Flags({});
  StationSelectionDialog dlg(ctx.textTable, port, flags);
  // Guards against a vacuous pass: with empty texts the equalities below would also hold for a
  // dialog without captions.
  ASSERT_FALSE(Text(145).isEmpty());
  EXPECT_EQ(dlg.windowTitle(), Text(145));
  EXPECT_EQ(dlg.Group(0)->title(), Text(146));
  EXPECT_EQ(dlg.Group(1)->title(), Text(147));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(dlg.NumberHeading(i)->text(), Text(148));
    EXPECT_EQ(dlg.ExistHeading(i)->text(), Text(150));
  }
  EXPECT_EQ(dlg.OkButton()->text(), Text(97));
  EXPECT_EQ(dlg.CancelButton()->text(), Text(98));
  // Control ids of the check boxes.
  const std::pair<int, int> ids[] = {{1, 1061}, {15, 1075}, {16, 1080}, {17, 1081}, {32, 1096}};
  // The listed pairs fit station + 1060 for stations 1 and 15 and station + 1064 for 16, 17 and
  // 32; boxes 1 to 16 sit in the first group box and 17 to 32 in the second.
  for (auto [station, id] : ids) {
    EXPECT_EQ(StationSelectionDialog::ControlId(station), id);
    EXPECT_EQ(dlg.CheckBox(station)->objectName(), QString("ctl%1").arg(id));
    EXPECT_EQ(dlg.CheckBox(station)->parentWidget(), dlg.Group(station <= 16 ? 0 : 1));
  }
}

TEST_F(StationSelection, PresetChecksExactlyTheGivenStations) {
  auto flags = Flags({1, 2, 17});
  StationSelectionDialog dlg(ctx.textTable, port, flags);
  // Only stations 1, 2 and 17 may be checked; streaming s names the station that fails.
  for (int s = 1; s <= 32; ++s)
    EXPECT_EQ(dlg.CheckBox(s)->isChecked(), s == 1 || s == 2 || s == 17) << s;
}

// Clicks boxes, then a button; checks the flags the caller gets back.
TEST_F(StationSelection, OkAndCancel) {
  struct Case {
    const char* name;
    std::initializer_list<int> preset;
    std::initializer_list<int> clicks;
    bool ok;
    StationSelectionDialog::Flags expected;
    bool accepted;
  };
  // Clicks toggle: in "ok after clicks" the preset {1, 2, 17} with clicks on 2, 16 and 32 turns 2
  // off and 16 and 32 on, giving {1, 16, 17, 32}.
  const Case cases[] = {
      {"ok unchanged", {1, 2, 17}, {}, true, Flags({1, 2, 17}), true},
      {"ok after clicks", {1, 2, 17}, {2, 16, 32}, true, Flags({1, 16, 17, 32}), true},
      {"ok with nothing checked", {5}, {5}, true, Flags({}), true},
      {"cancel after clicks", {1, 2, 17}, {1, 3, 20}, false, Flags({1, 2, 17}), false},
  };
  for (const Case& c : cases) {
    StationSelectionDialog::Flags flags = Flags(c.preset);
    // Values other than 1 count as checked on the way in.
    for (int& f : flags) f *= 7;
    // before keeps the scaled values, so a cancelled run must leave flags exactly as passed in, 7s
    // included, while an accepted run writes back plain 1s as in expected.
    const StationSelectionDialog::Flags before = flags;
    bool accepted = false;
    // RunStationSelection blocks in the dialog's modal loop, so the clicks are queued on a zero
    // timer that fires inside that loop and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<StationSelectionDialog*>(QApplication::activeModalWidget());
      if (!dlg) {
        ADD_FAILURE() << "no modal dialog";
        return;
      }
      // The space bar toggles a check box as a click on it does.
      for (int s : c.clicks) QTest::keyClick(dlg->CheckBox(s), Qt::Key_Space);
      QTest::mouseClick(c.ok ? dlg->OkButton() : dlg->CancelButton(), Qt::LeftButton);
    });
    accepted = RunStationSelection(ctx.textTable, port, flags);
    EXPECT_EQ(accepted, c.accepted) << c.name;
    EXPECT_EQ(flags, c.ok ? c.expected : before) << c.name;
  }
}

}  // namespace
}  // namespace vrx::setup::ui
