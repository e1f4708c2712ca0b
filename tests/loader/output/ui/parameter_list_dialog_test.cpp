// The parameter list dialog on the offscreen platform, against the
// delivered tables: the files it writes, what it prints, the kind list.
#include "loader/output/ui/parameter_list_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_ids.h"
#include "loader/output/parameter_list_output.h"
#include "loader/ui/qt_user_port.h"
#include "tests/loader/delivered_tables.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/loader/sample_stations.h"
#include "tests/support/qt_test_app.h"

namespace vrx::output::ui {
namespace {

// The sample stations 1, 3 and 17 (tests/loader/sample_stations.h).
struct Dialogs : link::test::ContextFixture, ::testing::Test {
  shell::ui::QtUserPort qtPort{nullptr};

  void SetUp() override {
    test::TestApp();
    ASSERT_TRUE(vrx::test::LoadDeliveredTables(ctx.textTable, ctx.catalogue));
    qtPort.SetCodePage("CP1252");
    user.SetCodePage("CP1252");
    vrx::test::DefineSampleStations(ctx.store);
  }
};

TEST_F(Dialogs, ParameterListWritesTheFilesAndPrintsLandscape) {
  ParameterListDialog dlg({ctx.store, ctx.catalogue, ctx.textTable, ctx.port, ctx.paths.workDir},
                          qtPort, nullptr);
  EXPECT_EQ(dlg.windowTitle(), "Parameter List");
  ASSERT_EQ(dlg.KindList()->count(), 5);
  EXPECT_TRUE(dlg.KindList()->isEnabled());
  EXPECT_EQ(dlg.Comment()->text(), "user comment");
  EXPECT_EQ(dlg.Kind(), 1);

  // CSV Disp: the spreadsheet form, opened; the dialog stays.
  std::string opened;
  dlg.openFile = [&](const std::string& path) { return opened = path, true; };
  dlg.Comment()->setText("plant A");
  dlg.show();
  QTest::mouseClick(dlg.CsvButton(), Qt::LeftButton);
  EXPECT_EQ(opened, ListFilePath(ctx.paths.workDir));
  const std::string csv = vrx::test::ReadFileBytes(opened);
  EXPECT_EQ(csv.rfind("plant A,\r\n,\r\n[1],[2],[3],1 - (1),", 0), 0u);
  EXPECT_TRUE(dlg.isVisible());
  // No program for CSV files: text 102.
  dlg.openFile = [](const std::string&) { return false; };
  QTest::mouseClick(dlg.CsvButton(), Qt::LeftButton);
  EXPECT_EQ(user.Messages().back().text, ctx.textTable.GetText(text_id::kFileFailed));

  // Print: the preview gets a landscape printer and the pages show the 12
  // columns. No print job file is left for a workbook that is not there.
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  dlg.preview = [&](QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
    orientation = printer.pageLayout().orientation();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(tmp / "preview.pdf"));
    paint(printer);
  };
  QTest::mouseClick(dlg.PrintButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible()) << "Print closes the dialog";
  EXPECT_EQ(orientation, QPageLayout::Landscape);
  EXPECT_FALSE(std::filesystem::exists(ctx.paths.workDir + "/LDPrint.wrk"));
  EXPECT_EQ(dlg.LastPrint().printColumns, 12);
  EXPECT_GE(dlg.LastPrint().pages, 1);
  EXPECT_EQ(dlg.LastPrint().columnBands, 1);
  // Print writes the plain form.
  EXPECT_EQ(vrx::test::ReadFileBytes(ListFilePath(ctx.paths.workDir)).rfind("plant A,", 0), 0u);
}

// In a Com classification the list is of the Com kind whatever the list
// shows, so the list is greyed; the print shows 8 columns.
TEST_F(Dialogs, ComClassificationGreysTheKindList) {
  ASSERT_EQ(ctx.catalogue.LoadForClassification(catalogue::Classification::Com, ctx.textTable),
            catalogue::kTableOk);
  ctx.store.Reset();
  ctx.store.stationExists[1] = 1;
  ctx.store.Record(1).SetModelCode("VRXCSKD37G");
  ctx.store.RebuildLoopLists();
  ParameterListDialog dlg({ctx.store, ctx.catalogue, ctx.textTable, ctx.port, ctx.paths.workDir},
                          qtPort, nullptr);
  EXPECT_FALSE(dlg.KindList()->isEnabled());
  EXPECT_EQ(dlg.Kind(), 6);
  dlg.preview = [&](QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(tmp / "preview.pdf"));
    paint(printer);
  };
  QTest::mouseClick(dlg.PrintButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.LastPrint().printColumns, 8);
  EXPECT_FALSE(std::filesystem::exists(ctx.paths.workDir + "/LDPrint.wrk"));
}

}  // namespace
}  // namespace vrx::output::ui
