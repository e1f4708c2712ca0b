// The trend definition dialog in the main window, on the offscreen
// platform: the menu item, the buttons, the viewer and the log, Esc.
#include "loader/trend/ui/trend_definition_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "loader/app/menu_model.h"
#include "loader/editing/ui/station_tree_view.h"
#include "loader/trend/trend_feature.h"
#include "tests/loader/app/frame_fixture.h"
#include "tests/loader/link/pty_slave.h"
#include "tests/loader/trend/other_program_sampling.h"
#include "tests/support/qt_test_app.h"

namespace vrx::trend::ui {
namespace {

using shell::ui::FrameFixture;
namespace cmd = shell::cmd;

using vrx::test::WaitFor;

// Builds the main window for each test and marks stations 1 and 2 as existing. The link's port is
// pointed at a path that does not exist, so Start fails with a port error unless a test supplies
// another port.
class TrendDefDlgTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    frame = CreateFrame();
    // The dialog's station lists offer only existing stations, which is why the first test expects
    // exactly two entries.
    ctx.store.stationExists[1] = ctx.store.stationExists[2] = 1;
    ctx.link.portOverride = dir / "no-such-port";
  }
  void TearDown() override { frame.reset(); }
  // Sends the menu command to the frame, then returns the dialog the frame holds for that trend
  // number, or nullptr if none is open.
  TrendDefinitionDialog* Open(int trend, int command) {
    frame->OnCommand(command);
    return frame->TrendDialog(trend);
  }
  std::unique_ptr<shell::ui::MainWindow> frame;
};

TEST_F(TrendDefDlgTest, ItsMenuItemIsGreyWhileItIsOpenAndCancelSaves) {
  TrendDefinitionDialog* dlg = Open(2, cmd::Trend2);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->windowTitle().endsWith(" 2"));
  // Only the open trend's own item greys. TrendDef opens trend 1, as the later tests show, so it
  // stays enabled while trend 2 is open.
  EXPECT_FALSE(frame->Action(cmd::Trend2)->isEnabled());
  EXPECT_TRUE(frame->Action(cmd::TrendDef)->isEnabled());
  frame->OnCommand(cmd::Trend2);  // the same trend again: the same dialog
  EXPECT_EQ(frame->TrendDialog(2), dlg);
  // The delivered first group shows; the cycle list holds 1..60.
  EXPECT_EQ(dlg->CycleList()->count(), 60);
  EXPECT_EQ(dlg->GroupList()->count(), 10);
  EXPECT_EQ(dlg->ItemList(0)->count(), 5);
  EXPECT_EQ(dlg->StationList(0)->count(), 2) << "existing stations 1..16";
  // Index 59 is the last entry of the 1..60 list, so the cycle saved is 60, which the check on
  // "Group1,60," reads back.
  dlg->CycleList()->setCurrentIndex(59);
  // The first pen's minimum. The saved line ends ",-7,400", so -7.5 is written as -7 and the
  // maximum stays 400.
  dlg->MinEdit(0)->setText("-7.5");
  // Cancel both closes the dialog and writes DataTrendDefine.csv, as the reads after it show.
  QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
  // The dialog is removed after the click returns, so the check polls rather than testing at once.
  ASSERT_TRUE(WaitFor([&] { return frame->TrendDialog(2) == nullptr; }));
  EXPECT_TRUE(frame->Action(cmd::Trend2)->isEnabled());
  const std::string file = vrx::test::ReadFileBytes(ctx.LanguageDir() + "/DataTrendDefine.csv");
  // rfind with position 0 only matches at the start, so this asserts that the file begins with the
  // group header.
  EXPECT_EQ(file.rfind("Group1,60,", 0), 0u) << file.substr(0, 80);
  EXPECT_NE(file.find("\r\n1,1,1,"), std::string::npos);
  // PV follows the channel's decimal point, 0 in this empty store.
  EXPECT_NE(file.find("\r\n1,1,1,"), std::string::npos);
  EXPECT_NE(file.find(",-7,400\r\n"), std::string::npos) << file.substr(0, 120);
}

