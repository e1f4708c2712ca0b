// The sheet's cells, selection and commands on a store of its own: what the
// cells show, paste with its checks, insert on a communication sheet, undo,
// and the context menu's states.
#include "loader/editing/sheet_editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/editing/command_poll.h"
#include "loader/editing/value_editor.h"
#include "loader/setup/initial_values.h"
#include "loader/transfer/transfer_engine.h"
#include "tests/loader/delivered_tables.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::editing {
namespace {

using catalogue::ParaDef;
using catalogue::SpecialRegs;
namespace kind = catalogue::sheet_kind;
namespace para_type = catalogue::para_type;

// Channel c of a row at offset o: register 41000 + 1000 c + o.
int Reg(int channel, int offset) {
  return 41000 + 1000 * channel + offset;
}

struct RowSpec {
  const char* id;
  int type;
  int offset;
  const char* unit;
  double min, max;
  int decimals;
};

ParaDef MakeRow(const RowSpec& spec) {
  ParaDef r;
  r.Clear();
  std::snprintf(r.id, sizeof r.id, "%s", spec.id);
  std::snprintf(r.name, sizeof r.name, "Name %s", spec.id);
  r.dataType = spec.type;
  r.min = spec.min;
  r.max = spec.max;
  r.decimals = spec.decimals;
  r.groupNo = 7;
  std::snprintf(r.texts[0], sizeof r.texts[0], "%s", spec.unit);
  for (int ch = 0; ch < 4; ++ch) r.reg[ch] = static_cast<std::uint16_t>(Reg(ch, spec.offset));
  return r;
}

struct SheetBase : link::test::ContextFixture {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  CommandPolls polls{ctx.link, engine, ctx.catalogue.specialRegs};
  ParameterSheet sheet{ctx.store, ctx.catalogue};
  platform::UserPort* port = &user;
  ValueEditor editor{
      EditSurroundings{ctx.store, ctx.catalogue, ctx.textTable, ctx.link, polls, sheet.undo, port}};
  SheetEditor grid{
      SheetSurroundings{sheet, editor, ctx.store, ctx.catalogue, ctx.textTable, ctx.link, port}};

