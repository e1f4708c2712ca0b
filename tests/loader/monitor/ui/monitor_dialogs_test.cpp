// The status and related screens on the offscreen platform: the delivered
// pictures and what a broken one does, the bars of ModuleStatusDialog, and RelatedParametersDialog
// opened from the sheet's context menu against the delivered tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/editing/ui/parameter_sheet_view.h"
#include "loader/editing/ui/value_input_dialog.h"
#include "loader/monitor/ui/module_status_dialog.h"
#include "loader/monitor/ui/picture_loader.h"
#include "loader/monitor/ui/related_parameters_dialog.h"
#include "loader/monitor/ui/window_closer.h"
#include "loader/setup/initial_values.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"
#include "platform/regular_file.h"
#include "tests/loader/delivered_tables.h"
#include "tests/loader/link/link_fixture.h"
#include "tests/support/qt_test_app.h"
#include "tools/outline_groups.h"

namespace vrx::monitor::ui {
namespace {

using vrx::test::WaitFor;

// Returns the share folder followed by "/file/language" and the number, for example
// ".../file/language2".
QString LanguageDir(int n) {
  return QString::fromStdString(vrx::test::ShareDir()) + "/file/language" + QString::number(n);
}

// Gives an empty array when the file cannot be opened, so later size and content checks fail
// instead of crashing.
QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every picture the screens and the definition tables name is delivered in
// both languages, and reads at its drawn size.
TEST(DeliveredPictures, EveryNamedPictureReadsInBothLanguages) {
  test::TestApp();
  for (int lang : {1, 2}) {
    const QString dir = LanguageDir(lang);
    // Status bar pictures must decode at 52 x 116 pixels; the related-screen pictures must decode
    // at 640 x 320.
    for (const char* file : StatusPictureFiles()) {
      const QImage image = LoadPicture(dir + "/" + file, PictureKind::Bitmap);
      EXPECT_EQ(image.size(), QSize(52, 116)) << file << " language" << lang;
    }
    for (const char* name : {"pid.bmp", "alarm.bmp", "input.bmp", "inrange.bmp", "ct.jpg"}) {
      const QImage image = LoadPicture(dir + "/BMP/" + name, PictureKindOf(name));
      EXPECT_EQ(image.size(), QSize(640, 320)) << name << " language" << lang;
    }
    // The manual is checked only for the PDF signature at its start, not decoded.
    EXPECT_TRUE(FileBytes(dir + "/BMP/VRX_manual.pdf").startsWith("%PDF-")) << lang;
  }
  // Every picture column of the delivered definition tables names a file
  // that is there and, for a picture, reads.
  for (int lang : {1, 2}) {
    const QString dir = LanguageDir(lang);
    // Each language uses a fresh catalogue. One heap-held ParaDef is handed to
    // ForEachDefinitionRow for all the rows of every table.
    catalogue::Catalogue catalogue;
    int named = 0;
    for (const char* table : {"AddContList.csv", "AddEventList.csv", "AddAnalogList.csv",
                              "AddComList.csv", "AddProfComList.csv", "AddEthComList.csv"}) {
      std::string file;
      ASSERT_EQ(platform::ReadRegularFile(dir.toStdString() + "/" + table, file), 0) << table;
      auto row = std::make_unique<catalogue::ParaDef>();
      catalogue.ForEachDefinitionRow(file, *row, [&](catalogue::ParaDef& r) {
        const std::string name = r.picture;
        if (name.empty()) return true;
        ++named;
        const QString path = dir + "/BMP/" + QString::fromStdString(name);
        const PictureKind kind = PictureKindOf(name);
        // Documents only need to exist; bitmaps and JPEGs must also decode to a non-null image.
        if (kind == PictureKind::Document)
          EXPECT_TRUE(QFile::exists(path)) << name;
        else
          EXPECT_FALSE(LoadPicture(path, kind).isNull()) << name << " language" << lang;
        return true;
      });
    }
    // At least 21 named pictures per language must be found, so a walk that saw no rows cannot
    // pass.
    EXPECT_GT(named, 20);
  }
  // The two languages carry their own words.
  EXPECT_NE(FileBytes(LanguageDir(1) + "/BMP/pid.bmp"), FileBytes(LanguageDir(2) + "/BMP/pid.bmp"));
}

// A missing, truncated or hostile file gives no picture, and no crash.
TEST(BrokenPictures, GiveNoPicture) {
  test::TestApp();
  vrx::test::TempDir tmp;
  // Real delivered files are the seeds for the damaged copies. The size checks make sure the cuts
  // and offsets below fall inside real data.
  const QByteArray bmp = FileBytes(LanguageDir(2) + "/BMP/pid.bmp");
  const QByteArray jpg = FileBytes(LanguageDir(2) + "/BMP/ct.jpg");
  ASSERT_GT(bmp.size(), 1000);
  ASSERT_GT(jpg.size(), 1000);
  // A bitmap header that claims a picture of 100000 x 100000 pixels.
  QByteArray huge = bmp.left(54);
  const auto put32 = [&huge](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(18, 100000);
  put32(22, 100000);
  // 4096 bytes of real pixel data follow the forged header, far too few for the claimed size.
  huge += bmp.mid(54, 4096);
  QByteArray badOffset = bmp;
  // Offset 10 holds the start of the pixel data; all 0xFF puts it beyond any file.
  for (int i = 0; i < 4; ++i) badOffset[10 + i] = '\xFF';  // pixel data far past the end
  QByteArray paletteBomb = bmp.left(54);
  // Bits per pixel is a 16-bit field at offset 28, hence the zero at 29. The colour count sits at
  // offset 46.
  paletteBomb[28] = 8;  // 8 bits per pixel, so a palette follows ...
  paletteBomb[29] = 0;
  for (int i = 0; i < 4; ++i) paletteBomb[46 + i] = '\xFF';  // ... of 4 billion colours
  struct Case {
    const char* name;
    QByteArray bytes;
    PictureKind kind;
  };
  // The cases cover empty and truncated files, forged headers, content of the wrong format for its
  // extension, a PDF named as a JPEG, and a Document kind, which must yield no image even for
  // valid bitmap bytes.
  const Case cases[] = {
      {"empty.bmp", QByteArray(), PictureKind::Bitmap},
      {"header-only.bmp", bmp.left(14), PictureKind::Bitmap},
      {"info-header.bmp", bmp.left(54), PictureKind::Bitmap},
      {"half.bmp", bmp.left(bmp.size() / 2), PictureKind::Bitmap},
      {"huge.bmp", huge, PictureKind::Bitmap},
      {"offset.bmp", badOffset, PictureKind::Bitmap},
      {"palette.bmp", paletteBomb, PictureKind::Bitmap},
      {"garbage.bmp", QByteArray(5000, '\x5A'), PictureKind::Bitmap},
      {"jpeg-named.bmp", jpg, PictureKind::Bitmap},
      {"bitmap-named.jpg", bmp, PictureKind::Jpeg},
      {"header.jpg", jpg.left(20), PictureKind::Jpeg},
      {"half.jpg", jpg.left(jpg.size() / 2), PictureKind::Jpeg},
      {"pdf.jpg", QByteArray("%PDF-1.4\n%garbage"), PictureKind::Jpeg},
      {"any.pdf", bmp, PictureKind::Document},
  };
  // Each case is written under the temporary folder with its own name, then loaded with its stated
  // kind.
  for (const Case& c : cases) {
    const QString path = QString::fromStdString(tmp / c.name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    const QImage image = LoadPicture(path, c.kind);
    EXPECT_TRUE(image.isNull()) << c.name << " gave " << image.width() << "x" << image.height();
  }
  EXPECT_TRUE(
      LoadPicture(QString::fromStdString(tmp / "missing.bmp"), PictureKind::Bitmap).isNull());
  // Nothing in a picture's place holds the screen up.
  ASSERT_EQ(::mkfifo((tmp / "fifo.bmp").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", tmp / "zero.jpg");
  const vrx::test::HangDeadline deadline(20);
  EXPECT_TRUE(LoadPicture(QString::fromStdString(tmp / "fifo.bmp"), PictureKind::Bitmap).isNull());
  EXPECT_TRUE(LoadPicture(QString::fromStdString(tmp / "zero.jpg"), PictureKind::Jpeg).isNull());
}

TEST(ViewerWindows, TitlesNameTheDocument) {
  // The document name must appear exactly, including case, somewhere in the title, as the viewer
  // prefixes and suffixes show. An empty name matches nothing.
  EXPECT_TRUE(TitleNamesDocument("VRX_manual.pdf - Document Viewer", "VRX_manual.pdf"));
  EXPECT_TRUE(TitleNamesDocument("mupdf: VRX_manual.pdf (1/4)", "VRX_manual.pdf"));
  EXPECT_FALSE(TitleNamesDocument("vrx_manual.PDF", "VRX_manual.pdf"));
  EXPECT_FALSE(TitleNamesDocument("Related Parameters", ""));
}

struct StatusScreen : ::testing::Test {
  shell::ui::QtUserPort port{test::TestApp()};
  catalogue::TextTable texts;
  // Loads the delivered language-2 texts and sets CP1252, so the dialog titles and button words
  // compare as plain English strings.
  void SetUp() override {
    std::string table;
    ASSERT_EQ(platform::ReadRegularFile(LanguageDir(2).toStdString() + "/NameStringTBL.csv", table),
              0);
    texts.Parse(table, {});
    port.SetCodePage("CP1252");
  }
  // Every station slot gets the address slot + 1, and the two extra slots get 64 and 128. Listed
  // slots get their picture. Those not showing the error picture also get the model code, padded
  // with spaces, and status 'R'. Error slots keep an empty code.
  static ModuleStatus With(const std::vector<std::pair<int, int>>& slotPictures) {
    ModuleStatus s;
    for (int i = 0; i < kStationSlots; ++i) s.modules[i].address = i + 1;
    s.modules[kSlot64].address = 64;
    s.modules[kSlot128].address = 128;
    const std::string code = "VRXASKK00GC  ";
    for (const auto& [slot, picture] : slotPictures) {
      s.modules[slot].picture = picture;
      if (picture == kErrorPicture) continue;
      for (int i = 0; i < kModelCodeCells; ++i)
        s.modules[slot].modelCode[i] = static_cast<unsigned char>(code[i]);
      s.modules[slot].status[0] = 'R';
    }
    return s;
  }
};

TEST_F(StatusScreen, OneRowForFewBarsWithTheirPicturesNumbersAndLabels) {
  // Stations 1 and 2, station 17 silent.
  const ModuleStatus s = With({{0, 0}, {1, 2}, {16, kErrorPicture}});
  ModuleStatusDialog dlg(texts, port, s, LanguageDir(2).toStdString());
  EXPECT_EQ(dlg.windowTitle(), "Module Status");
  EXPECT_EQ(dlg.CancelButton()->text(), "Cancel");
  EXPECT_FALSE(dlg.SecondRowShown());
  EXPECT_TRUE(dlg.PictureAt(17)->isHidden());
  EXPECT_EQ(dlg.NumberAt(0)->text(), "1");
  EXPECT_EQ(dlg.NumberAt(2)->text(), "17");
  EXPECT_EQ(dlg.PictureIndexAt(2), kErrorPicture);
  EXPECT_EQ(dlg.PictureIndexAt(3), kNoBar);
  // The label is built from parts of the model code plus the status letter. An error bar with an
  // empty code keeps only the separators.
  EXPECT_EQ(dlg.LabelAt(0)->text(), "SKK0\n -0GC  \nR");
  EXPECT_EQ(dlg.LabelAt(2)->text(), "\n -\n");
  // The error picture is the one drawn for it, stretched to the control.
  ASSERT_FALSE(dlg.Picture(kErrorPicture).isNull());
  // Both images are converted to RGB32 so that only the pixels are compared.
  EXPECT_EQ(dlg.PictureAt(2)->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
            dlg.Picture(kErrorPicture).convertToFormat(QImage::Format_RGB32));
  EXPECT_TRUE(dlg.PictureAt(3)->pixmap().isNull());
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl1008"), dlg.PictureAt(0));
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl1013"), dlg.PictureAt(4));
}

TEST_F(StatusScreen, EighteenBarsShowTheSecondRowStartingAfterAddress64) {
  // 18 bars do not fit one row. The address-64 slot is listed first and takes position 0, so slot
  // 16 (address 17) lands at position 17 on the second row.
  std::vector<std::pair<int, int>> bars = {{kSlot64, 5}};
  for (int s = 0; s < 17; ++s) bars.push_back({s, 0});
  const ModuleStatus s = With(bars);
  ModuleStatusDialog dlg(texts, port, s, LanguageDir(2).toStdString());
  EXPECT_TRUE(dlg.SecondRowShown());
  EXPECT_FALSE(dlg.PictureAt(17)->isHidden());
  EXPECT_EQ(dlg.NumberAt(0)->text(), "64");
  EXPECT_EQ(dlg.NumberAt(17)->text(), "17");
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl1026"), dlg.PictureAt(17));
  // A missing picture folder: bars without pictures, nothing else changes.
  ModuleStatusDialog bare(texts, port, s, "/nonexistent");
  EXPECT_TRUE(bare.Picture(0).isNull());
  EXPECT_TRUE(bare.PictureAt(0)->pixmap().isNull());
  EXPECT_EQ(bare.NumberAt(0)->text(), "64");
}

// Loads the delivered language-2 tables and initial values for two stations with the same model
// code, then shows a 900 x 400 sheet view. The view is dropped in TearDown, before the session and
// port it was built with are destroyed.
struct RelatedScreenWindow : link::test::ContextFixture, ::testing::Test {
  transfer::TransferEngine engine{ctx.link, ctx.store, ctx.catalogue, ctx.meter};
  editing::EditingSession session{editing::SessionSurroundings{
      ctx.store, ctx.catalogue, ctx.textTable, ctx.link, ctx.sheet, engine, ctx.port}};
  shell::ui::QtUserPort qtPort{test::TestApp()};
  std::unique_ptr<editing::ui::ParameterSheetView> view;
  int row = -1;

  void SetUp() override {
    const std::string lang = LanguageDir(2).toStdString();
    ctx.paths.workDir = vrx::test::ShareDir();
    ctx.languageFolder = "language2";
    ASSERT_TRUE(vrx::test::LoadDeliveredTables(ctx.textTable, ctx.catalogue, lang));
    qtPort.SetCodePage("CP1252");
    user.SetCodePage("CP1252");
    setup::StationCodes codes;
    codes[1] = "VRXASKK00GC";
    codes[2] = "VRXASKK00GC";
    ASSERT_TRUE(setup::FillInitialValues(ctx.store, ctx.catalogue, 1, &codes));
    view = std::make_unique<editing::ui::ParameterSheetView>(nullptr, qtPort, session);
    view->resize(900, 400);
    view->show();
  }
  void TearDown() override { view.reset(); }
  // Shows the group holding id and opens the context menu on its cell of column.
  void PickRow(const std::string& id, int column) {
    // Searches the Control outline groups for the id. After ShowGroup, the id's index in its group
    // is used as the sheet row, and OnInitialUpdate runs before the context menu is opened on that
    // cell.
    for (const auto& g : tools::OutlineGroups(ctx.catalogue, catalogue::sheet_kind::Control))
      for (std::size_t i = 0; i < g.ids.size(); ++i)
        if (g.ids[i] == id) {
          tools::ShowGroup(ctx.catalogue, ctx.sheet, catalogue::sheet_kind::Control, g);
          view->OnInitialUpdate();
          row = static_cast<int>(i);
          ASSERT_TRUE(view->Operations().OpenContextAt({column, row}, false));
          return;
        }
    // Reached only when no group lists the id.
    FAIL() << "no group holds " << id;
  }
  // Uses the row set by PickRow, so PickRow must run first.
  std::unique_ptr<RelatedParametersDialog> Open(int column) {
    return std::make_unique<RelatedParametersDialog>(session, qtPort, row, column);
  }
};

TEST_F(RelatedScreenWindow, BitmapPictureHidesManual) {
  PickRow("PBAND", 1);
  auto dlg = Open(1);
  EXPECT_EQ(dlg->windowTitle(), "Related Parameters");
  EXPECT_EQ(dlg->Core().Picture(), "pid.bmp");
  EXPECT_EQ(dlg->Picture().size(), QSize(640, 320));
  EXPECT_FALSE(dlg->PictureArea()->pixmap().isNull());
  EXPECT_TRUE(dlg->ManualButton()->isHidden());
  // Station 1, column 1: (1 - 1) * 4 + 1 = 1.
  EXPECT_EQ(dlg->Core().Loop(), 1);
  // The picked parameter starts selected.
  EXPECT_EQ(ctx.sheet.relatedRows[dlg->Core().SelectedRow()].Id(), "PBAND");
  ASSERT_GT(dlg->Core().RowCount(), 0);
  // Every related row belongs to the same group as the picked sheet row.
  for (int r = 0; r < dlg->Core().RowCount(); ++r)
    EXPECT_EQ(ctx.sheet.relatedRows[r].groupNo, ctx.sheet.sheetRows[row].groupNo);
}

TEST_F(RelatedScreenWindow, JpegPictureAndDocumentWithManual) {
  PickRow("HBSP", 2);
  auto jpeg = Open(2);
  EXPECT_EQ(jpeg->Core().Kind(), PictureKind::Jpeg);
  EXPECT_EQ(jpeg->Picture().size(), QSize(640, 320));
  EXPECT_TRUE(jpeg->ManualButton()->isHidden());

  PickRow("CTRLMODE", 0);
  auto doc = Open(0);
  EXPECT_EQ(doc->Core().Kind(), PictureKind::Document);
  EXPECT_TRUE(doc->Picture().isNull());
  EXPECT_TRUE(doc->PictureArea()->isHidden());
  EXPECT_FALSE(doc->ManualButton()->isHidden());
  EXPECT_TRUE(doc->ManualButton()->isEnabled());
  EXPECT_EQ(doc->ManualButton()->text(), "Manual");
  // The openDocument hook replaces the real viewer, so the click only records the path it would
  // open.
  QString opened;
  doc->openDocument = [&opened](const QString& path) {
    opened = path;
    return true;
  };
  QTest::mouseClick(doc->ManualButton(), Qt::LeftButton);
  EXPECT_TRUE(opened.endsWith("/file/language2/BMP/VRX_manual.pdf")) << opened.toStdString();
  // A document that is not there is not opened.
  ctx.languageFolder = "language9";
  ctx.catalogue.SetLanguageDir(ctx.LanguageDir());  // as a language switch does
  opened.clear();
  EXPECT_FALSE(doc->OpenManual());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RelatedScreenWindow, ItemThreeTenEditsAValueThroughTheValueDialog) {
  PickRow("PBAND", 1);
  view->relatedScreen = true;
  // RunCommand(310) blocks in the modal related dialog. The zero-delay timers below therefore run
  // inside that modal loop. The nested timer likewise runs inside the value dialog's loop, which
  // the Return on the list opens.
  view->openRelated = [this] { RunRelatedScreen(qtPort, session, *view); };
  auto menu = view->BuildContextMenu({1, row});
  QAction* item = nullptr;
  // The related-screen item is found by its action data 310, not by its caption.
  for (QAction* a : menu->actions())
    if (a->data().toInt() == 310) item = a;
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());

  // Column 1's register of the picked row. The related row selected at opening must use the same
  // register.
  const int reg = ctx.sheet.sheetRows[row].reg[1];
  bool edited = false, closed = false;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(WaitFor(
        [] { return dynamic_cast<RelatedParametersDialog*>(QApplication::activeModalWidget()); }));
    auto* dlg = dynamic_cast<RelatedParametersDialog*>(QApplication::activeModalWidget());
    // The picked row starts selected: Enter edits it.
    const int related = dlg->Core().SelectedRow();
    ASSERT_EQ(ctx.sheet.relatedRows[related].reg[1], reg);
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(WaitFor([] {
        return dynamic_cast<editing::ui::ValueInputDialog*>(QApplication::activeModalWidget());
      }));
      auto* input = dynamic_cast<editing::ui::ValueInputDialog*>(QApplication::activeModalWidget());
      input->ValueEdit()->selectAll();
      // selectAll first, so the typed text replaces the current value instead of being appended to
      // it.
      QTest::keyClicks(input->ValueEdit(), "12.5");
      QTest::keyClick(input->ValueEdit(), Qt::Key_Return);
      edited = true;
    });
    QTest::keyClick(dlg->List(), Qt::Key_Return);
    EXPECT_EQ(dlg->Core().View(related).value, "12.5");
    EXPECT_EQ(dlg->Core().View(related).mark, catalogue::kMarkChanged);
    EXPECT_TRUE(dlg->Core().ValueWritten());
    // A command poll that re-read the station refreshes the open screen.
    const int other = related == 0 ? 1 : 0;
    ctx.store.StoreValue(1, ctx.sheet.relatedRows[other].reg[1], 77);
    ASSERT_TRUE(view->afterPoll);
    view->afterPoll();
    EXPECT_EQ(ctx.sheet.relatedValues[other], 77);
    closed = true;
    dlg->CancelButton()->click();
  });
  view->RunCommand(310);
  // Closing the screen clears the sheet's afterPoll hook.
  EXPECT_FALSE(view->afterPoll);  // the screen is closed
  EXPECT_TRUE(edited);
  EXPECT_TRUE(closed);
  std::uint16_t v = 0;
  ctx.store.ReadValue(1, reg, v);
  // "12.5" is stored as the raw value 125, one decimal place scaled away.
  EXPECT_EQ(v, 125);
  // The sheet shows it after the screen closed (the store told it).
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(view->Operations().CellText({1, row}), "12.5");
}

}  // namespace
}  // namespace vrx::monitor::ui
