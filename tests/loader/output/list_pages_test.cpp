#include "loader/output/list_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/output/parameter_list_output.h"
#include "tests/support/test_env.h"

namespace vrx::output {
namespace {

// A list of stations x 4 channels and a number of rows, every text one
// unit per character.
ListTable Table(int stations, int rows) {
  ListTable t;
  for (int s = 1; s <= stations; ++s)
    for (int c = 1; c <= 4; ++c) {
      t.headers.push_back(std::to_string(s) + " - (" + std::to_string(c) + ")");
      t.columnStation.push_back(s);
    }
  for (int r = 0; r < rows; ++r) {
    ListRow row;
    row.name = "parameter " + std::to_string(r);
    row.values.assign(t.headers.size(), "12.5");
    row.unit = "degC";
    t.rows.push_back(row);
  }
  return t;
}

double Chars(const std::string& s) {
  return static_cast<double>(s.size());
}

TEST(ListPages, WidthsTakeTheWidestTextAndPadding) {
  ListTable t = Table(1, 2);
  t.rows[1].values[2] = "123456789";
  t.rows[0].group = "Operation";
  const ListColumnWidths w = MeasureListColumns(t, Chars, 1, 1000);
  EXPECT_EQ(w.names[0], 9 + 2);
  EXPECT_EQ(w.names[1], 3 + 2);   // "[2]" is wider than the empty subgroups
  EXPECT_EQ(w.names[2], 11 + 2);  // "parameter 0"
  EXPECT_EQ(w.values[0], 7 + 2);  // "1 - (1)"
  EXPECT_EQ(w.values[2], 9 + 2);
  EXPECT_EQ(w.unit, 4 + 2);
  // Names wider than their share are cut in proportion.
  t.rows[0].name = std::string(200, 'x');
  const ListColumnWidths cut = MeasureListColumns(t, Chars, 0, 100, 0.5);
  EXPECT_DOUBLE_EQ(cut.NameWidth(), 50);
  EXPECT_GT(cut.names[2], cut.names[0]);
}

TEST(ListPages, SixteenStationsRunOverSeveralPagesAWholeStationAtATime) {
  const ListTable t = Table(16, 10);
  ListColumnWidths w;
  w.names[0] = w.names[1] = w.names[2] = 50;
  w.unit = 30;
  w.values.assign(64, 20);
  // 150 + 30 of names and unit; 270 of room: 13 columns fit, 12 are taken
  // so that the band ends with a station's last channel.
  const auto bands = ListColumnBands(w, t.columnStation, 450);
  ASSERT_EQ(bands.size(), 6u);
  for (std::size_t b = 0; b + 1 < bands.size(); ++b) {
    EXPECT_EQ(bands[b].second - bands[b].first, 12) << b;
    EXPECT_EQ(bands[b].first % 4, 0) << "a band starts with channel 1";
  }
  EXPECT_EQ(bands.back(), (std::pair<int, int>{60, 64}));
  // Pages: each band down the rows (10 rows, 4 per page: 3 pages).
  ListPageGeometry g{450, 70, 10, 2, 1};
  EXPECT_EQ(ListRowsPerPage(g), 4);
  const auto pages = SplitListPages(t, w, g);
  ASSERT_EQ(pages.size(), 18u);
  EXPECT_EQ(pages[0].firstRow, 0);
  EXPECT_EQ(pages[2].firstRow, 8);
  EXPECT_EQ(pages[2].endRow, 10);
  EXPECT_EQ(pages[2].firstColumn, 0);
  EXPECT_EQ(pages[3].firstColumn, 12);
  EXPECT_EQ(pages[3].firstRow, 0);
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].number, int(i) + 1);
  // Every cell is on exactly one page.
  std::vector<int> seen(64 * 10, 0);
  for (const ListPage& p : pages)
    for (int c = p.firstColumn; c < p.endColumn; ++c)
      for (int r = p.firstRow; r < p.endRow; ++r) ++seen[static_cast<std::size_t>(r * 64 + c)];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 640);
}

TEST(ListPages, EdgesOfTheSplit) {
  ListColumnWidths w;
  w.names[0] = 100;
  w.unit = 10;
  std::vector<int> stations = {1, 1, 1, 1, 2, 2, 2, 2};
  // Room for 3 columns: a station does not fit whole, so it is cut.
  w.values.assign(8, 10);
  auto bands = ListColumnBands(w, stations, 140);
  ASSERT_GE(bands.size(), 3u);
  EXPECT_EQ(bands[0], (std::pair<int, int>{0, 3}));
  // A column wider than any page stands alone on its page.
  w.values = {10, 500, 10};
  bands = ListColumnBands(w, {1, 2, 3}, 140);
  EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
  // Event columns are one per station: any cut is a station's end.
  w.values.assign(5, 10);
  bands = ListColumnBands(w, {17, 18, 19, 20, 21}, 140);
  EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{0, 3}, {3, 5}}));
  // No columns, no rows: one page with the header lines.
  w.values.clear();
  const auto pages = SplitListPages(ListTable{}, w, {300, 100, 10, 2, 1});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].endColumn, 0);
  EXPECT_EQ(pages[0].endRow, 0);
  // A page too small for a row still takes one.
  EXPECT_EQ(ListRowsPerPage({300, 15, 10, 2, 1}), 1);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ListOutput, TheListIsWrittenIntoDataEvenWhenThatFolderWentMissing) {
  test::TempDir dir;
  auto cat = std::make_unique<catalogue::Catalogue>();
  auto store = std::make_unique<catalogue::StationStore>(*cat);
  for (int s : {1, 3}) {
    store->stationExists[s] = 1;
    store->Record(s).SetModelCode("VRXA1");
  }
  store->RebuildLoopLists();
  ParameterListResult list;
  ASSERT_EQ(WriteParameterListFile(*store, *cat, dir.Path(), 1, "c", false, list), 0);
  EXPECT_EQ(Read(ListFilePath(dir.Path())), list.text);
  EXPECT_EQ(list.text.substr(0, 7), "c,\r\n,\r\n");
  EXPECT_EQ(list.table.PrintColumns(), 12);
}

}  // namespace
}  // namespace vrx::output