  SheetBase() {
    std::string table;
    for (int n = 1; n <= 250; ++n) table += std::to_string(n) + ",T" + std::to_string(n) + "\r\n";
    ctx.textTable.Parse(table, {});
  }
  void Define(int station, const char* code) {
    ctx.store.stationExists[station] = 1;
    auto& record = ctx.store.Record(station);
    record.SetModelCode(code);
    for (int i = 0; i < 4; ++i) record.versionCode[i] = static_cast<std::uint16_t>("0200"[i]);
    record.versionValid = 1;
  }
  // Shows rows on a sheet of this kind, as the tree does after a group was
  // picked.
  void Show(int sheetKind, const std::vector<RowSpec>& specs) {
    sheet.sheetKind = sheetKind;
    sheet.sheetRows.clear();
    for (const auto& s : specs) sheet.sheetRows.push_back(MakeRow(s));
    ctx.store.RebuildLoopLists();
    sheet.RefreshSheetCache();
    grid.ResetView();
  }
  void Set(int station, int reg, std::uint16_t v) {
    ctx.store.StoreValue(station, reg, v);
    sheet.RefreshSheetCache();
  }
  std::uint16_t Stored(int station, int reg) {
    std::uint16_t v = 0;
    ctx.store.ReadValue(station, reg, v);
    return v;
  }
  std::vector<std::string> Said() const {
    std::vector<std::string> out;
    for (const auto& m : user.Messages()) out.push_back(m.text);
    return out;
  }
  void Select(SheetCell from, SheetCell to) {
    ASSERT_TRUE(grid.Press(from, false));
    grid.Release(to);
  }
};

struct Sheet : SheetBase, ::testing::Test {};

// --- What the cells show -------------------------------------------------------

TEST_F(Sheet, CellsShowStatesCaptionsAndMarks) {
  Define(1, "VRXA10000");
  Define(2, "VRXB10000");
  Define(17, "VRXE10000");
  Show(kind::Control, {{"A", para_type::Decimal, 10, "degC", -1999, 9999, 1}});
  ctx.store.Record(2).versionCode[1] = '4';  // newer firmware than station 1
  sheet.sheetRows[0].channelCount = 2;       // a B module's channels 3 and 4 lack it
  sheet.sheetRows[0].reg[3] = 0;             // no register on channel 4
  ctx.store.StoreValue(1, Reg(0, 10), 1234);
  ctx.store.SetWriteMark(1, Reg(0, 10), catalogue::kMarkChanged);
  ctx.store.StoreValue(1, Reg(1, 10), 5);
  ctx.store.SetWriteMark(1, Reg(1, 10), catalogue::kMarkDiffersModule);
  ctx.store.SetWriteMark(1, Reg(2, 10), catalogue::kMarkDiffersDefault);
  ctx.catalogue.versionTable.Set(Reg(1, 10), "0300");  // channel 2 needs newer firmware
  sheet.RefreshSheetCache();

  ASSERT_EQ(grid.ColumnCount(), 8);  // two controllers; the event station is not on this sheet
  EXPECT_EQ(grid.LoopCaption(0), "1 - ch1");
  EXPECT_EQ(grid.LoopCaption(6), "2 - ch3");
  EXPECT_EQ(grid.RowName(0), "Name A");
  EXPECT_EQ(grid.CellText({0, 0}), "123.4");
  EXPECT_EQ(grid.CellText({1, 0}), "-");  // unsupported
  EXPECT_EQ(grid.CellText({2, 0}), "-");  // after an unsupported channel of the station
  EXPECT_EQ(grid.CellText({3, 0}), "");   // no register
  EXPECT_EQ(grid.CellText({6, 0}), "");   // not carried by channel 3 of the B module
  EXPECT_EQ(grid.CellText({4, 0}), "0.0");
  EXPECT_EQ(grid.CellMark({0, 0}), catalogue::kMarkChanged);
  EXPECT_EQ(grid.CellMark({4, 0}), catalogue::kMarkNone);
  for (SheetCell c :
       std::initializer_list<SheetCell>{{1, 0}, {2, 0}, {3, 0}, {6, 0}, {8, 0}, {0, 1}})
    EXPECT_FALSE(grid.Editable(c)) << c.column << "," << c.row;

  // Event sheets caption the station only; Com sheets number the first two
  // columns when the first row has a channel 2 register.
  Show(kind::Event, {{"E", para_type::Unsigned, 10, "", 0, 100, 0}});
  EXPECT_EQ(grid.ColumnCount(), 1);
  EXPECT_EQ(grid.LoopCaption(0), "17");
  ctx.catalogue.classification = catalogue::Classification::Com;
  ctx.store.stationExists.fill(0);
  Define(1, "VRXCS0000");
  Show(kind::Com, {{"C", para_type::Unsigned, 10, "", 0, 100, 0}});
  EXPECT_EQ(grid.LoopCaption(0), "(1)");
  EXPECT_EQ(grid.LoopCaption(1), "(2)");
  EXPECT_EQ(grid.LoopCaption(2), "");
  sheet.sheetRows[0].reg[1] = 0;
  EXPECT_EQ(grid.LoopCaption(0), "");
}

TEST(SheetLayout, GeometryAndScrollRange) {
  const SheetLayout l = ComputeSheetLayout(1000, 500, 64);
  EXPECT_EQ(l.nameWidth, 300);
  EXPECT_EQ(l.columnWidth, 87);
  EXPECT_EQ(l.visibleRows, (500 - 36) / 18);
  EXPECT_EQ(l.visibleColumns, 8);
  EXPECT_EQ(ComputeSheetLayout(1000, 500, 3).visibleColumns, 3);
  EXPECT_EQ(SheetLayout{}.visibleRows, 25);
  // Three rows in a window with room for 25: nothing to scroll.
  EXPECT_EQ(RowScrollMaximum(3, 25), 0);
  EXPECT_EQ(RowScrollMaximum(40, 25), 15);
}

// --- Mouse and keys ---------------------------------------------------------------

TEST_F(Sheet, MouseAndKeysMoveTheCurrentCellAndSelection) {
  Define(1, "VRXA10000");
  Define(2, "VRXA10000");
  Show(kind::Control, {{"A", para_type::Unsigned, 10, "", 0, 100, 0},
                       {"B", para_type::Unsigned, 11, "", 0, 100, 0},
                       {"C", para_type::Unsigned, 12, "", 0, 100, 0}});
  ctx.catalogue.versionTable.Set(Reg(0, 11), "0300");
  sheet.RefreshSheetCache();

  // A cell shown "-" ignores clicks and double-clicks.
  EXPECT_FALSE(grid.Press({0, 1}, false));
  EXPECT_FALSE(grid.BeginEdit({0, 1}));
  EXPECT_EQ(grid.Selection().mode, SelectionMode::None);

  Select({1, 0}, {2, 2});
  EXPECT_EQ(grid.Current(), (SheetCell{1, 0}));
  EXPECT_EQ(grid.Selection().mode, SelectionMode::Rectangle);
  EXPECT_TRUE(grid.Selection().Contains({2, 1}));
  // Tab makes the selection the current cell alone.
  EXPECT_EQ(grid.Key(SheetKey::Tab, false), SheetAction::Redraw);
  EXPECT_EQ(grid.Selection().mode, SelectionMode::Single);
  // Shift with the arrows extends from the Shift anchor; End goes to the
  // last column, and nothing moves past the edges.
  grid.TakeShiftAnchor();
  grid.Key(SheetKey::Down, true);
  grid.Key(SheetKey::Down, true);
  grid.Key(SheetKey::Down, true);
  EXPECT_EQ(grid.Current(), (SheetCell{1, 2}));
  EXPECT_EQ(grid.Selection().anchor, (SheetCell{1, 0}));
  EXPECT_EQ(grid.Selection().end, (SheetCell{1, 2}));
  // Shift going up and down again between the keys keeps growing the block.
  grid.TakeShiftAnchor();
  grid.Key(SheetKey::Right, true);
  EXPECT_EQ(grid.Selection().anchor, (SheetCell{1, 0}));
  EXPECT_EQ(grid.Selection().end, (SheetCell{2, 2}));
  grid.Key(SheetKey::End, false);
  EXPECT_EQ(grid.Current(), (SheetCell{7, 2}));
  grid.Key(SheetKey::Right, false);
  EXPECT_EQ(grid.Current(), (SheetCell{7, 2}));
  grid.Key(SheetKey::Home, false);
  EXPECT_EQ(grid.Current(), (SheetCell{0, 2}));

  // Right click inside the selection keeps it; outside it moves to the cell.
  Select({4, 0}, {5, 2});
  EXPECT_TRUE(grid.OpenContextAt({5, 2}, false));
  EXPECT_EQ(grid.Selection().anchor, (SheetCell{4, 0}));
  EXPECT_EQ(grid.RelatedGroup(), 7);
  EXPECT_EQ(grid.RelatedRow(), 2);
  EXPECT_TRUE(grid.OpenContextAt({2, 2}, false));
  EXPECT_EQ(grid.Current(), (SheetCell{2, 2}));
  EXPECT_EQ(grid.Selection().mode, SelectionMode::Single);
  // Enter edits the current cell; Esc asks a running transfer to stop.
  EXPECT_EQ(grid.Key(SheetKey::Enter, false), SheetAction::Edit);
  EXPECT_EQ(grid.Key(SheetKey::Escape, false), SheetAction::Cancel);
  EXPECT_EQ(ctx.link.words.cancelRequest.load(), 1);
}

// --- Paste -------------------------------------------------------------------------

struct PasteCase {
  const char* name;
  int from, to;          // rows
  std::uint16_t value;   // in the source
  int told;              // the text told before 128, 0 for none
  std::uint16_t result;  // the destination afterwards
};

struct Paste : SheetBase, ::testing::TestWithParam<PasteCase> {};

TEST_P(Paste, ChecksTypeUnitAndRange) {
  const PasteCase& c = GetParam();
  Define(1, "VRXA10000");
  Show(kind::Control, {
                          {"A", para_type::Decimal, 10, "degC", -1999, 9999, 1},
                          {"B", para_type::Decimal, 11, "%", -1999, 9999, 1},
                          {"C", para_type::Decimal, 12, "DEGC", 0, 100, 1},
                          {"D", para_type::Decimal, 13, "degc", -19999, 32000, 2},
                          {"E", para_type::Unsigned, 14, "degC", 0, 9999, 0},
                      });
  for (int r = 0; r < 5; ++r) ctx.store.StoreValue(1, Reg(0, 10 + r), 77);
  Set(1, Reg(0, 10 + c.from), c.value);
  ASSERT_TRUE(grid.Press({0, c.from}, false));
  grid.Copy();
  ASSERT_TRUE(grid.Press({0, c.to}, false));
  const SheetChange change = grid.Paste();

  std::vector<int> told;
  if (c.told) told.push_back(c.told);
  told.push_back(128);
  EXPECT_EQ(change.texts, told);
  EXPECT_EQ(Stored(1, Reg(0, 10 + c.to)), c.result);
  EXPECT_EQ(sheet.sheetValues[c.to][0], c.result);
  const bool written = c.told == 0;
  EXPECT_EQ(ctx.store.GetWriteMark(1, Reg(0, 10 + c.to)),
            written ? catalogue::kMarkChanged : catalogue::kMarkNone);
  EXPECT_EQ(change.cells.size(), written ? 1u : 0u);
  if (c.told == 111) {
    EXPECT_EQ(Said().front(), c.to == 1 ? "T111\nName A [degC] / Name B [%]"
                                        : "T111\nName A [degC] / Name E [degC]");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Paste,
                         ::testing::Values(PasteCase{"OtherUnit", 0, 1, 123, 111, 77},
                                           PasteCase{"OtherType", 0, 4, 123, 111, 77},
                                           PasteCase{"OutOfRange", 0, 2, 500, 129, 77},
                                           PasteCase{"UnitMatchesWithoutCase", 0, 2, 50, 0, 50},
                                           PasteCase{"DecimalsFollowTheDestination", 0, 3, 125, 0,
                                                     1250}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sheet, PasteBlockIsOneUndoAndCrossesNoStationHalf) {
  Define(1, "VRXA10000");
  Define(2, "VRXA10000");
  Define(17, "VRXE10000");
  Define(18, "VRXE10000");
  const std::vector<RowSpec> rows = {{"A", para_type::Unsigned, 10, "s", 0, 9999, 0},
                                     {"B", para_type::Unsigned, 11, "s", 0, 9999, 0}};
  Show(kind::Control, rows);
  for (int s : {1, 2})
    for (int ch = 0; ch < 4; ++ch)
      for (int o : {10, 11})
        ctx.store.StoreValue(s, Reg(ch, o), static_cast<std::uint16_t>(100 * s + 10 * ch + o));
  sheet.RefreshSheetCache();

  // Columns 0..1, rows 0..1 of station 1 onto columns 5..6 (station 2, ch 2..3).
  Select({0, 0}, {1, 1});
  grid.Copy();
  ASSERT_EQ(grid.Copied().cells.size(), 4u);
  ASSERT_TRUE(grid.Press({5, 0}, false));
  const SheetChange pasted = grid.Paste();
  EXPECT_EQ(pasted.cells.size(), 4u);
  EXPECT_EQ(Stored(2, Reg(1, 10)), 110);
  EXPECT_EQ(Stored(2, Reg(2, 11)), 121);
  ASSERT_EQ(sheet.undo.entries.size(), 4u);
  EXPECT_EQ(sheet.undo.entries[0].value, 220);  // station 2 ch 1 row A before

  const SheetChange undone = grid.Undo();
  EXPECT_EQ(undone.cells.size(), 4u);
  EXPECT_TRUE(undone.refreshAll);
  EXPECT_EQ(Stored(2, Reg(1, 10)), 220);
  EXPECT_EQ(Stored(2, Reg(2, 11)), 231);
  EXPECT_EQ(sheet.undo.entries.size(), 4u);  // an undo keeps the buffer

  // A value of the event half never lands on a controller.
  Show(kind::Event, rows);
  ASSERT_TRUE(grid.Press({0, 0}, false));
  grid.Copy();
  Show(kind::Control, rows);
  ASSERT_TRUE(grid.Press({0, 0}, false));
  const SheetChange crossed = grid.Paste();
  EXPECT_EQ(crossed.texts, (std::vector<int>{111, 128}));
  EXPECT_EQ(Stored(1, Reg(0, 10)), 110);
}

// A percent alarm setpoint shows the row's decimals, whatever the channel's
// decimal point: its paste reads it back the same way, as the value dialog
// and vrxctl set do.
TEST_F(Sheet, PercentAlarmSetpointPastesAsShown) {
  ASSERT_TRUE(test::LoadDeliveredTables(ctx.textTable, ctx.catalogue));
  setup::StationCodes codes;
  codes[1] = "VRXASKK00GC";
  ASSERT_TRUE(setup::FillInitialValues(ctx.store, ctx.catalogue, 1, &codes));
  ParaDef type, setpoint;
  ASSERT_EQ(ctx.catalogue.FindDefinition(kind::Control, "AL1TYP", type), catalogue::kTableOk);
  ASSERT_EQ(ctx.catalogue.FindDefinition(kind::Control, "AL1SP", setpoint), catalogue::kTableOk);
  const auto& special = ctx.catalogue.specialRegs;
  for (int ch : {0, 1}) {
    ctx.store.StoreValue(1, type.reg[ch], 35);  // MV high: a percent of the output
    ctx.store.StoreValue(1, special.Reg(SpecialRegs::DecimalPoint, ch), 0);
  }
  ctx.store.StoreValue(1, setpoint.reg[0], 250);
  sheet.sheetKind = kind::Control;
  sheet.sheetRows.assign(1, setpoint);
  ctx.store.RebuildLoopLists();
  sheet.RefreshSheetCache();
  grid.ResetView();
  ASSERT_EQ(sheet.FormatSheetCell(editor.Values(), 0, 0), "25.0");

  ASSERT_TRUE(grid.Press({0, 0}, false));
  grid.Copy();
  ASSERT_TRUE(grid.Press({1, 0}, false));
  const SheetChange pasted = grid.Paste();
  EXPECT_EQ(pasted.texts, (std::vector<int>{128}));
  EXPECT_EQ(Stored(1, setpoint.reg[1]), 250);
  EXPECT_EQ(sheet.FormatSheetCell(editor.Values(), 1, 0), "25.0");
}

TEST_F(Sheet, PasteOnlineLeavesHeldValuesAloneAndReportsFailedWrites) {
  Define(1, "VRXA10000");
  slave.AddStation(1);
  for (int i = 0; i < 4; ++i) slave.Set(1, 30241 + i, static_cast<std::uint16_t>("0200"[i]));
  Show(kind::Control, {{"A", para_type::Unsigned, 10, "s", 0, 9999, 0},
                       {"B", para_type::Unsigned, 11, "s", 0, 9999, 0},
                       {"C", para_type::Unsigned, 12, "s", 0, 9999, 0}});
  Set(1, Reg(0, 10), 5);
  Set(1, Reg(0, 11), 5);
  Set(1, Reg(0, 12), 9);
  slave.Refuse(1, Reg(0, 12));
  ctx.link.onlineFlag = 1;

  ASSERT_TRUE(grid.Press({0, 0}, false));
  grid.Copy();
  ASSERT_TRUE(grid.Press({0, 1}, false));
  const auto before = slave.Requests().size();
  SheetChange same = grid.Paste();
  EXPECT_EQ(slave.Requests().size(), before);  // the module holds 5 already
  EXPECT_TRUE(same.cells.empty());

  ASSERT_TRUE(grid.Press({0, 2}, false));
  SheetChange refused = grid.Paste();
  EXPECT_EQ(refused.texts, (std::vector<int>{116, 128}));
  EXPECT_EQ(Stored(1, Reg(0, 12)), 9);
}

// --- Insert ---------------------------------------------------------------------------

struct ComSheet : SheetBase {
  static constexpr int kColumn = 1;
  void SetUpCom(int sheetKind, int rowCount) {
    ctx.catalogue.classification = sheetKind == kind::EthCom ? catalogue::Classification::EthCom
                                                             : catalogue::Classification::Com;
    Define(1, "VRXCS0000");
    std::vector<RowSpec> rows;
    static const char* ids[] = {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10"};
    for (int r = 0; r < rowCount; ++r)
      rows.push_back({ids[r], para_type::Unsigned, 300 + r, "", 0, 9999, 0});
    Show(sheetKind, rows);
    for (int r = 0; r < rowCount; ++r)
      for (int ch = 0; ch < 4; ++ch)
        ctx.store.StoreValue(1, Reg(ch, 300 + r), static_cast<std::uint16_t>(100 * ch + r + 1));
    sheet.RefreshSheetCache();
  }
  // The values of a column in the image (unsupported ones too), row 1 first.
  std::vector<int> Column(int column) {
    std::vector<int> out;
    for (int r = 0; r < grid.RowCount(); ++r)
      out.push_back(ctx.store.Record(1).registerImage[Reg(column, 300 + r) - 30000]);
    return out;
  }
};
struct Insert : ComSheet, ::testing::Test {};

TEST_F(Insert, TheExampleOfTenRowsAndItsUndo) {
  SetUpCom(kind::Com, 10);
  Select({kColumn, 2}, {kColumn, 3});  // rows 3..4
  EXPECT_EQ(grid.Key(SheetKey::CtrlI, false), SheetAction::Insert);
  const SheetChange inserted = grid.Insert();
  EXPECT_EQ(Column(kColumn), (std::vector<int>{101, 102, 0, 0, 103, 104, 105, 106, 107, 108}));
  EXPECT_EQ(Column(0), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));  // others untouched
  EXPECT_EQ(inserted.cells.size(), 8u);
  EXPECT_EQ(sheet.sheetValues[4][kColumn], 103);
  EXPECT_EQ(ctx.store.GetWriteMark(1, Reg(kColumn, 302)), catalogue::kMarkChanged);

  // The undo buffer is what stood from row 3 down.
  ASSERT_EQ(sheet.undo.entries.size(), 8u);
  EXPECT_EQ(sheet.undo.startRow, 2);
  EXPECT_EQ(sheet.undo.endRow, 9);
  grid.Undo();
  EXPECT_EQ(Column(kColumn), (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));
}

TEST_F(Insert, OneCellMovesTheRestDownByOne) {
  SetUpCom(kind::Com, 4);
  ASSERT_TRUE(grid.Press({kColumn, 1}, false));
  grid.Insert();
  EXPECT_EQ(Column(kColumn), (std::vector<int>{101, 0, 102, 103}));
  EXPECT_EQ(Column(0), (std::vector<int>{1, 2, 3, 4}));
}

struct InsertRangeCase {
  int sheetKind;
  int offset;  // of the row's register in channel 1's block
  bool allowed;
};

TEST_F(Insert, OnlyOnCommunicationSheetsInTheirBlockRange) {
  const InsertRangeCase cases[] = {
      {kind::Com, 0, true},        // 41000
      {kind::Com, -1, false},      // 40999
      {kind::EthCom, 200, false},  // 41200
      {kind::EthCom, 201, true},   // 41201
  };
  for (const auto& c : cases) {
    SetUpCom(c.sheetKind, 1);
    sheet.sheetRows[0].reg[0] = static_cast<std::uint16_t>(41000 + c.offset);
    sheet.RefreshSheetCache();
    EXPECT_EQ(grid.InsertAllowed({0, 0}), c.allowed) << c.sheetKind << " " << c.offset;
  }
  // Ctrl+I on a controller sheet: nothing happens.
  ctx.catalogue.classification = catalogue::Classification::ControllerSystem;
  Define(1, "VRXA10000");
  Show(kind::Control, {{"A", para_type::Unsigned, 0, "", 0, 9999, 0}});
  Set(1, Reg(0, 0), 5);
  EXPECT_EQ(grid.Key(SheetKey::CtrlI, false), SheetAction::None);
  EXPECT_TRUE(grid.Insert().cells.empty());
  EXPECT_EQ(Stored(1, Reg(0, 0)), 5);
}

TEST_F(Insert, StoppedByAFailedWriteKeepsAnUndoForWhatItChanged) {
  SetUpCom(kind::Com, 6);
  // Row 6 needs newer firmware than the module has: its write fails.
  ctx.catalogue.versionTable.Set(Reg(kColumn, 305), "0300");
  ASSERT_TRUE(grid.Press({kColumn, 1}, false));
  const SheetChange change = grid.Insert();
  EXPECT_EQ(change.texts, (std::vector<int>{116}));
  // Row 2 cleared, rows 3..5 took rows 2..4; row 6 refused the old row 5.
  EXPECT_EQ(Column(kColumn), (std::vector<int>{101, 0, 102, 103, 104, 106}));
  grid.Undo();
  EXPECT_EQ(Column(kColumn), (std::vector<int>{101, 102, 103, 104, 105, 106}));
}

// --- Undo -----------------------------------------------------------------------------

TEST_F(Sheet, UndoNeverWritesIntoAnotherParameter) {
  Define(1, "VRXA10000");
  Show(kind::Control, {{"A", para_type::Unsigned, 10, "", 0, 9999, 0}});
  Set(1, Reg(0, 10), 5);
  EditResult r = editor.CommitText(SheetTarget(sheet, 0, 0), "6");
  ASSERT_EQ(r.outcome, EditOutcome::Written);
  // Another group with a row of the same type at the same place.
  Show(kind::Control, {{"B", para_type::Unsigned, 20, "", 0, 9999, 0}});
  Set(1, Reg(0, 20), 42);
  const SheetChange change = grid.Undo();
  EXPECT_EQ(change.texts, (std::vector<int>{111}));
  EXPECT_EQ(Stored(1, Reg(0, 20)), 42);
  // Back on the first group the undo applies.
  Show(kind::Control, {{"A", para_type::Unsigned, 10, "", 0, 9999, 0}});
  EXPECT_EQ(grid.Undo().cells.size(), 1u);
  EXPECT_EQ(Stored(1, Reg(0, 10)), 5);
}

// --- Context menu -----------------------------------------------------------------------

TEST_F(Sheet, ContextMenuStates) {
  Define(1, "VRXA10000");
  Show(kind::Control, {{"A", para_type::Unsigned, 10, "", 0, 9999, 0}});
  auto enabled = [&](const std::vector<SheetMenuItem>& menu) {
    std::vector<int> out;
    for (const auto& item : menu)
      if (item.enabled) out.push_back(item.command);
    return out;
  };
  std::vector<SheetMenuItem> menu = grid.ContextMenu({0, 0}, {});
  ASSERT_EQ(menu.size(), 11u);
  EXPECT_EQ(menu[5].caption, "T54 T56");
  EXPECT_EQ(menu[6].caption, "T54 T57");
  std::vector<int> separators;
  for (const auto& item : menu)
    if (item.separatorAfter) separators.push_back(item.command);
  EXPECT_EQ(separators, (std::vector<int>{300, 304, 306, 309}));
  // Nothing copied, nothing to undo, one station, no related screen or move.
  EXPECT_EQ(enabled(menu), (std::vector<int>{300, 301, 305, 306, 308}));

  Define(2, "VRXA10000");
  ctx.store.RebuildLoopLists();
  ASSERT_TRUE(grid.Press({0, 0}, false));
  grid.Copy();
  grid.Paste();
  EXPECT_EQ(enabled(grid.ContextMenu({0, 0}, {true, true, false})),
            (std::vector<int>{300, 301, 302, 304, 305, 306, 307, 308, 309, 310}));
  // While a comparison runs nothing may change the image.
  EXPECT_TRUE(enabled(grid.ContextMenu({0, 0}, {true, true, true})).empty());

  // A Com sheet: insert in the block range, no station commands.
  ctx.catalogue.classification = catalogue::Classification::Com;
  ctx.store.stationExists.fill(0);
  Define(1, "VRXCS0000");
  Show(kind::Com, {{"A", para_type::Unsigned, 0, "", 0, 9999, 0}});
  EXPECT_EQ(enabled(grid.ContextMenu({0, 0}, {true, true, false})),
            (std::vector<int>{300, 301, 302, 303, 304, 305, 306, 310}));
}

}  // namespace
}  // namespace vrx::editing
