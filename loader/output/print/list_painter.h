#pragma once
// Paints the parameter list's pages (list_pages.h decides what stands on
// each) on any paged device: a printer, the print preview, a PDF file. Qt
// Gui only, so that vrxctl writes a PDF without a display.
#include <QString>
#include <QStringList>
#include <string>

#include "loader/output/list_pages.h"

class QPagedPaintDevice;

namespace vrx::output::print {

// The table with every text decoded from the language's code page.
struct PrintableList {
  QString comment;
  QStringList headers;
  std::vector<int> columnStation;
  struct Row {
    QString group, subgroup, name, unit;
    QStringList values;
  };
  std::vector<Row> rows;
  QString title;  // the kind's name, beside the comment
};
PrintableList DecodeList(const ListTable& table, const std::string& codePage,
                         const std::string& title = {});

// The pages the list takes on the device, as painted.
struct PaintedList {
  int pages = 0;
  int columnBands = 0;
  int printColumns = 0;  // name columns + value columns + unit
};

// Paints every page; the device's page layout (landscape, margins) is
// set by the caller. pages 0 when the painter could not start.
PaintedList PaintParameterList(QPagedPaintDevice& device, const PrintableList& list);

// The pages as they will be painted on a device (for the preview's page
// count and the tests).
std::vector<ListPage> PlanPages(QPagedPaintDevice& device, const PrintableList& list);

// A landscape A4 PDF of the list; 0, or -1 with error set.
int WriteListPdf(const std::string& path, const PrintableList& list, std::string& error);

}  // namespace vrx::output::print
