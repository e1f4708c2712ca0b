/*
 * Turns the measured table into pages. MeasureListColumns gives padded widths, ListColumnBands
 * cuts the value columns into bands that fit beside the names and unit, and ListRowsPerPage gives
 * the row count. SplitListPages walks each column band through all row bands, numbering pages in
 * that order.
 */
#include "loader/output/list_pages.h"

#include <algorithm>

namespace vrx::output {

// Each width starts from its header text and grows to the widest cell. Cells beyond the header
// count are ignored. Padding is added after the maxima. With pageWidth 500 and share 0.45 the
// limit is 225, so names totalling 300 are scaled by 0.75.
ListColumnWidths MeasureListColumns(const ListTable& table,
                                    const std::function<double(const std::string&)>& textWidth,
                                    double padding, double pageWidth, double nameShare) {
  ListColumnWidths w;
  static const char* const kNameHeaders[3] = {"[1]", "[2]", "[3]"};
  for (int i = 0; i < 3; ++i) w.names[i] = textWidth(kNameHeaders[i]);
  w.unit = textWidth("unit");
  w.values.resize(table.headers.size());
  for (std::size_t c = 0; c < table.headers.size(); ++c) w.values[c] = textWidth(table.headers[c]);
  for (const ListRow& row : table.rows) {
    w.names[0] = std::max(w.names[0], textWidth(row.group));
    w.names[1] = std::max(w.names[1], textWidth(row.subgroup));
    w.names[2] = std::max(w.names[2], textWidth(row.name));
    w.unit = std::max(w.unit, textWidth(row.unit));
    for (std::size_t c = 0; c < row.values.size() && c < w.values.size(); ++c)
      w.values[c] = std::max(w.values[c], textWidth(row.values[c]));
  }
  for (double& n : w.names) n += 2 * padding;
  for (double& v : w.values) v += 2 * padding;
  w.unit += 2 * padding;
  const double limit = pageWidth * nameShare;
  if (w.NameWidth() > limit && w.NameWidth() > 0) {
    const double scale = limit / w.NameWidth();
    for (double& n : w.names) n *= scale;
  }
  return w;
}

// Greedy packing: a band always takes its first column, even one wider than the room. With
// stations 1 on columns 0-3 and 2 on 4-7, a band reaching end 6 is cut back to 4. It is not cut
// when the whole band is one station.
std::vector<std::pair<int, int>> ListColumnBands(const ListColumnWidths& widths,
                                                 const std::vector<int>& columnStation,
                                                 double pageWidth) {
  std::vector<std::pair<int, int>> bands;
  const int count = static_cast<int>(widths.values.size());
  const double room = pageWidth - widths.NameWidth() - widths.unit;
  auto stationOf = [&](int c) {
    return c < static_cast<int>(columnStation.size()) ? columnStation[c] : c;
  };
  int first = 0;
  while (first < count) {
    double used = 0;
    int end = first;
    while (end < count && (end == first || used + widths.values[end] <= room))
      used += widths.values[end++];
    // Keep a station's channels together when the band has a whole one.
    if (end < count && stationOf(end) == stationOf(end - 1)) {
      int cut = end;
      while (cut > first && stationOf(cut) == stationOf(cut - 1)) --cut;
      if (cut > first) end = cut;
    }
    bands.emplace_back(first, end);
    first = end;
  }
  // With no value columns the loop never runs, so one empty band is added.
  if (bands.empty()) bands.emplace_back(0, 0);
  return bands;
}

// Whole lines minus header and footer lines, never below one: height 700 with row 14 gives 50 - 3
// = 47 rows.
int ListRowsPerPage(const ListPageGeometry& g) {
  if (g.rowHeight <= 0) return 1;
  const int lines = static_cast<int>(g.height / g.rowHeight) - g.headerLines - g.footerLines;
  return std::max(1, lines);
}

std::vector<ListPage> SplitListPages(const ListTable& table, const ListColumnWidths& widths,
                                     const ListPageGeometry& geometry) {
  std::vector<ListPage> pages;
  const auto bands = ListColumnBands(widths, table.columnStation, geometry.width);
  const int rows = static_cast<int>(table.rows.size());
  const int perPage = ListRowsPerPage(geometry);
  for (int b = 0; b < static_cast<int>(bands.size()); ++b) {
    int rowBand = 0;
    // An empty table still gets one page per column band, covering rows [0, 0); the break stops
    // the loop from repeating it.
    for (int r = 0; r < rows || (r == 0 && rows == 0); r += perPage, ++rowBand) {
      ListPage p;
      p.number = static_cast<int>(pages.size()) + 1;
      p.firstColumn = bands[b].first;
      p.endColumn = bands[b].second;
      p.firstRow = r;
      p.endRow = std::min(rows, r + perPage);
      p.columnBand = b;
      p.rowBand = rowBand;
      pages.push_back(p);
      if (rows == 0) break;
    }
  }
  return pages;
}

}  // namespace vrx::output