TEST_F(TrendDefDlgTest, StartGreysUntilStopAndAPortFailureIsSaid) {
  TrendDefinitionDialog* dlg = Open(1, cmd::TrendDef);
  ASSERT_NE(dlg, nullptr);
  // Pressing Start locks the dialog: Start, the group list, CSV Disp and Cancel grey, and only
  // Stop stays enabled.
  QTest::mouseClick(dlg->StartButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg->StartButton()->isEnabled());
  EXPECT_FALSE(dlg->GroupList()->isEnabled());
  EXPECT_FALSE(dlg->CsvDispButton()->isEnabled());
  EXPECT_FALSE(dlg->CancelButton()->isEnabled());
  EXPECT_TRUE(dlg->StopButton()->isEnabled());
  // With the missing port, the sampler of trend 1 stops by itself, and the failure is reported as
  // a message.
  ASSERT_TRUE(WaitFor([&] { return !frame->Trends().Sampler().Running(1); }));
  ASSERT_FALSE(scripted.Messages().empty());
  // A prefix match, so extra detail may follow text 100.
  EXPECT_EQ(scripted.Messages()[0].text.rfind(ctx.GetText(100), 0), 0u);
  // Lets queued events reach the dialog, so the greyed Start is checked after the failure has been
  // handled.
  QCoreApplication::processEvents();
  EXPECT_FALSE(dlg->StartButton()->isEnabled()) << "greyed until Stop after a port failure";
  QTest::mouseClick(dlg->StopButton(), Qt::LeftButton);
  EXPECT_TRUE(dlg->StartButton()->isEnabled());
  EXPECT_TRUE(dlg->CancelButton()->isEnabled());
  // Even though sampling failed, trend 1's buffer has its header marked ready, and its first pen
  // is named by fixed text 231.
  EXPECT_EQ(frame->Trends().Blocks().TrendBufferOf(1)->headerReady, 1);
  EXPECT_STREQ(frame->Trends().Blocks().TrendBufferOf(1)->pens[0].itemName,
               ctx.textTable.GetFixedText(231).c_str());
}

// While its trend samples the dialog's Cancel button is greyed; the title
// bar's close and Esc close it all the same, and its sampling ends.
TEST_F(TrendDefDlgTest, ClosingTheDialogWhileItSamplesStopsTheSampling) {
  // A scripted slave with station 1 behind a pseudo-terminal, so sampling really runs and produces
  // ticks.
  link::test::TestSlave slave;
  slave.AddStation(1);
  link::test::PtySlave line(slave);
  ctx.link.portOverride = line.Path();
  enum class Close { TitleBar, Escape };
  // Both passes use the same window: the second opens trend 1 again after the first pass closed
  // it.
  for (Close how : {Close::TitleBar, Close::Escape}) {
    const char* what = how == Close::TitleBar ? "title bar" : "Esc";
    TrendDefinitionDialog* dlg = Open(1, cmd::TrendDef);
    ASSERT_NE(dlg, nullptr);
    QTest::mouseClick(dlg->StartButton(), Qt::LeftButton);
    // Waits for at least one tick, so the dialog is closed while sampling is under way and Cancel
    // is greyed.
    ASSERT_TRUE(WaitFor([&] { return frame->Trends().Sampler().Ticks(1) >= 1; })) << what;
    ASSERT_FALSE(dlg->CancelButton()->isEnabled()) << what;
    if (how == Close::TitleBar)
      dlg->close();
    else
      QTest::keyClick(dlg, Qt::Key_Escape);
    // This wait uses a 5000 timeout instead of the default used elsewhere.
    ASSERT_TRUE(WaitFor([&] { return frame->TrendDialog(1) == nullptr; }, 5000))
        << what << ": the dialog stays open";
    EXPECT_TRUE(frame->Action(cmd::TrendDef)->isEnabled()) << what;
    EXPECT_TRUE(WaitFor([&] { return !frame->Trends().Sampler().Running(1); })) << what;
    // Closing while sampling is not an error, so no message may appear.
    EXPECT_TRUE(scripted.Messages().empty()) << what << ": " << scripted.Messages()[0].text;
  }
}

TEST_F(TrendDefDlgTest, ATrendAnotherProgramSamplesIsRefusedWithText106) {
  TrendDefinitionDialog* dlg = Open(2, cmd::Trend2);
  ASSERT_NE(dlg, nullptr);
  // Marks trend 2 as sampled by another program, using the runtime directory, for as long as this
  // object lives.
  test::OtherProgramSampling other(ctx.paths.runtimeDir, "", 2);
  QTest::mouseClick(dlg->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !scripted.Messages().empty(); }));
  EXPECT_EQ(scripted.Messages()[0].text, ctx.GetText(106));
  // After the refusal, nothing samples, so the controls Start locked become enabled again.
  ASSERT_TRUE(WaitFor([&] { return dlg->StartButton()->isEnabled(); }))
      << "nothing samples: the dialog is idle again";
  EXPECT_TRUE(dlg->CancelButton()->isEnabled());
  EXPECT_TRUE(dlg->GroupList()->isEnabled());
}

