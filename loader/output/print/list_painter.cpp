/*
 * Paints a decoded parameter list onto paged devices. MakePlan measures the texts with the
 * device's font metrics, then lets MeasureListColumns and SplitListPages pick the column widths
 * and each page's rows and column band. PaintPage draws one page: the heading line, the header
 * row, the page's rows and the page number. PaintParameterList and PlanPages both plan with
 * ListFont on the same device, so the planned pages are the painted ones. WriteListPdf paints into
 * a memory buffer and writes the finished PDF in one go.
 */
#include "loader/output/print/list_painter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <cstring>

#include "common/codepage.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace vrx::output::print {

namespace {

// Row height is 1.5 times the font height, and padding is 0.35 of it on each side; a font 30 units
// high gives rows of 45 and padding of 10.5.
constexpr double kFontPoints = 7.5;
constexpr double kRowFactor = 1.5;  // line height over the font's height
constexpr double kPaddingEm = 0.35;

QString Decode(const std::string& bytes, const std::string& codePage) {
  return QString::fromStdString(ToUtf8(bytes, codePage));
}

QFont ListFont(QPagedPaintDevice& device) {
  QFont font(QStringLiteral("Sans Serif"), 1);
  font.setPointSizeF(kFontPoints);
  font.setStyleHint(QFont::SansSerif);
  // Binding the font to the device makes its metrics follow the printer's or PDF's resolution
  // instead of the screen's.
  return QFont(font, &device);
}

// The same table with the decoded texts, for the core's measuring.
ListTable Shape(const PrintableList& list) {
  ListTable t;
  for (const QString& h : list.headers) t.headers.push_back(h.toStdString());
  t.columnStation = list.columnStation;
  for (const auto& r : list.rows) {
    ListRow row;
    row.group = r.group.toStdString();
    row.subgroup = r.subgroup.toStdString();
    row.name = r.name.toStdString();
    row.unit = r.unit.toStdString();
    for (const QString& v : r.values) row.values.push_back(v.toStdString());
    t.rows.push_back(std::move(row));
  }
  return t;
}

struct Plan {
  ListTable shape;
  ListColumnWidths widths;
  ListPageGeometry geometry;
  std::vector<ListPage> pages;
  double padding = 0;
};

Plan MakePlan(QPagedPaintDevice& device, const PrintableList& list, const QFont& font) {
  Plan plan;
  const QFontMetricsF fm(font, &device);
  plan.padding = fm.height() * kPaddingEm;
  plan.geometry.width = device.width();
  plan.geometry.height = device.height();
  plan.geometry.rowHeight = fm.height() * kRowFactor;
  plan.shape = Shape(list);
  plan.widths = MeasureListColumns(
      plan.shape,
      // Whole device units and a little over: the painter's integer metrics
      // must not find the text a hair too wide and cut it.
      [&fm](const std::string& text) {
        // For example, an advance of 41.3 becomes 42 + 2 = 44.
        return std::ceil(fm.horizontalAdvance(QString::fromStdString(text))) + 2;
      },
      plan.padding, plan.geometry.width);
  plan.pages = SplitListPages(plan.shape, plan.widths, plan.geometry);
  return plan;
}

void PaintPage(QPainter& p, const Plan& plan, const PrintableList& list, const ListPage& page) {
  const double h = plan.geometry.rowHeight;
  const double pad = plan.padding;
  // The caption colour fills the whole header row; the names colour fills only the three name
  // cells of body rows.
  const QColor caption(0, 255, 255);
  const QColor names(204, 255, 255);
  double y = 0;
  // Line 1: the comment (and the kind); the CSV's empty line 2 is the gap.
  QFont bold = p.font();
  bold.setBold(true);
  p.save();
  p.setFont(bold);
  // The title follows the comment after four blanks, when there is one.
  const QString head = list.title.isEmpty() ? list.comment : list.comment + "    " + list.title;
  p.drawText(QRectF(0, y, plan.geometry.width, h), Qt::AlignLeft | Qt::AlignVCenter, head);
  p.restore();
  y += h;

  // Line 3 and the rows: the three names, the band's values, the unit.
  p.setPen(QPen(QColor(128, 128, 128), 0));
  // Draws one row across the page's column band [firstColumn, endColumn) and moves y down one row
  // height. value is a callable so that the header and the body rows share the drawing.
  // QStringList::value gives an empty text past the end of the list.
  auto row = [&](const QString n[3], auto value, const QString& unit, bool header) {
    double x = 0;
    p.setPen(QPen(QColor(128, 128, 128), 0));
    for (int i = 0; i < 3; ++i) {
      const QRectF r(x, y, plan.widths.names[i], h);
      p.setPen(QPen(QColor(128, 128, 128), 0));
      p.fillRect(r, header ? caption : names);
      p.drawRect(r);
      p.setPen(Qt::black);
      p.drawText(
          r.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
          p.fontMetrics().elidedText(n[i], Qt::ElideRight, static_cast<int>(r.width() - 2 * pad)));
      x += plan.widths.names[i];
    }
    for (int c = page.firstColumn; c < page.endColumn; ++c) {
      const QRectF r(x, y, plan.widths.values[static_cast<std::size_t>(c)], h);
      p.setPen(QPen(QColor(128, 128, 128), 0));
      if (header) p.fillRect(r, caption);
      p.drawRect(r);
      p.setPen(Qt::black);
      p.drawText(
          r.adjusted(pad, 0, -pad, 0),
          (header ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter | Qt::TextSingleLine,
          value(c));
      x += r.width();
    }
    const QRectF r(x, y, plan.widths.unit, h);
    p.setPen(QPen(QColor(128, 128, 128), 0));
    if (header) p.fillRect(r, caption);
    p.drawRect(r);
    p.setPen(Qt::black);
    p.drawText(r.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               unit);
    y += h;
  };
  const QString headerNames[3] = {QStringLiteral("[1]"), QStringLiteral("[2]"),
                                  QStringLiteral("[3]")};
  row(
      headerNames, [&](int c) { return list.headers.value(c); }, QStringLiteral("unit"), true);
  // Only the rows [firstRow, endRow) of this page are painted, and the header row repeats on every
  // page.
  for (int i = page.firstRow; i < page.endRow; ++i) {
    const auto& r = list.rows[static_cast<std::size_t>(i)];
    const QString n[3] = {r.group, r.subgroup, r.name};
    row(
        n, [&](int c) { return r.values.value(c); }, r.unit, false);
  }
  // The page number at the foot.
  p.setPen(Qt::black);
  p.drawText(QRectF(0, plan.geometry.height - h, plan.geometry.width, h),
             Qt::AlignHCenter | Qt::AlignVCenter,
             QStringLiteral("%1 / %2").arg(page.number).arg(plan.pages.size()));
}

}  // namespace

PrintableList DecodeList(const ListTable& table, const std::string& codePage,
                         const std::string& title) {
  PrintableList out;
  out.comment = Decode(table.comment, codePage);
  out.title = Decode(title, codePage);
  for (const std::string& h : table.headers) out.headers << Decode(h, codePage);
  out.columnStation = table.columnStation;
  for (const ListRow& r : table.rows) {
    PrintableList::Row row;
    row.group = Decode(r.group, codePage);
    row.subgroup = Decode(r.subgroup, codePage);
    row.name = Decode(r.name, codePage);
    row.unit = Decode(r.unit, codePage);
    for (const std::string& v : r.values) row.values << Decode(v, codePage);
    out.rows.push_back(std::move(row));
  }
  return out;
}

std::vector<ListPage> PlanPages(QPagedPaintDevice& device, const PrintableList& list) {
  return MakePlan(device, list, ListFont(device)).pages;
}

PaintedList PaintParameterList(QPagedPaintDevice& device, const PrintableList& list) {
  PaintedList painted;
  const QFont font = ListFont(device);
  const Plan plan = MakePlan(device, list, font);
  QPainter p;
  // If the painter cannot begin, nothing is painted and pages stays 0, which WriteListPdf treats
  // as failure.
  if (!p.begin(&device)) return painted;
  p.setFont(font);
  for (std::size_t i = 0; i < plan.pages.size(); ++i) {
    // begin already opened the first page, so a new page is started only before each later page.
    if (i > 0) device.newPage();
    PaintPage(p, plan, list, plan.pages[i]);
  }
  p.end();
  painted.pages = static_cast<int>(plan.pages.size());
  // The band count is read from the last page's columnBand, taken as numbered from 0.
  painted.columnBands = plan.pages.empty() ? 0 : plan.pages.back().columnBand + 1;
  // The 4 extra columns are the three name columns and the unit.
  painted.printColumns = static_cast<int>(list.headers.size()) + 4;
  return painted;
}

int WriteListPdf(const std::string& path, const PrintableList& list, std::string& error) {
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&bytes);
    // At 300 dots per inch on landscape A4 with 10 mm margins, the device's width and height set
    // the geometry that MakePlan splits into pages.
    pdf.setResolution(300);
    pdf.setCreator(QStringLiteral("VRX loader"));
    pdf.setTitle(list.comment);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                  QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    if (PaintParameterList(pdf, list).pages == 0) {
      error = "the pages cannot be painted";
      return -1;
    }
  }
  // Replaced whole, as every file the program writes.
  const QByteArray& data = bytes.data();
  // A non-zero result is an errno, which FileErrorText turns into the message.
  if (const int e = platform::WriteFileAtomically(
          path, std::string_view(data.constData(), static_cast<std::size_t>(data.size())))) {
    error = "cannot write " + path + ": " + platform::FileErrorText(path, e);
    return -1;
  }
  return 0;
}

}  // namespace vrx::output::print
