// The sheet window on the offscreen platform, against the delivered tables
// and a store of its own: what the model gives, keys and mouse reaching the
// sheet core, the value dialog from a double click, the context menu and the
// status line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/editing/ui/command_poll_dialog.h"
#include "loader/editing/ui/parameter_sheet_view.h"
#include "loader/editing/ui/sheet_model.h"
#include "loader/editing/ui/value_input_dialog.h"
#include "loader/setup/initial_values.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"
#include "tests/loader/delivered_tables.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/support/qt_test_app.h"
#include "tools/outline_groups.h"

namespace vrx::editing::ui {
namespace {

using catalogue::kMarkChanged;
using catalogue::kMarkDiffersDefault;
using catalogue::kMarkDiffersModule;

using vrx::test::WaitFor;

// The fixture builds a transfer engine, an editing session and a sheet window over the context
// fixture's link, store and catalogue, and shows the group holding SV before each test. Members
// start in declaration order, so the engine must stay above the session that is handed it.
struct SheetView : link::test::ContextFixture, ::testing::Test {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  // Notices go through the application's event loop, as in the program.
  shell::ui::QtUserPort qtPort{test::TestApp()};
  EditingSession session{SessionSurroundings{ctx.store, ctx.catalogue, ctx.textTable, ctx.link,
                                             ctx.sheet, engine, ctx.port}};
  std::unique_ptr<ParameterSheetView> view;
  // The sheet row of SV within the shown group; it stays -1 until ShowGroupWith finds the id.
  int svRow = -1;

  void SetUp() override {
    test::TestApp();
    ASSERT_TRUE(vrx::test::LoadDeliveredTables(ctx.textTable, ctx.catalogue));
    // Both ports get the same code page, so texts decoded by the window and by the test compare
    // equal.
    qtPort.SetCodePage("CP1252");
    user.SetCodePage("CP1252");
    // Stations 1 to 4 get model codes, giving the sheet 16 columns of four stations with four
    // channels each: column 5 is station 2, channel 2, as its caption "2 - ch2" shows.
    setup::StationCodes codes;
    codes[1] = "VRXASKK00GC";
    codes[2] = "VRXASKK00GC";
    codes[3] = "VRXAHKK00GC";
    codes[4] = "VRXAHKK00GC";
    ASSERT_TRUE(setup::FillInitialValues(ctx.store, ctx.catalogue, 1, &codes));
    // The window is built only after the tables and initial values are in the store, and TearDown
    // destroys it before any member or the base context goes.
    view = std::make_unique<ParameterSheetView>(nullptr, qtPort, session);
    view->resize(900, 400);
    view->show();
    ShowGroupWith("SV");
  }
  void TearDown() override { view.reset(); }

