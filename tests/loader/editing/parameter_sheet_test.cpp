/*
 * Tests ParameterSheet in two ways: how sheet columns map to loops and how many columns stay
 * visible, and how RefreshSheetCache sorts each cell into valid, unsupported or absent. The cell
 * check is compared with ParameterCellState for a single row and with the related-rows cache.
 * Stations must be defined before the loop lists are rebuilt.
 */
#include "loader/editing/parameter_sheet.h"

#include <gtest/gtest.h>

#include <memory>

namespace vrx::editing {
namespace {

using catalogue::Catalogue;
using catalogue::LoopLists;
using catalogue::ParaDef;
using catalogue::StationStore;

// Members initialise in declaration order, so cat and store exist before sheet binds references to
// them.
struct Fixture {
  std::unique_ptr<Catalogue> cat = std::make_unique<Catalogue>();
  std::unique_ptr<StationStore> store = std::make_unique<StationStore>(*cat);
  ParameterSheet sheet{*store, *cat};
  // Define only marks the station present and sets its model code, so callers rebuild the loop
  // lists afterwards.
  void Define(int station, const std::string& model) {
    store->stationExists[station] = 1;
    store->Record(station).SetModelCode(model);
  }
};

TEST(ParameterSheet, ColumnsFollowTheLoopLists) {
  Fixture f;
  f.Define(1, "VRXAS1KK");
  f.Define(2, "VRXBS1KK");
  f.Define(20, "VRXAS");  // a control code at an event position: an event column
  f.Define(21, "VRXE");
  f.store->RebuildLoopLists();

  f.sheet.sheetKind = 1;
  EXPECT_EQ(f.sheet.LoopOfColumn(5), 5);
  EXPECT_EQ(f.sheet.LoopOfColumn(8), -1);
  f.sheet.sheetKind = 2;
  EXPECT_EQ(f.sheet.LoopOfColumn(1), 80);  // one column per event station
  f.sheet.firstVisibleColumn = 1;
  EXPECT_EQ(f.sheet.ColumnsLeft(1), 7);
  EXPECT_EQ(f.sheet.ColumnsLeft(2), 1);
  f.sheet.firstVisibleColumn = 8;
  EXPECT_EQ(f.sheet.ColumnsLeft(1), -1);
}

// Station 1 reports version 0100, while 42001 is given 0200, so channel 1 becomes
// kCellUnsupported.
TEST(ParameterSheet, CacheStates) {
  Fixture f;
  f.Define(1, "VRXA");
  f.cat->versionTable.Set(42001, "0200");
  const char* v = "0100";
  for (int i = 0; i < 4; ++i) f.store->Record(1).versionCode[i] = v[i];
  auto row = std::make_unique<ParaDef>();
  row->Clear();
  row->reg[0] = 41001;
  row->reg[1] = 42001;
  row->reg[2] = 43001;
  f.sheet.sheetRows.push_back(*row);
  f.store->StoreValue(1, 41001, 11);
  f.store->StoreValue(1, 43001, 33);
  f.sheet.RefreshSheetCache();
  EXPECT_EQ(f.sheet.sheetCellState[0][0], kCellValid);
  EXPECT_EQ(f.sheet.sheetValues[0][0], 11);
  EXPECT_EQ(f.sheet.sheetCellState[0][1], kCellUnsupported);
  // A later channel of a station with an unsupported channel stays "-".
  EXPECT_EQ(f.sheet.sheetCellState[0][2], kCellUnsupported);
  // Clear leaves reg[3] without a register.
  EXPECT_EQ(f.sheet.sheetCellState[0][3], kCellAbsent);  // no register
  EXPECT_EQ(f.sheet.sheetCellState[0][4], kCellAbsent);  // station 2 not defined

  // One parameter alone (what a command line edits) is what its cell shows.
  for (int loop = 0; loop < 8; ++loop) {
    // value is reset on each pass, so a stale value cannot match.
    std::uint16_t value = 0;
    EXPECT_EQ(ParameterCellState(*f.store, *row, loop, value), f.sheet.sheetCellState[0][loop])
        << loop;
    if (f.sheet.sheetCellState[0][loop] == kCellValid) {
      EXPECT_EQ(value, f.sheet.sheetValues[0][loop]) << loop;
    }
  }

  f.sheet.relatedRows.push_back(*row);
  // The related cache for loop 2 reads reg[2], 43001, which holds 33.
  f.sheet.RefreshRelatedCache(2);
  EXPECT_EQ(f.sheet.relatedState[0], kCellValid);
  EXPECT_EQ(f.sheet.relatedValues[0], 33);
}

}  // namespace
}  // namespace vrx::editing
