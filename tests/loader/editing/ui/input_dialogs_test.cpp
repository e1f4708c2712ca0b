// The value dialogs and the command poll dialog, driven with key presses and
// clicks on the offscreen platform, against the delivered tables, a station
// store and the fake line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/editing/command_poll.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/ui/command_poll_dialog.h"
#include "loader/editing/ui/option_input_dialog.h"
#include "loader/editing/ui/value_input_dialog.h"
#include "loader/editing/value_editor.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"
#include "tests/loader/delivered_tables.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/support/qt_test_app.h"

namespace vrx::editing::ui {
namespace {

using catalogue::SpecialRegs;

constexpr int kStation = 1;
constexpr char kModel[] = "VRXASKK00GC";

// Waits (processing events) until cond holds; false when the bound passed.
// The bound only keeps a broken dialog from hanging the run.
using vrx::test::WaitFor;

// Lets the event loop run for a while (timer ticks happen meanwhile).
void RunEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

struct InputDialogs : link::test::ContextFixture, ::testing::Test {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  CommandPolls polls{ctx.link, engine, ctx.catalogue.specialRegs};
  ParameterSheet sheet{ctx.store, ctx.catalogue};
  ValueEditor editor{EditSurroundings{ctx.store, ctx.catalogue, ctx.textTable, ctx.link, polls,
                                      sheet.undo, ctx.port}};
  shell::ui::QtUserPort qtPort{nullptr};

  void SetUp() override {
    test::TestApp();
    ASSERT_TRUE(vrx::test::LoadDeliveredTables(ctx.textTable, ctx.catalogue));
    qtPort.SetCodePage("CP1252");
    user.SetCodePage("CP1252");
    ctx.store.stationExists[kStation] = 1;
    auto& record = ctx.store.Record(kStation);
    record.SetModelCode(kModel);
    const char version[] = "0200";
    for (int i = 0; i < 4; ++i) record.versionCode[i] = static_cast<std::uint16_t>(version[i]);
    record.versionValid = 1;
    catalogue::ApplyFactoryDefaults(ctx.store, ctx.catalogue, catalogue::sheet_kind::Control);
    ctx.store.RebuildLoopLists();
    sheet.sheetKind = catalogue::sheet_kind::Control;
  }
  void TearDown() override {
    // Poll dialogs left open close (and stop their polls) before the
    // fixture's core objects go.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CommandPollDialog*>(w)) d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QString Text(int n) const { return qtPort.Decode(ctx.GetText(n)); }
  int Reg(int role, int channel) const { return ctx.catalogue.specialRegs.Reg(role, channel); }
  std::uint16_t Stored(int reg) {
    std::uint16_t v = 0;
    ctx.store.ReadValue(kStation, reg, v);
    return v;
  }
  // The sheet row of a parameter at the station's channel, as the cell the
  // dialogs edit.
  EditTarget Cell(const char* id, int channel) {
    auto row = std::make_unique<catalogue::ParaDef>();
    EXPECT_EQ(ctx.catalogue.FindDefinition(catalogue::sheet_kind::Control, id, *row),
              catalogue::kTableOk)
        << id;
    sheet.sheetRows.assign(1, *row);
    sheet.RefreshSheetCache();
    const int loop = (kStation - 1) * 4 + channel;
    for (int column = 0; column < sheet.ColumnCount(sheet.sheetKind); ++column)
      if (sheet.LoopOfColumn(column) == loop) return SheetTarget(sheet, column, 0);
    ADD_FAILURE() << "no column for loop " << loop;
    return {};
  }
  std::vector<std::string> Said() const {
    std::vector<std::string> out;
    for (const auto& m : user.Messages()) out.push_back(m.text);
    return out;
  }
  static void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
};

// The value dialog on the SV of channel 1, offline: the range line shows the
// SV limits with the decimal point and the unit; a value above them is
// refused and kept for a correction; one inside them is stored with its
// write mark and undo entry. Enter is OK.
TEST_F(InputDialogs, ValueDialogRefusesOutOfRangeAndStoresInRange) {
  const int sv = 41001;
  ctx.store.StoreValue(kStation, Reg(SpecialRegs::ValueLimitLow, 0),
                       static_cast<std::uint16_t>(-150));
  ctx.store.StoreValue(kStation, Reg(SpecialRegs::ValueLimitHigh, 0), 500);
  ctx.store.StoreValue(kStation, Reg(SpecialRegs::DecimalPoint, 0), 1);
  ctx.store.StoreValue(kStation, Reg(SpecialRegs::Unit, 0), 0);
  ctx.store.StoreValue(kStation, sv, 123);
  const EditTarget cell = Cell("SV", 0);
  ASSERT_TRUE(cell.Valid());
  ASSERT_EQ(cell.Register(), sv);

  ValueInputDialog dlg(ctx.textTable, qtPort, editor, cell);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), Text(58));
  EXPECT_EQ(dlg.OkButton()->text(), Text(97));
  EXPECT_EQ(dlg.CancelButton()->text(), Text(98));
  // The limits of the SV are the SV limits, not the input range.
  EXPECT_EQ(dlg.RangeLine()->text(), QString::fromUtf8("-15.0 to 50.0 \u00b0C"));
  EXPECT_EQ(dlg.ValueEdit()->text(), "12.3");
  EXPECT_EQ(dlg.ValueEdit()->selectedText(), "12.3");

