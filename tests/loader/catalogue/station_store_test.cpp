/*
 * Tests StationStore, which keeps one StationRecord per station (model code, version code,
 * register image and write marks) and derives loop lists, version checks, write marks, cached
 * sheet values and factory defaults from them. The Fixture ties a store to a Catalogue's
 * versionTable. Define marks a station as existing and sets its model code; a station whose code
 * is set without Define appears in no loop list.
 */
#include "loader/catalogue/station_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "tests/support/test_env.h"

namespace vrx::catalogue {
namespace {

struct Fixture {
  std::unique_ptr<Catalogue> cat = std::make_unique<Catalogue>();
  std::unique_ptr<StationStore> store = std::make_unique<StationStore>(cat->versionTable);
  void Define(int station, const std::string& model) {
    store->stationExists[station] = 1;
    store->Record(station).SetModelCode(model);
  }
};

// The record is written as raw bytes, so its layout is fixed: 50072 bytes, the exists copy at 0,
// the model code from 8, the version code at 60, versionValid at 70, the register image from 72 at
// two bytes per register from 30000, and write marks from 40072 at one byte per register from
// 40000.
TEST(StationRecord, FieldsLieAtTheirFileOffsets) {
  auto rec = std::make_unique<StationRecord>();
  // Zeroing first makes padding and unset fields compare as zero.
  std::memset(rec.get(), 0, sizeof *rec);
  rec->existsCopy = 1;
  rec->SetModelCode("VRXA");
  rec->versionCode[0] = '0';
  rec->versionValid = 1;
  rec->registerImage[41001 - 30000] = 0x1234;
  rec->writeMarks[41001 - 40000] = kMarkChanged;
  test::TempDir dir;
  test::WriteFileBytes(dir / "rec.bin",
                       std::string(reinterpret_cast<const char*>(rec.get()), sizeof *rec));
  const std::string b = test::ReadFileBytes(dir / "rec.bin");
  ASSERT_EQ(b.size(), 50072u);
  EXPECT_EQ(b.substr(0, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(b.substr(8, 8), std::string("V\0R\0X\0A\0", 8));  // UTF-16 little-endian cells
  EXPECT_EQ(b[60], '0');
  EXPECT_EQ(b.substr(70, 2), std::string("\x01\0", 2));
  EXPECT_EQ(b.substr(72 + 2 * 11001, 2), "\x34\x12");
  EXPECT_EQ(b[40072 + 1001], 1);
  EXPECT_EQ(rec->ModelCode(), "VRXA");
}

TEST(StationStore, LoopListsFollowKindAndPosition) {
  Fixture f;
  f.Define(1, "VRXAS1KK");
  f.Define(2, "VRXBS1KK");
  f.Define(5, "VRXVS");
  f.Define(6, "VRXN");
  f.Define(7, "VRXT");
  f.Define(8, "VRXX");    // unknown kind: in no list
  f.Define(9, "VRXC");    // communication: no list
  f.Define(20, "VRXAS");  // a control code at an event position: position decides
  f.Define(21, "VRXE");
  f.store->Record(3).SetModelCode("VRXA");  // not defined
  f.store->RebuildLoopLists();
  const LoopLists& l = f.store->loopLists;
  EXPECT_EQ(l.count[LoopLists::kControl], 2);
  // Loops are numbered (station − 1) × 4 + channel, so station 2 starts at 4, station 5 at 16 and
  // station 20 at 76.
  EXPECT_EQ(l.entries[LoopLists::kControl][1][0], 4);
  EXPECT_EQ(l.count[LoopLists::kAnalog], 1);
  EXPECT_EQ(l.entries[LoopLists::kAnalog][0], (std::array<int, 4>{16, 17, 18, 19}));
  EXPECT_EQ(l.count[LoopLists::kAnalogInput], 1);
  EXPECT_EQ(l.count[LoopLists::kAnalogOutput], 1);
  EXPECT_EQ(l.count[LoopLists::kEvent], 2);
  EXPECT_EQ(l.entries[LoopLists::kEvent][0][0], 76);
  // 20 is four loops for each of the five stations in the control and analog lists.
  EXPECT_EQ(l.totalLoops, 4 * 5);

  f.store->sheetKind = 1;
  // With sheet kind 1, columns follow control loops in order; loops 0..7 cover stations 1 and 2,
  // so column 8 has none.
  EXPECT_EQ(f.store->LoopOfColumn(5), 5);
  EXPECT_EQ(f.store->LoopOfColumn(8), -1);
  f.store->sheetKind = 2;
  // Column 1 is the second event station, 21, whose first loop is (21 − 1) × 4 = 80.
  EXPECT_EQ(f.store->LoopOfColumn(1), 80);  // one column per event station
  f.store->firstVisibleColumn = 1;
  EXPECT_EQ(f.store->ColumnsLeft(1), 7);
  EXPECT_EQ(f.store->ColumnsLeft(2), 1);
  f.store->firstVisibleColumn = 8;
  EXPECT_EQ(f.store->ColumnsLeft(1), -1);
}

TEST(StationStore, StationAppliesBySheetKind) {
  Fixture f;
  f.Define(1, "VRXA");
  f.Define(2, "VRXC");
  // A result of 0 means the station applies to the sheet kind and -1 means it does not; station
  // 2's communication code is refused for kind 0.
  EXPECT_EQ(f.store->StationApplies(0, 1), 0);
  EXPECT_EQ(f.store->StationApplies(0, 2), -1);
  EXPECT_EQ(f.store->StationApplies(1, 7), 0);
  f.store->classification = 1;
  EXPECT_EQ(f.store->StationApplies(0, 0), -1);
  EXPECT_EQ(f.store->StationApplies(1, 0), 0);
  f.store->classification = 0;
  EXPECT_EQ(f.store->StationApplies(0, 0), 0);
}

TEST(StationStore, VersionsReadsStoresAndMarks) {
  Fixture f;
  f.cat->versionTable.Set(41050, "0200");
  f.Define(1, "VRXA");
  const char* v = "0120";
  for (int i = 0; i < 4; ++i) f.store->Record(1).versionCode[i] = v[i];
  std::uint16_t out = 99;
  EXPECT_EQ(f.store->ReadValue(1, 41050, out), 1);  // needs a newer module
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(f.store->IsUnsupported(0, 41050));
  // A store to a register the station's version does not reach is refused and leaves the image at
  // 0.
  EXPECT_EQ(f.store->StoreValue(1, 41050, 5), 0);
  f.store->Record(1).versionCode[1] = '3';  // "0320" is new enough
  // After the version code changes, RecheckUnsupported compares again and clears the mark.
  f.store->RecheckUnsupported(0, 41050, 1);
  EXPECT_FALSE(f.store->IsUnsupported(0, 41050));
  EXPECT_EQ(f.store->ReadValue(1, 41050, out), 0);
  EXPECT_EQ(out, 0);  // the refused store left nothing

  // A store that changes a holding register sets kMarkChanged; storing the same value after the
  // marks are cleared leaves no mark.
  EXPECT_EQ(f.store->StoreValueMarked(1, 41001, 7), 0);
  EXPECT_EQ(f.store->GetWriteMark(0, 41001), kMarkChanged);
  f.store->ClearWriteMarks();
  f.store->StoreValueMarked(1, 41001, 7);  // unchanged: no mark
  EXPECT_EQ(f.store->GetWriteMark(0, 41001), kMarkNone);
  f.store->StoreValueMarked(1, 31001, 3);  // input registers carry no mark
  EXPECT_EQ(f.store->GetWriteMark(0, 31001), kMarkNone);

  // Outside the image: reads give 0, stores are ignored.
  EXPECT_EQ(f.store->ReadValue(1, 29999, out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(f.store->StoreValue(1, 50000, 1), 0);
  EXPECT_EQ(f.store->ReadValue(33, 41001, out), 0);
  f.store->MarkUnsupported(0, 49998, 5);  // only the registers that exist
  EXPECT_TRUE(f.store->IsUnsupported(0, 49999));
}

TEST(StationStore, SheetCacheStates) {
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
  f.store->sheetRows.push_back(*row);
  f.store->StoreValue(1, 41001, 11);
  f.store->StoreValue(1, 43001, 33);
  // A sheet row has one cell per station channel at (station − 1) × 4 + channel: cells 0..3 are
  // station 1, and cell 4 is station 2's first channel.
  f.store->RefreshSheetCache();
  EXPECT_EQ(f.store->sheetCellState[0][0], kCellValid);
  EXPECT_EQ(f.store->sheetValues[0][0], 11);
  // 42001 needs version "0200" and station 1 has "0100", so channel 2 is unsupported.
  EXPECT_EQ(f.store->sheetCellState[0][1], kCellUnsupported);
  // A later channel of a station with an unsupported channel stays "-".
  EXPECT_EQ(f.store->sheetCellState[0][2], kCellUnsupported);
  EXPECT_EQ(f.store->sheetCellState[0][3], kCellAbsent);  // no register
  EXPECT_EQ(f.store->sheetCellState[0][4], kCellAbsent);  // station 2 not defined

  f.store->relatedRows.push_back(*row);
  // The argument picks the channel index: 2 reads reg[2], 43001, which holds 33.
  f.store->RefreshRelatedCache(2);
  EXPECT_EQ(f.store->relatedState[0], kCellValid);
  EXPECT_EQ(f.store->relatedValues[0], 33);
}

TEST(StationStore, FactoryDefaultsFromRules) {
  test::TempDir dir;
  Fixture f;
  f.cat->SetLanguageDir(dir.Path());
  test::WriteFileBytes(dir / "FunctionList.csv", "Control,,\r\nG,,\r\n,,SV\r\n,,MASK\r\n");
  test::WriteFileBytes(dir / "AddContList.csv",
                       "1,SV,Set value,41001,42001,43001,44001,1,0,100,0,,"
                       "5X:250,**/42001:-1,0,,,,,,,\r\n"
                       "1,MASK,Mask,41002,0,0,0,4,0000,FFFF,0,,00F0\r\n");
  // VRXAX has X at position 5 and VRXAY does not.
  f.Define(1, "VRXAX");
  f.Define(2, "VRXAY");
  f.Define(17, "VRXE");  // kind 1 covers stations 1..16 only
  // Kind 1 reads FunctionList.csv and AddContList.csv and sets defaults for the listed rows of
  // defined stations.
  EXPECT_EQ(ApplyFactoryDefaults(*f.store, *f.cat, 1), kTableOk);
  std::uint16_t v = 0;
  f.store->ReadValue(1, 41001, v);
  EXPECT_EQ(v, 250);  // position 5 is X
  f.store->ReadValue(1, 42001, v);
  EXPECT_EQ(v, 250);  // the first rule that applies wins
  f.store->ReadValue(2, 42001, v);
  EXPECT_EQ(v, 0xFFFF);  // -1 as a 16-bit word
  f.store->ReadValue(2, 41001, v);
  EXPECT_EQ(v, 0);  // no rule applies
  f.store->ReadValue(2, 41002, v);
  EXPECT_EQ(v, 0x00F0);  // hexadecimal rule of type 4
  f.store->ReadValue(17, 41002, v);
  EXPECT_EQ(v, 0);
  // Kind 2's files are not written, so it cannot open them.
  EXPECT_EQ(ApplyFactoryDefaults(*f.store, *f.cat, 2), kTableCannotOpen);
}

}  // namespace
}  // namespace vrx::catalogue
