// The utility dialog and the station move's picks on the offscreen
// platform, against the delivered tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_ids.h"
#include "loader/editing/command_poll.h"
#include "loader/editing/editing_session.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/ui/option_input_dialog.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"
#include "loader/utility/ui/utility_dialog.h"
#include "tests/loader/delivered_tables.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/loader/sample_stations.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/store_notice_log.h"

namespace vrx::utility::ui {
namespace {

using platform::Answer;

// Returns a combo box's entries in list order, so a test can compare what a list offers with an
// expected QStringList in one check.
QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Base classes are built before members, so ctx and user already exist. Members are then built in
// declaration order, so engine and sheet exist before session, which takes both of them.
struct Dialogs : link::test::ContextFixture, ::testing::Test {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  editing::ParameterSheet sheet{ctx.store, ctx.catalogue};
  // Records the notices the store sends. Tests read the station of the last notice and the count
  // of station notices.
  test::StoreNoticeLog notices{ctx.store};
  editing::EditingSession session{editing::SessionSurroundings{
      ctx.store, ctx.catalogue, ctx.textTable, ctx.link, sheet, engine, ctx.port}};
  shell::ui::QtUserPort qtPort{nullptr};

  // Runs before each test. The test application comes first, then the delivered tables; if those
  // fail to load, the test stops. Only after that are the sample stations defined in the store.
  void SetUp() override {
    test::TestApp();
    ASSERT_TRUE(vrx::test::LoadDeliveredTables(ctx.textTable, ctx.catalogue));
    qtPort.SetCodePage("CP1252");
    user.SetCodePage("CP1252");
    vrx::test::DefineSampleStations(ctx.store);
  }
  // Register numbers start at 30000 in the image. For example, Value(3, 41001) reads
  // registerImage[11001] of station 3.
  std::uint16_t Value(int s, int reg) { return ctx.store.Record(s).registerImage[reg - 30000]; }
};

TEST_F(Dialogs, UtilityTabsFillTheListsAndOkCopiesWithTheDialogOpen) {
  UtilityDialog dlg({ctx.store, ctx.textTable, &user}, qtPort);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Utility");
  ASSERT_EQ(dlg.Tabs()->count(), 3);
  EXPECT_EQ(dlg.Tabs()->tabText(0), "Channel Copy");
  EXPECT_EQ(Items(dlg.FromStation()), (QStringList{"1", "3"}));
  EXPECT_EQ(Items(dlg.FromChannel()), (QStringList{"1", "2", "3", "4"}));
  EXPECT_TRUE(dlg.FromChannel()->isVisible());
  EXPECT_EQ(dlg.FromGroup()->title(), "Copy from (station - channel)");

  // Channel 2 of station 3 to its channels 1..4.
  dlg.FromStation()->setCurrentIndex(1);
  dlg.FromChannel()->setCurrentIndex(1);
  dlg.LastTarget()->setCurrentIndex(3);
  // Queues the answer for a message the dialog may show through user during the click.
  user.QueueAnswer(Answer::Ok);
  QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.LastOutcome(), UtilityOutcome::Copied);
  // With ch = 1 to 4, the registers are 41001, 42001, 43001 and 44001; each of them now reads 32.
  // Station 1 keeps 11, which shows the copy stayed inside station 3.
  for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(Value(3, 40001 + 1000 * ch), 32) << ch;
  EXPECT_EQ(Value(1, 41001), 11);
  EXPECT_TRUE(dlg.isVisible()) << "OK leaves the dialog open";
  ASSERT_FALSE(notices.values.empty());
  EXPECT_EQ(notices.values.back().station, 3) << "the sheet is told what the copy changed";

  // Tab 2: the event stations, no channel list; a reversed range refused.
  dlg.Tabs()->setCurrentIndex(2);
  EXPECT_EQ(Items(dlg.FromStation()), (QStringList{"17"}));
  EXPECT_EQ(Items(dlg.LastTarget()), (QStringList{"17"}));
  EXPECT_FALSE(dlg.FromChannel()->isVisible());
  EXPECT_FALSE(dlg.ChannelJoin()->isVisible());
  dlg.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(Items(dlg.FirstTarget()), (QStringList{"1", "3"}));
  // Index 1 is station 3 as the first target and index 0 is station 1 as the last, so the range is
  // reversed.
  dlg.FirstTarget()->setCurrentIndex(1);
  dlg.LastTarget()->setCurrentIndex(0);
  user.QueueAnswer(Answer::Ok);
  QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.LastOutcome(), UtilityOutcome::Refused);
  EXPECT_EQ(user.Messages().back().text, ctx.textTable.GetText(text_id::kInvalidSetting));
  QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
}

// Answers the next station pick with the entry that names the station (0:
// Cancel), once it is up.
void PickLater(int station, QStringList* offered = nullptr) {
  // A zero-delay timer fires once an event loop runs. Here that is the loop of the modal pick the
  // code under test opens.
  QTimer::singleShot(0, [station, offered] {
    // If no modal widget is active, any visible OptionInputDialog among the top-level widgets is
    // used instead.
    auto* dlg = dynamic_cast<editing::ui::OptionInputDialog*>(QApplication::activeModalWidget());
    if (!dlg) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<editing::ui::OptionInputDialog*>(w); d && d->isVisible())
          dlg = d;
    }
    // A failed assertion returns only from this lambda, not from the test.
    ASSERT_NE(dlg, nullptr);
    if (offered) *offered = Items(dlg->List());
    if (station == 0) {
      dlg->CancelButton()->click();
      return;
    }
    // The station is padded to width 2, so station 3 matches "St. 3". If several entries match,
    // the last one wins. If none match, the current entry stays and OK accepts it.
    for (int i = 0; i < dlg->List()->count(); ++i)
      if (dlg->List()->itemText(i).endsWith(QString("St.%1").arg(station, 2)))
        dlg->List()->setCurrentIndex(i);
    dlg->OkButton()->click();
  });
}

TEST_F(Dialogs, StationNoChangeThroughThePicks) {
  QStringList sources, destinations;
  PickLater(17, &sources);
  // The destination pick is armed 50 ms later, so its zero timer fires inside the second dialog's
  // loop.
  QTimer::singleShot(50, [&] { PickLater(20, &destinations); });
  // Answers the confirmation of the move with Yes.
  user.QueueAnswer(Answer::Yes);
  // This copy is taken before the move so it can be compared byte for byte with station 20
  // afterwards.
  const auto event = ctx.store.Record(17);
  EXPECT_EQ(RunStationNoChange(session, qtPort), 20);
  EXPECT_EQ(sources, (QStringList{" 0:St. 1", " 1:St. 3", " 2:St.17"}));
  // Only the event half is offered for an event station.
  ASSERT_EQ(destinations.size(), 16);
  EXPECT_EQ(destinations.front(), " 0:St.17");
  EXPECT_EQ(destinations.back(), "15:St.32");
  EXPECT_EQ(std::memcmp(&event, &ctx.store.Record(20), sizeof event), 0);
  EXPECT_FALSE(ctx.store.stationExists[17]);
  EXPECT_GE(notices.stationNotices, 1);
  // Cancel at the destination: nothing moves, nothing is asked.
  const std::size_t asked = user.Messages().size();
  PickLater(1);
  QTimer::singleShot(50, [&] { PickLater(0); });
  EXPECT_EQ(RunStationNoChange(session, qtPort), 0);
  EXPECT_TRUE(ctx.store.stationExists[1]);
  EXPECT_EQ(user.Messages().size(), asked);
}

}  // namespace
}  // namespace vrx::utility::ui
