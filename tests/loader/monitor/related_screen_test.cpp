// The related parameter screen's core: what a picture name stands for, the
// list's geometry, selection and scrolling, the colours of the values and
// the undo of the sheet's buffer with its messages.
#include "loader/monitor/related_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "loader/editing/command_poll.h"
#include "loader/transfer/transfer_engine.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::monitor {
namespace {

using catalogue::ParaDef;
namespace para_type = catalogue::para_type;

// Station 5 is the only station the fixture marks as present, so every value, mark and loop below
// belongs to it.
constexpr int kStation = 5;
constexpr int kColumn = 2;  // station 5 is the only one: column 2 is its channel 3
// Worked for station 5 and column 2: (5 - 1) * 4 + 2 = 18, the loop number Loop() must report and
// the loop the undo entries below are matched against.
constexpr int kLoop = (kStation - 1) * 4 + 2;

// Extensions match without regard to case. The last extension decides, so "notes.bmp.pdf" is a
// Document. A bare ".bmp" or a name with no extension is also a Document, and only the empty name
// is None.
TEST(RelatedPicture, KindByExtensionAndPathInsideThePictureFolder) {
  const std::pair<const char*, PictureKind> cases[] = {
      {"", PictureKind::None},
      {"pid.bmp", PictureKind::Bitmap},
      {"PID.BMP", PictureKind::Bitmap},
      {"Alarm.Bmp", PictureKind::Bitmap},
      {"ct.jpg", PictureKind::Jpeg},
      {"CT.JPG", PictureKind::Jpeg},
      {"ct.jpeg", PictureKind::Jpeg},
      {"VRX_manual.pdf", PictureKind::Document},
      {"notes.bmp.pdf", PictureKind::Document},
      {".bmp", PictureKind::Document},
      {"readme", PictureKind::Document},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(PictureKindOf(name), kind) << name;
  // A plain name is joined under the language folder's BMP subfolder.
  EXPECT_EQ(PicturePath("/w/file/language2", "pid.bmp"), "/w/file/language2/BMP/pid.bmp");
  // An empty name, "..", or a name holding "/" or "\" gives an empty path, so no name can point
  // outside the BMP folder.
  for (const char* outside : {"", "../NameStringTBL.csv", "a/b.bmp", "..", "x\\y.pdf"})
    EXPECT_EQ(PicturePath("/w/file/language2", outside), "") << outside;
}

// Ordinary sheets keep their own kind, whatever the sub-kind; for example, Control with sub-kind 3
// stays Control. Favorites of a controller system choose by sub-kind: 0 Control, 1 Event, 2
// Analog, 4 AnalogOutput. Favorites of ProfCom and FavoritesEthCom take the kind of their
// classification.
TEST(RelatedRows, FavoritesTakeTheRowsOfTheirKind) {
  namespace kind = catalogue::sheet_kind;
  using catalogue::Classification;
  struct Case {
    int sheetKind;
    Classification classification;
    int subKind;
    int rowsKind;
  };
  const Case cases[] = {
      {kind::Control, Classification::ControllerSystem, 3, kind::Control},
      {kind::AnalogOutput, Classification::ControllerSystem, 0, kind::AnalogOutput},
      {kind::Favorites, Classification::ControllerSystem, 0, kind::Control},
      {kind::Favorites, Classification::ControllerSystem, 1, kind::Event},
      {kind::Favorites, Classification::ControllerSystem, 2, kind::Analog},
      {kind::Favorites, Classification::ControllerSystem, 4, kind::AnalogOutput},
      {kind::Favorites, Classification::ProfCom, 0, kind::ProfCom},
      {kind::FavoritesEthCom, Classification::EthCom, 0, kind::EthCom},
      {kind::Com, Classification::Com, 0, kind::Com},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RelatedRowsKind(c.sheetKind, c.classification, c.subKind), c.rowsKind)
        << c.sheetKind << " " << c.subKind;
}

// At 660 pixels the four widths are 80, 200, 300 and 80. Each left edge is the sum of the widths
// before it, for example 80 + 200 = 280. At 330 pixels every width halves, so the widths scale
// with the total.
TEST(RelatedLayout, ColumnsShareTheWidthEightyTwoHundredThreeHundredEighty) {
  const RelatedLayout full = ComputeRelatedLayout(660);
  EXPECT_EQ(std::vector<int>(full.width, full.width + 4), (std::vector<int>{80, 200, 300, 80}));
  EXPECT_EQ(std::vector<int>(full.left, full.left + 4), (std::vector<int>{0, 80, 280, 580}));
  const RelatedLayout half = ComputeRelatedLayout(330);
  EXPECT_EQ(std::vector<int>(half.width, half.width + 4), (std::vector<int>{40, 100, 150, 40}));
}

// Members initialise in declaration order, so the engine exists before the polls, the polls before
// the editor and the editor before the screen. The editor and the screen share ctx.sheet,
// including its undo buffer, and the same user port.
struct Related : link::test::ContextFixture, ::testing::Test {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  editing::CommandPolls polls{ctx.link, engine, ctx.catalogue.specialRegs};
  platform::UserPort* port = &user;
  editing::ValueEditor editor{editing::EditSurroundings{ctx.store, ctx.catalogue, ctx.textTable,
                                                        ctx.link, polls, ctx.sheet.undo, port}};
  RelatedScreen screen{
      RelatedSurroundings{ctx.sheet, editor, ctx.store, ctx.catalogue, ctx.textTable, port}};

  Related() {
    // Every row is there (the table is searched row after row).
    std::string table;
    // Rows 111 and 128 get distinct words and every other row gets "t", so Told() can recognise
    // exactly those two messages by their text.
    for (int n = 1; n <= 198; ++n)
      table += std::to_string(n) + "," +
               (n == 111   ? "Mismatch"
                : n == 128 ? "Check"
                           : "t") +
               "\r\n";
    ctx.textTable.Parse(table, {});
    // The station must exist and carry a model code before RebuildLoopLists, so that column 2
    // resolves to a loop of station 5.
    ctx.store.stationExists[kStation] = 1;
    ctx.store.Record(kStation).SetModelCode("VRXASKK00GC");
    ctx.store.RebuildLoopLists();
    ctx.sheet.sheetKind = catalogue::sheet_kind::Control;
  }
  // n rows of plain numbers 0..9999 at offsets 500.., value 100 + row.
  void Rows(int n) {
    // Each row is cleared after assign, then given an id "P<i>", a name, the type Unsigned with a
    // maximum of 9999, and four channels.
    ctx.sheet.relatedRows.assign(static_cast<std::size_t>(n), ParaDef{});
    for (int i = 0; i < n; ++i) {
      ParaDef& r = ctx.sheet.relatedRows[static_cast<std::size_t>(i)];
      r.Clear();
      const std::string id = "P" + std::to_string(i);
      std::snprintf(r.id, sizeof r.id, "%s", id.c_str());
      std::snprintf(r.name, sizeof r.name, "Parameter %d", i);
      r.dataType = para_type::Unsigned;
      r.max = 9999;
      r.channelCount = 4;
      // Registers are 41500 + 1000 * channel + row. For example, row 3 on channel 2 is 43503. Only
      // the channel-2 register, the one column 2 shows, gets a stored value: 100 + row.
      for (int ch = 0; ch < 4; ++ch) r.reg[ch] = static_cast<std::uint16_t>(41500 + 1000 * ch + i);
      ctx.store.StoreValue(kStation, r.reg[2], static_cast<std::uint16_t>(100 + i));
    }
    // Show runs only after every row and stored value is in place.
    screen.Show(kColumn, "pid.bmp");
  }
  std::uint16_t Stored(int row) {
    std::uint16_t v = 0;
    ctx.store.ReadValue(kStation, ctx.sheet.relatedRows[static_cast<std::size_t>(row)].reg[2], v);
    return v;
  }
  // Keeps the order of the port's messages and reduces each one to 111 or 128 by comparing its
  // text. Messages that match neither are dropped.
  std::vector<int> Told() const {
    std::vector<int> out;
    for (const auto& m : user.Messages())
      for (int n : {111, 128})
        if (m.text == ctx.textTable.GetText(n)) out.push_back(n);
    return out;
  }
};

// Ten rows are visible, so 25 rows allow a first row from 0 to 25 - 10 = 15.
TEST_F(Related, TwentyFiveRowsScrollFromZeroToFifteen) {
  Rows(25);
  EXPECT_EQ(screen.Loop(), kLoop);
  EXPECT_TRUE(screen.ScrollEnabled());
  EXPECT_EQ(screen.ScrollMaximum(), 15);
  // Down to the tenth visible row moves the selection; one more scrolls.
  for (int i = 0; i < 9; ++i) screen.Key(RelatedKey::Down);
  EXPECT_EQ(screen.Selected(), 9);
  EXPECT_EQ(screen.FirstRow(), 0);
  // The tenth Down keeps the selection on visible row 9 and scrolls instead. SelectedRow is then
  // FirstRow + Selected = 1 + 9 = 10.
  screen.Key(RelatedKey::Down);
  EXPECT_EQ(screen.Selected(), 9);
  EXPECT_EQ(screen.FirstRow(), 1);
  EXPECT_EQ(screen.SelectedRow(), 10);
  // Extra Downs stop at the last row: first row 15, row 15 + 9 = 24.
  for (int i = 0; i < 30; ++i) screen.Key(RelatedKey::Down);
  EXPECT_EQ(screen.FirstRow(), 15);
  EXPECT_EQ(screen.SelectedRow(), 24);
  // Up at the first visible row scrolls back by one.
  for (int i = 0; i < 9; ++i) screen.Key(RelatedKey::Up);
  EXPECT_EQ(screen.Selected(), 0);
  screen.Key(RelatedKey::Up);
  EXPECT_EQ(screen.FirstRow(), 14);

  struct Step {
    RelatedScroll request;
    int thumb;
    int first;
  };
  // A page is ten rows. PageDown goes 0 → 10, then is clamped at 15. PageUp from 15 gives 5. The
  // thumb position is clamped into 0..15, so 40 gives 15 and -3 gives 0. LineUp at 0 and LineDown
  // at 15 stay put.
  const Step steps[] = {{RelatedScroll::Top, 0, 0},       {RelatedScroll::LineUp, 0, 0},
                        {RelatedScroll::PageDown, 0, 10}, {RelatedScroll::PageDown, 0, 15},
                        {RelatedScroll::LineDown, 0, 15}, {RelatedScroll::PageUp, 0, 5},
                        {RelatedScroll::Thumb, 12, 12},   {RelatedScroll::Thumb, 40, 15},
                        {RelatedScroll::Thumb, -3, 0},    {RelatedScroll::Bottom, 0, 15}};
  for (const Step& s : steps) {
    screen.Scroll(s.request, s.thumb);
    EXPECT_EQ(screen.FirstRow(), s.first) << static_cast<int>(s.request) << " " << s.thumb;
  }
  // Page keys scroll by one row.
  screen.Key(RelatedKey::PageUp);
  EXPECT_EQ(screen.FirstRow(), 14);
  screen.Key(RelatedKey::PageDown);
  EXPECT_EQ(screen.FirstRow(), 15);
}

// Four rows fit in the view, so there is no scroll range, Down stops at row 3 and PageDown leaves
// the first row at 0.
TEST_F(Related, FewRowsDoNotScrollAndClicksFindRows) {
  Rows(4);
  EXPECT_FALSE(screen.ScrollEnabled());
  EXPECT_EQ(screen.ScrollMaximum(), 0);
  for (int i = 0; i < 6; ++i) screen.Key(RelatedKey::Down);
  EXPECT_EQ(screen.SelectedRow(), 3);
  screen.Scroll(RelatedScroll::PageDown);
  EXPECT_EQ(screen.FirstRow(), 0);
  // The list starts 18 pixels down; rows are 22 high.
  EXPECT_EQ(screen.RowAt(17), -1);
  EXPECT_EQ(screen.RowAt(18), 0);
  // Row 3 ends at pixel 18 + 66 + 21 = 105. Pixel 106 would be row 4, which does not exist among
  // four rows.
  EXPECT_EQ(screen.RowAt(18 + 22 * 3 + 21), 3);
  EXPECT_EQ(screen.RowAt(18 + 22 * 4), -1);  // past the last row
  EXPECT_EQ(screen.Key(RelatedKey::Enter), RelatedAction::Edit);
  EXPECT_EQ(screen.Key(RelatedKey::CtrlE), RelatedAction::ContextMenu);
  EXPECT_EQ(screen.Key(RelatedKey::CtrlZ), RelatedAction::Undo);
}

TEST_F(Related, RowsShowTheirValuesInTheColourOfTheWriteMark) {
  Rows(4);
  // A row with an error mark is hidden: it shows an empty id and cannot be edited.
  ctx.sheet.relatedRows[3].errorMark = 1;
  EXPECT_FALSE(screen.RowShown(3));
  EXPECT_EQ(screen.View(3).id, "");
  EXPECT_FALSE(screen.Editable(3));
  EXPECT_EQ(screen.View(0).id, "P0");
  // Row 1's stored value 100 + 1 = 101 is shown as a plain number, with no mark.
  EXPECT_EQ(screen.View(1).value, "101");
  EXPECT_EQ(screen.View(1).mark, catalogue::kMarkNone);

  // An offline change: stored, marked 1 (red), remembered for the dependents.
  ASSERT_TRUE(screen.Editable(1));
  // The edit goes through the editor; the screen only learns of it through AfterEdit with the
  // editor's result.
  const auto r = editor.CommitText(screen.Target(1), "777");
  ASSERT_EQ(r.outcome, editing::EditOutcome::Written);
  screen.AfterEdit(1, r);
  EXPECT_EQ(Stored(1), 777);
  EXPECT_EQ(screen.View(1).value, "777");
  EXPECT_EQ(screen.View(1).mark, catalogue::kMarkChanged);
  EXPECT_TRUE(screen.ValueWritten());

  // Marks of a comparison colour the same way.
  ctx.store.SetWriteMark(kStation, ctx.sheet.relatedRows[2].reg[2], catalogue::kMarkDiffersModule);
  EXPECT_EQ(screen.View(2).mark, catalogue::kMarkDiffersModule);
  // A register the station's firmware lacks shows "-" and cannot be edited.
  ctx.store.MarkUnsupported(kStation, ctx.sheet.relatedRows[0].reg[2], 1);
  screen.Refresh();
  EXPECT_EQ(screen.View(0).value, "-");
  EXPECT_FALSE(screen.Editable(0));
}

TEST_F(Related, UndoPutsBackTheValueOrSaysWhyNot) {
  Rows(6);
  // Nothing to undo: text 128.
  EXPECT_FALSE(screen.Undo().Changed());
  EXPECT_EQ(Told(), std::vector<int>{128});

  // An edit here, then its undo: the old value, marked, the buffer kept.
  auto r = editor.CommitText(screen.Target(4), "55");
  ASSERT_EQ(r.outcome, editing::EditOutcome::Written);
  screen.AfterEdit(4, r);
  ASSERT_EQ(ctx.sheet.undo.entries.size(), 1u);
  const RelatedUndoResult undone = screen.Undo();
  // The row goes back to its stored value 100 + 4 = 104, in both the store and relatedValues. It
  // keeps the changed mark, and the buffer still holds its one entry.
  EXPECT_EQ(undone.rows, std::vector<int>{4});
  EXPECT_EQ(Stored(4), 104);
  EXPECT_EQ(ctx.sheet.relatedValues[4], 104);
  EXPECT_EQ(ctx.store.GetWriteMark(kStation, ctx.sheet.relatedRows[4].reg[2]),
            catalogue::kMarkChanged);
  EXPECT_EQ(ctx.sheet.undo.entries.size(), 1u);
  // Undone once more: the value is already there, nothing changes.
  EXPECT_FALSE(screen.Undo().Changed());

  // An entry of the sheet for one of these registers, at another row
  // number: found by its register.
  ctx.sheet.undo.SetSingle(0, 17, para_type::Unsigned, 9, kLoop, ctx.sheet.relatedRows[2].reg[2]);
  EXPECT_EQ(screen.Undo().rows, std::vector<int>{2});
  EXPECT_EQ(Stored(2), 9);

  // Made for another loop, or for another data type: text 111, unchanged.
  ctx.sheet.undo.SetSingle(0, 2, para_type::Unsigned, 1, kLoop + 1,
                           ctx.sheet.relatedRows[2].reg[3]);
  const RelatedUndoResult other = screen.Undo();
  EXPECT_FALSE(other.Changed());
  EXPECT_EQ(other.texts, std::vector<int>{111});
  // Right loop and register but a Selection type against an Unsigned row: refused with 111, and
  // row 2 keeps 9.
  ctx.sheet.undo.SetSingle(0, 2, para_type::Selection, 1, kLoop, ctx.sheet.relatedRows[2].reg[2]);
  EXPECT_EQ(screen.Undo().texts, std::vector<int>{111});
  EXPECT_EQ(Stored(2), 9);
}

}  // namespace
}  // namespace vrx::monitor