  // Shows the control group holding the parameter id, as the tree would.
  void ShowGroupWith(const std::string& id) {
    // The groups are searched in outline order and the first one holding the id wins; the id's
    // position in that group's list is taken as its sheet row.
    for (const auto& g : tools::OutlineGroups(ctx.catalogue, catalogue::sheet_kind::Control)) {
      for (std::size_t i = 0; i < g.ids.size(); ++i)
        if (g.ids[i] == id) {
          tools::ShowGroup(ctx.catalogue, ctx.sheet, catalogue::sheet_kind::Control, g);
          // The view takes up the sheet rows that ShowGroup has just filled.
          view->OnInitialUpdate();
          svRow = static_cast<int>(i);
          return;
        }
    }
    // FAIL only ends this helper, so SetUp goes on with svRow still -1.
    FAIL() << "no group holds " << id;
  }
  QModelIndex Index(int row, int column) const { return view->Model().index(row, column); }
  // loop % 4 picks one of the row's four per-channel registers, so columns 0 and 4 share a
  // register number and differ only in station.
  int Reg(int row, int column) const {
    const int loop = ctx.sheet.LoopOfColumn(column);
    return ctx.sheet.sheetRows[row].reg[loop % 4];
  }
  std::uint16_t Stored(int station, int reg) {
    std::uint16_t v = 0;
    // v starts at 0 in case the read leaves it untouched.
    ctx.store.ReadValue(station, reg, v);
    return v;
  }
  void Click(int row, int column, Qt::KeyboardModifiers m = {}) {
    // Mouse events of an item view go to its viewport, aimed at the centre of the cell's
    // rectangle.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, m,
                      view->visualRect(Index(row, column)).center());
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers m = {}) { QTest::keyClick(view.get(), key, m); }
};

TEST_F(SheetView, ModelGivesTextsColoursAndCaptions) {
  SheetModel& m = view->Model();
  ASSERT_EQ(m.columnCount(), 16);
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "1 - ch1");
  EXPECT_EQ(m.headerData(5, Qt::Horizontal).toString(), "2 - ch2");
  EXPECT_EQ(m.headerData(svRow, Qt::Vertical).toString(), "  Set value (SV)");
  EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
            QColor(0, 255, 255));
  EXPECT_EQ(m.headerData(0, Qt::Vertical, Qt::BackgroundRole).value<QColor>(),
            QColor(204, 255, 255));
  EXPECT_EQ(view->findChild<QLabel*>("groupCaption")->text(),
            "  " + QString::fromStdString(ctx.sheet.groupName));

  // A value goes into column 1 and three cells get different marks; Refresh makes the model see
  // them.
  ctx.store.StoreValue(1, Reg(svRow, 1), 345);
  ctx.store.SetWriteMark(1, Reg(svRow, 0), kMarkChanged);
  ctx.store.SetWriteMark(1, Reg(svRow, 1), kMarkDiffersModule);
  ctx.store.SetWriteMark(1, Reg(svRow, 2), kMarkDiffersDefault);
  view->Refresh();
  // The shown text is the core's CellText, and equals FormatValue of 345 for that loop and row.
  EXPECT_EQ(m.data(Index(svRow, 1)).toString(),
            qtPort.Decode(view->Operations().CellText({1, svRow})));
  EXPECT_EQ(
      m.data(Index(svRow, 1)).toString(),
      qtPort.Decode(catalogue::FormatValue(view->Operations().Values(), ctx.sheet.LoopOfColumn(1),
                                           345, ctx.sheet.sheetRows[svRow])));
  // Changed is red, differs from the module is blue, differs from the default is green, and an
  // unmarked cell is black.
  EXPECT_EQ(m.data(Index(svRow, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(m.data(Index(svRow, 1), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
  EXPECT_EQ(m.data(Index(svRow, 2), Qt::ForegroundRole).value<QColor>(), QColor(0, 255, 0));
  EXPECT_EQ(m.data(Index(svRow, 3), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
  EXPECT_EQ(m.data(Index(svRow, 3), Qt::TextAlignmentRole).toInt(),
            static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_TRUE(m.flags(Index(svRow, 0)) & Qt::ItemIsEditable);

  // A few rows in a window with room for many: the vertical bar is greyed.
  ASSERT_LT(m.rowCount(), view->Layout().visibleRows);
  EXPECT_FALSE(view->verticalScrollBar()->isEnabled());
  EXPECT_TRUE(view->horizontalScrollBar()->isEnabled());  // 16 loop columns, room for 8

  // The names stay while the loops scroll.
  const int nameWidth = view->verticalHeader()->width();
  EXPECT_EQ(nameWidth, view->Layout().nameWidth);
  // processEvents lets the scroll and layout settle before the header is measured again.
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
  QCoreApplication::processEvents();
  EXPECT_EQ(view->verticalHeader()->width(), nameWidth);
  EXPECT_TRUE(view->verticalHeader()->isVisible());
}

TEST_F(SheetView, KeysAndMouseCopyPasteAndUndo) {
  view->setFocus();
  Click(svRow, 0);
  EXPECT_EQ(view->Operations().Current(), (SheetCell{0, svRow}));
  Key(Qt::Key_Right);
  EXPECT_EQ(view->Operations().Current(), (SheetCell{1, svRow}));
  // Shift+Right selects two cells; Ctrl+C copies them.
  QTest::keyPress(view.get(), Qt::Key_Shift);
  // Shift is pressed and released around the key so the view sees it as held, selecting columns 0
  // and 1 as a rectangle.
  Key(Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyRelease(view.get(), Qt::Key_Shift);
  EXPECT_EQ(view->Operations().Selection().mode, SelectionMode::Rectangle);
  // The values are stored after the selection and before the copy; Refresh makes the copy take
  // them.
  ctx.store.StoreValue(1, Reg(svRow, 0), 111);
  ctx.store.StoreValue(1, Reg(svRow, 1), 222);
  view->Refresh();
  Key(Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(view->Operations().Copied().cells.size(), 2u);

  // Onto station 2's first two channels.
  Click(svRow, 4);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Stored(2, Reg(svRow, 4)), 111);
  EXPECT_EQ(Stored(2, Reg(svRow, 5)), 222);
  EXPECT_EQ(ctx.store.GetWriteMark(2, Reg(svRow, 4)), kMarkChanged);
  EXPECT_EQ(view->Model().data(Index(svRow, 5), Qt::ForegroundRole).value<QColor>(),
            QColor(255, 0, 0));
  // Undo is checked only in that the pasted value is gone.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(Stored(2, Reg(svRow, 4)), 111);

  // Tab makes the selection the current cell; Esc asks a transfer to stop.
  Key(Qt::Key_Tab);
  EXPECT_EQ(view->Operations().Selection().mode, SelectionMode::Single);
  Key(Qt::Key_Escape);
  EXPECT_EQ(ctx.link.words.cancelRequest.load(), 1);
}

TEST_F(SheetView, DoubleClickEditsTheCellThroughTheValueDialog) {
  bool seen = false;
  // The double click does not return until the modal dialog closes, so the dialog is driven from a
  // zero-delay timer that runs inside its event loop; an ASSERT there ends only the lambda.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    auto* dlg = dynamic_cast<ValueInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    QLineEdit* edit = dlg->findChild<QLineEdit*>();
    // The whole existing text is selected, so typing replaces it.
    edit->selectAll();
    QTest::keyClicks(edit, "50");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                     view->visualRect(Index(svRow, 2)).center());
  // seen proves the timer found the dialog rather than the click returning without one.
  EXPECT_TRUE(seen);
  EXPECT_EQ(view->Operations().Current(), (SheetCell{2, svRow}));
  EXPECT_EQ(ctx.store.GetWriteMark(1, Reg(svRow, 2)), kMarkChanged);
  ASSERT_EQ(ctx.sheet.undo.entries.size(), 1u);
  EXPECT_EQ(ctx.sheet.undo.entries[0].column, 2);
  EXPECT_EQ(view->Model().data(Index(svRow, 2)).toString().toDouble(), 50.0);
}

TEST_F(SheetView, ContextMenuItems) {
  auto menu = view->BuildContextMenu({0, svRow});
  std::vector<int> enabled;
  int separators = 0;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      ++separators;
      continue;
    }
    // Each action carries its command number in data(); only enabled ones are collected.
    if (a->isEnabled()) enabled.push_back(a->data().toInt());
  }
  EXPECT_EQ(separators, 4);
  EXPECT_EQ(enabled, (std::vector<int>{300, 301, 305, 306, 308, 309}));
  // The first item's text comes from text id 185 of the table.
  EXPECT_EQ(menu->actions()[0]->text(), qtPort.Decode(ctx.GetText(185)));
  // The related screen and the station move switch on when they exist.
  view->relatedScreen = true;
  view->moveStation = true;
  menu = view->BuildContextMenu({0, svRow});
  EXPECT_TRUE(menu->actions().back()->isEnabled());
}

TEST_F(SheetView, StatusLineEverySecond) {
  QStringList lines;
  // The status callback collects every line; the wait gives it up to 5000 ms.
  qtPort.onStatusText = [&](const QString& text) { lines << text; };
  ASSERT_TRUE(WaitFor([&] { return !lines.isEmpty(); }, 5000));
  EXPECT_EQ(lines.front(), "Offline:");
  ctx.link.onlineFlag = 1;
  ctx.link.words.transferState = link::TransferState::Uploading;
  // Clearing makes the next wait catch a line sent after the link state changed.
  lines.clear();
  ASSERT_TRUE(WaitFor([&] { return !lines.isEmpty(); }, 5000));
  EXPECT_EQ(lines.front(), "Online: UpLoad ");
  ctx.link.words.transferState = link::TransferState::Idle;
  // The callback holds the local list by reference, so it is removed before the list goes away.
  qtPort.onStatusText = nullptr;
}

// A command started from the sheet opens its communication dialog over the
// sheet; the sheet may go (the program ends) while it is still open.
TEST_F(SheetView, GoesWithAnOpenCommunicationDialog) {
  ctx.link.onlineFlag = 1;
  slave.AddStation(1);
  // The test needs a real trigger register; zero would stop it here.
  const int trigger = ctx.catalogue.specialRegs.ActionTrigger(1, 2);
  ASSERT_NE(trigger, 0);
  // A trigger left at 1 keeps the poll, and so its dialog, open.
  slave.Set(1, trigger, 1);  // the module keeps the command running
  ASSERT_EQ(view->Polls().CheckActionTrigger(1, 2, trigger, 1), 0);
  QPointer<CommandPollDialog> dlg;
  // The dialog appears through the event loop, so it is polled for; QPointer turns null once the
  // object is deleted.
  ASSERT_TRUE(WaitFor([&] {
    dlg = view->findChild<CommandPollDialog*>();
    return !dlg.isNull();
  }));
  // Destroying the sheet also deletes its child dialog.
  view.reset();
  EXPECT_TRUE(dlg.isNull());
}

}  // namespace
}  // namespace vrx::editing::ui