  Type(dlg.ValueEdit(), "50.1");
  QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.ValueEdit()->text(), "50.1");
  EXPECT_EQ(Said(), std::vector<std::string>{ctx.GetText(116)});
  EXPECT_EQ(dlg.Result().outcome, EditOutcome::Refused);
  EXPECT_EQ(Stored(sv), 123);

  Type(dlg.ValueEdit(), "-12.5");
  QTest::keyClick(dlg.ValueEdit(), Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Result().outcome, EditOutcome::Written);
  EXPECT_EQ(Said().size(), 1u) << "one refusal, nothing more";
  EXPECT_EQ(Stored(sv), static_cast<std::uint16_t>(-125));
  EXPECT_EQ(sheet.sheetValues[0][0], static_cast<std::uint16_t>(-125));
  EXPECT_NE(ctx.store.GetWriteMark(kStation, sv), 0);
  ASSERT_EQ(sheet.undo.entries.size(), 1u);
  EXPECT_EQ(sheet.undo.entries[0].value, 123);
  EXPECT_FALSE(dlg.ValueWritten()) << "only the related screen keeps that flag";
  EXPECT_TRUE(slave.Requests().empty()) << "offline: nothing on the line";
}

TEST_F(InputDialogs, EscapeCancelsWithoutAChange) {
  const EditTarget cell = Cell("SV", 0);
  const std::uint16_t before = Stored(41001);
  ValueInputDialog dlg(ctx.textTable, qtPort, editor, cell);
  dlg.show();
  Type(dlg.ValueEdit(), "1");
  QTest::keyClick(dlg.ValueEdit(), Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(Stored(41001), before);
  EXPECT_TRUE(sheet.undo.entries.empty());
}

// The selection dialog on the input type of channel 3, whose excluded values
// are the high-resolution RTD ranges: the list holds the options with the
// current value selected; a typed prefix of an excluded option is refused
// once and the dialog stays; text that names no option does nothing; an
// allowed option chosen from the list is stored.
TEST_F(InputDialogs, CodeDialogListsOptionsAndRefusesAnExcludedOne) {
  const int channel = 2;
  const int reg = Reg(SpecialRegs::InputType, channel);
  ctx.store.StoreValue(kStation, reg, 5);
  const EditTarget cell = Cell("INTYP", channel);
  ASSERT_TRUE(cell.Valid());
  ASSERT_EQ(cell.Register(), reg);

  OptionInputDialog dlg(ctx.textTable, qtPort, editor, cell);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), Text(58));
  QComboBox* list = dlg.List();
  ASSERT_EQ(list->count(), 26);
  EXPECT_EQ(list->itemText(0), QString::fromUtf8("PT1:Pt100 0.0 to 150.0 \u00b0C"));
  EXPECT_EQ(list->itemText(2), QString::fromUtf8("JPT1:JPt100 0.0 to 150.0 \u00b0C"));
  EXPECT_EQ(list->currentIndex(), 5);
  EXPECT_TRUE(list->isEditable());

  // Typed, in lower case: the prefix search finds JPT1, which channel 3 lacks.
  Type(list->lineEdit(), "jpt1");
  QTest::keyClick(list->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.Result().outcome, EditOutcome::Refused);
  EXPECT_EQ(dlg.Result().value, 2);
  EXPECT_EQ(Said(), std::vector<std::string>{ctx.GetText(116)});
  EXPECT_EQ(Stored(reg), 5);

  Type(list->lineEdit(), "no such input");
  QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.Result().outcome, EditOutcome::NoChoice);
  EXPECT_EQ(Said().size(), 1u) << "no match stays open silently";

  list->setCurrentIndex(1);
  QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(Stored(reg), 1);
  EXPECT_EQ(Said().size(), 1u);
}

