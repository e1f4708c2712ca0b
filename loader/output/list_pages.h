#pragma once
// The printed form of the parameter list: the table cut into pages. A page
// holds a band of rows and a band of loop columns; the header lines and the
// three name columns (and the unit at the right) stand on every page, so a
// page of a wide list reads on its own. Pages run down the rows first, then
// over to the next band of columns, as spreadsheets print. Only numbers
// here: the painter measures the texts and draws what this decides.
#include <functional>
#include <string>
#include <vector>

namespace vrx::output {

// The list as rows of fields (the same fields the CSV text holds).
struct ListRow {
  std::string group, subgroup, name;  // the outline's two fields and the parameter's name
  std::vector<std::string> values;    // one per column
  std::string unit;
};
struct ListTable {
  std::string comment;               // line 1
  std::vector<std::string> headers;  // line 3, one per column ("1 - (1)", "17", or empty)
  std::vector<int> columnStation;    // the station of each column
  std::vector<ListRow> rows;
  // The columns of the print job: the three names, the values, the unit.
  int PrintColumns() const { return static_cast<int>(headers.size()) + 4; }
};

// Widths in the painter's units (points, pixels: whatever it measures in).
struct ListColumnWidths {
  double names[3] = {0, 0, 0};
  std::vector<double> values;
  double unit = 0;
  double NameWidth() const { return names[0] + names[1] + names[2]; }
};

// The widths the texts need with padding on both sides: the widest of the
// header (the three name headers "[1]", "[2]", "[3]", "unit") and the
// cells. The three name columns together take at most nameShare of the
// page width; wider names are cut (the painter elides them) in proportion.
ListColumnWidths MeasureListColumns(const ListTable& table,
                                    const std::function<double(const std::string&)>& textWidth,
                                    double padding, double pageWidth, double nameShare = 0.45);

struct ListPageGeometry {
  double width = 0;      // printable width
  double height = 0;     // printable height
  double rowHeight = 0;  // every line of the table, header lines included
  int headerLines = 2;   // comment line and column header line
  int footerLines = 1;   // the page number
};

struct ListPage {
  int number = 0;                      // 1-based
  int firstColumn = 0, endColumn = 0;  // value columns [first, end)
  int firstRow = 0, endRow = 0;        // table rows [first, end)
  int columnBand = 0, rowBand = 0;
};

// Bands of value columns that fit beside the names and the unit. A band
// ends at a station's last channel when it holds at least one whole
// station; a column too wide for any page gets a page of its own. An empty
// list has one band with no columns.
std::vector<std::pair<int, int>> ListColumnBands(const ListColumnWidths& widths,
                                                 const std::vector<int>& columnStation,
                                                 double pageWidth);
// Rows per page: at least one.
int ListRowsPerPage(const ListPageGeometry& geometry);
// Every page in print order.
std::vector<ListPage> SplitListPages(const ListTable& table, const ListColumnWidths& widths,
                                     const ListPageGeometry& geometry);

}  // namespace vrx::output