// A pen on a station or channel no module can have is shown and saved as
// the file has it, not moved to the nearest one that exists.
TEST_F(TrendDefDlgTest, APenOnAStationThatCannotExistIsShownAndSavedAsRead) {
  const std::string item = ctx.textTable.GetFixedText(231);
  // Pen 3 is on station 17, channel 5, while only stations 1 and 2 exist in this fixture.
  const std::string kept = "3,17,5," + item + ",0,100";
  // Group header with cycle 1, followed by eight pen lines. Pen 3 gets the kept line, and the
  // others use station 1, channel 1, range 0.0 to 400.0.
  std::string file = "Group1,1,G,,,\r\n";
  for (int pen = 1; pen <= 8; ++pen)
    file += pen == 3 ? kept + "\r\n" : std::to_string(pen) + ",1,1," + item + ",0.0,400.0\r\n";
  vrx::test::WriteFileBytes(ctx.LanguageDir() + "/DataTrendDefine.csv", file);
  TrendDefinitionDialog* dlg = Open(1, cmd::TrendDef);
  ASSERT_NE(dlg, nullptr);
  // List indices are zero-based, so index 2 is pen 3 and index 1 is pen 2.
  EXPECT_EQ(dlg->StationList(2)->currentText(), "17");
  EXPECT_EQ(dlg->ChannelList(2)->currentText(), "5");
  EXPECT_EQ(dlg->StationList(1)->currentText(), "1");
  QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return frame->TrendDialog(1) == nullptr; }));
  const std::string text = vrx::test::ReadFileBytes(ctx.LanguageDir() + "/DataTrendDefine.csv");
  // After Cancel saves, pen 3's line is written back exactly as it was read.
  EXPECT_NE(text.find("\r\n" + kept + "\r\n"), std::string::npos) << text.substr(0, 200);
}

TEST_F(TrendDefDlgTest, TrendDispStartsTheViewerBesideTheLoader) {
  TrendDefinitionDialog* dlg = Open(3, cmd::Trend3);
  ASSERT_NE(dlg, nullptr);
  std::vector<ViewerLaunch> launched;
  // Replaces the launcher with one that records the request and reports success, so no process
  // starts.
  dlg->launchViewer = [&](const ViewerLaunch& l) {
    launched.push_back(l);
    return true;
  };
  QTest::mouseClick(dlg->TrendDispButton(), Qt::LeftButton);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].program, ctx.paths.binDir + "/vrx-trend");
  // "/3" carries the trend number of this dialog.
  EXPECT_EQ(launched[0].args, (std::vector<std::string>{"/0", "/3"}));
  // TrendDisp stays greyed while the buffer's viewerOpen flag is set.
  EXPECT_FALSE(dlg->TrendDispButton()->isEnabled());
  TrendBuffer* b = frame->Trends().Blocks().TrendBufferOf(3);
  EXPECT_EQ(b->viewerOpen, 1);
  b->viewerOpen = 0;  // the viewer's window closed
  // The dialog polls viewerOpen and enables the button again once it reads 0.
  EXPECT_TRUE(WaitFor([&] { return dlg->TrendDispButton()->isEnabled(); }))
      << "the one-second check enables TrendDisp again";

  // A launcher that fails gives text 102 and leaves TrendDisp enabled.
  dlg->launchViewer = [](const ViewerLaunch&) { return false; };
  QTest::mouseClick(dlg->TrendDispButton(), Qt::LeftButton);
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].text, ctx.GetText(102));
  EXPECT_TRUE(dlg->TrendDispButton()->isEnabled());

  // No log yet: CSV Disp says so too.
  QTest::mouseClick(dlg->CsvDispButton(), Qt::LeftButton);
  // A second message, since this trend has no log file.
  EXPECT_EQ(scripted.Messages().size(), 2u);
}

TEST_F(TrendDefDlgTest, AMissingViewerOrLogCannotBeOpened) {
  TrendDefinitionDialog* dlg = Open(1, cmd::TrendDef);
  // An empty bin directory holds no viewer, so the launch must fail.
  ctx.paths.binDir = dir / "empty-bin";
  EXPECT_FALSE(LaunchViewer(dlg->Session().Launch()));
  // A file that does not exist cannot be opened with the desktop.
  EXPECT_FALSE(OpenWithDesktop(dir / "missing.csv"));
}

TEST_F(TrendDefDlgTest, EscapeInTheTreeStopsEveryTrend) {
  ASSERT_NE(frame->Tree(), nullptr);
  EXPECT_EQ(frame->Trends().Sampler().StopAllFlag(), 0);
  // The key event is sent straight to the station tree; Esc there raises the sampler's stop-all
  // flag from 0 to 1.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(frame->Tree(), &esc);
  EXPECT_EQ(frame->Trends().Sampler().StopAllFlag(), 1);
}

}  // namespace
}  // namespace vrx::trend::ui