// The destination pick of a move from station 20: the sixteen stations of
// the second group whether defined or not, numbered from 0, the first
// selected; OK gives the station of the chosen entry.
TEST_F(InputDialogs, PickListForAMoveFromStationTwenty) {
  editor.pickedStation = 20;
  OptionInputDialog dlg(ctx.textTable, qtPort, editor, InputContext::PickMoveTo);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), Text(63));
  QComboBox* list = dlg.List();
  ASSERT_EQ(list->count(), 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(list->itemText(i), QString::asprintf("%2d:St.%2d", i, 17 + i)) << i;
  EXPECT_EQ(list->currentIndex(), 0);
  list->setCurrentIndex(5);
  QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.PickedStation(), 22);
  EXPECT_EQ(editor.pickedDestination, 22);
  EXPECT_EQ(editor.pickedStation, 20);

  // The station to move: the defined stations only.
  OptionInputDialog from(ctx.textTable, qtPort, editor, InputContext::PickMoveFrom);
  EXPECT_EQ(from.windowTitle(), Text(62));
  ASSERT_EQ(from.List()->count(), 1);
  EXPECT_EQ(from.List()->itemText(0), " 0:St. 1");
}

// Online on the fake line: choosing ON for the autotuning of channel 3
// writes the trigger and opens the poll dialog, which polls while the module
// keeps the trigger set, then re-reads the station once it reads 0 and
// closes by itself.
struct PollDialogs : InputDialogs {
  int trigger = 0;
  QPointer<CommandPollDialog> dlg;
  int closedCalls = 0;

  void SetUp() override {
    InputDialogs::SetUp();
    if (HasFatalFailure()) return;
    ctx.link.onlineFlag = 1;
    slave.AddStation(kStation);
    trigger = ctx.catalogue.specialRegs.ActionTrigger(1, 2);
    ShowPollsInDialogs(polls, ctx.textTable, qtPort, nullptr, [this](CommandPollDialog& d) {
      ++closedCalls;
      EXPECT_EQ(&d, dlg.data());
    });
  }
  // The module keeps the trigger set (the slave stores what is written).
  void StartCommand() {
    const EditTarget cell = Cell("ATSTART", 2);
    ASSERT_EQ(cell.Register(), trigger);
    OptionInputDialog input(ctx.textTable, qtPort, editor, cell);
    input.show();
    input.List()->setCurrentIndex(1);
    QTest::mouseClick(input.OkButton(), Qt::LeftButton);
    ASSERT_EQ(input.result(), QDialog::Accepted);
    ASSERT_EQ(input.Result().triggerKind, 0);
    ASSERT_EQ(slave.Get(kStation, trigger), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CommandPollDialog*>(w)) dlg = d;
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), Text(123));
    EXPECT_EQ(dlg->MessageLine()->text(), Text(123) + "(1-ch3)");
    EXPECT_EQ(dlg->CancelButton()->text(), Text(98));
    // Polling for a while: the trigger is read again and again, the dialog
    // waits.
    auto triggerReads = [&] {
      int n = 0;
      for (const auto& r : slave.Requests()) n += r.function == 3 && r.reg == trigger;
      return n;
    };
    ASSERT_TRUE(WaitFor([&] { return triggerReads() >= 3; }));
    RunEvents(3 * kPollTimerMs);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->Poll().Phase(), PollPhase::Polling);
    EXPECT_TRUE(polls.PollRunning(2, 0));
  }
};

TEST_F(PollDialogs, ClosesByItselfOnceTheTriggerIsBackAndTheStationReread) {
  StartCommand();
  if (HasFatalFailure()) return;
  // What the command changed in the module shows after the re-read.
  slave.Set(kStation, 41001, 777);
  slave.Set(kStation, trigger, 0);
  ASSERT_TRUE(WaitFor([&] { return dlg.isNull(); }));
  EXPECT_EQ(closedCalls, 1);
  EXPECT_FALSE(polls.PollRunning(2, 0));
  EXPECT_FALSE(engine.StationRereadRunning(kStation));
  EXPECT_EQ(engine.RereadResult(kStation), 0);
  EXPECT_EQ(Stored(41001), 777);
  EXPECT_EQ(Stored(trigger), 0);
}

TEST_F(PollDialogs, CancelStopsAPollTheModuleNeverEnds) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "Cancel button");
    closedCalls = 0;
    StartCommand();
    if (HasFatalFailure()) return;
    slave.Set(kStation, 41001, 555);
    if (escape)
      QTest::keyClick(dlg.data(), Qt::Key_Escape);
    else
      QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(closedCalls, 1);
    EXPECT_EQ(ctx.link.words.cancelRequest.load(), 1);
    ASSERT_TRUE(WaitFor([&] { return !polls.PollRunning(2, 0); }));
    // No re-read followed.
    EXPECT_EQ(engine.RereadResult(kStation), -1);
    EXPECT_NE(Stored(41001), 555);
    EXPECT_EQ(slave.Get(kStation, trigger), 1);
    slave.Set(kStation, trigger, 0);
    ctx.store.StoreValue(kStation, trigger, 0);
  }
}

}  // namespace
}  // namespace vrx::editing::ui
