// The viewer's window on the offscreen platform: a running viewer found and
// closed by another process as the loader does it, the passive window, the
// menu and the scale selectors.
#include "viewer/ui/trend_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/shared_block.h"
#include "tests/platform/peer.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_env.h"

namespace vrx::viewer::ui {
namespace {

// Every row in order, as the loader's table has them (a row searched for
// is a plain substring, so a table with holes finds "6," inside "136,").
std::string Table() {
  const std::map<int, std::string> known{{1, "&File"},      {4, "E&xit"},       {17, "&Help"},
                                         {18, "&About..."}, {68, "Group name"}, {135, "Pen"},
                                         {136, "Scale"},    {137, "St - Ch"},   {138, "Item"},
                                         {139, "Value"},    {140, "Unit"}};
  std::string s;
  for (int n = 1; n <= 149; ++n) {
    auto it = known.find(n);
    s += std::to_string(n) + "," + (it != known.end() ? it->second : "T" + std::to_string(n)) +
         "\r\n";
  }
  return s;
}

class TrendWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    names.Parse(Table());
  }

  // A buffer the loader has prepared and sampled: pen 1 and pen 3 in use.
  trend::TrendBuffer* MakeBuffer(const std::string& name) {
    EXPECT_EQ(block.Create(run, name, trend::kTrendBufferSize), 0);
    auto* b = static_cast<trend::TrendBuffer*>(block.Data());
    std::strcpy(b->groupName, "Dryer");
    for (int k : {0, 2}) {
      trend::TrendPen& p = b->pens[k];
      p.defined = p.sampled = 1;
      p.station = 1;
      p.channel = k;
      p.decimals = 1;
      p.scaleMax = k == 0 ? 400 : 200000;
      std::strcpy(p.itemName, k == 0 ? "PV" : "Total");
      std::strcpy(p.unitText, "degC");
      for (int i = 0; i < trend::kRingSlots; ++i) p.samples[i] = trend::kNoSample;
      p.samples[0] = 123.45;
    }
    std::strcpy(b->timeStamps[0], "2026/12/16 10:00:00");
    b->lastIndex = 0;
    b->headerReady = 1;
    b->viewerOpen = 1;  // set by the loader once it started the viewer
    return b;
  }

  QLabel* Label(QWidget& w, const char* name) {
    return w.findChild<QLabel*>(QString::fromUtf8(name));
  }

  test::TempDir dir;
  const std::string run = dir / "run";
  test::ScopedEnv env{"VRX_RUNTIME_DIR", run};
  NameTable names;
  platform::SharedBlock block;
};

TEST_F(TrendWindow, ShowsTheBufferAndClosesWhenTheLoaderAsks) {
  trend::TrendBuffer* b = MakeBuffer("VRXLD_LDTrBuf2");
  const ViewerLaunch launch = ParseViewerParams({"/0", "/2"});
  ui::TrendWindow frame(launch, names, "CP1252", run);
  frame.show();
  ASSERT_EQ(frame.StartView(), 0);
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("TrendDisplay - Trend1_2"));
  EXPECT_TRUE(frame.View()->Ready());
  EXPECT_TRUE(frame.View()->TimerActive());
  // Shown at once, not a second later.
  EXPECT_EQ(Label(frame, "groupName")->text(), QStringLiteral("Dryer"));
  EXPECT_EQ(Label(frame, "loop1")->text(), QStringLiteral("2 - 1"));
  EXPECT_EQ(Label(frame, "item3")->text(), QStringLiteral("Total"));
  EXPECT_EQ(Label(frame, "value1")->text(), QStringLiteral("123.5"));
  EXPECT_EQ(Label(frame, "item2")->text(), QString());

  // The loader writes a new sample; the next second shows it.
  b->pens[0].samples[1] = 7;
  b->pens[2].samples[1] = trend::kNoSample;
  b->lastIndex = 1;
  frame.View()->Refresh();
  EXPECT_EQ(Label(frame, "value1")->text(), QStringLiteral("7.0"));
  EXPECT_EQ(Label(frame, "value3")->text(), QStringLiteral("-"));

  // Another process (the loader) finds the window by its title and asks it
  // to close: the window closes as by its close box and clears viewerOpen.
  test::Peer loader;
  EXPECT_EQ(loader.Ask("find TrendDisplay - Trend1_2"), "found");
  EXPECT_EQ(loader.Ask("find TrendDisplay - Trend"), "none");
  EXPECT_EQ(loader.Ask("close TrendDisplay - Trend1_2"), "closed");
  QTRY_VERIFY_WITH_TIMEOUT(!frame.isVisible(), 10000);
  EXPECT_EQ(b->viewerOpen, 0);
  EXPECT_FALSE(frame.View()->TimerActive());
  EXPECT_EQ(loader.Ask("find TrendDisplay - Trend1_2"), "none");
}

TEST_F(TrendWindow, ScaleSelectorChoosesThePenOfTheValueLabels) {
  MakeBuffer("LDTrendBuffer");
  ui::TrendWindow frame(ParseViewerParams({}), names, "CP1252", run);
  frame.show();
  ASSERT_EQ(frame.StartView(), 0);
  EXPECT_EQ(frame.View()->Frame().valueLabels[0].text, "400.0");
  auto* scale3 = frame.findChild<QRadioButton*>(QStringLiteral("scale3"));
  ASSERT_NE(scale3, nullptr);
  QTest::mouseClick(scale3, Qt::LeftButton);
  EXPECT_EQ(frame.View()->ScalePen(), 2);
  EXPECT_EQ(frame.View()->Frame().valueLabels[0].text, "200.0");
  EXPECT_TRUE(frame.View()->Frame().thousands);
  QTest::mouseClick(frame.findChild<QRadioButton*>(QStringLiteral("scale8")), Qt::LeftButton);
  EXPECT_EQ(frame.View()->Frame().valueLabels[0].text, "0");  // pen 8 is not in use
}

TEST_F(TrendWindow, BufferThatCannotBeOpenedLeavesAPassiveWindow) {
  // A block of that name that is not a trend buffer.
  ASSERT_EQ(block.Create(run, "VRXLD1_LDTrBuf3", 100), 0);
  ui::TrendWindow frame(ParseViewerParams({"/1", "/3"}), names, "CP1252", run);
  frame.show();
  EXPECT_EQ(frame.StartView(), EINVAL);
  EXPECT_FALSE(frame.View()->Ready());
  EXPECT_FALSE(frame.View()->TimerActive());
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("TrendDisplay - Trend2_3"));
  EXPECT_TRUE(frame.Registered());  // the loader still finds it
  bool groupLabel = false;
  for (QLabel* l : frame.findChildren<QLabel*>()) groupLabel |= l->text() == "Group name";
  EXPECT_TRUE(groupLabel);
  frame.View()->Refresh();  // nothing to read, nothing happens
  EXPECT_EQ(Label(frame, "groupName")->text(), QString());
  frame.close();
}

TEST_F(TrendWindow, MenuCaptionsFromTheNameTableAndTheAboutBox) {
  ui::TrendWindow frame(ParseViewerParams({}), names, "CP1252", std::string());
  const QList<QAction*> menus = frame.menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
  EXPECT_EQ(menus[1]->text(), QStringLiteral("&Help"));
  EXPECT_EQ(frame.ExitAction()->text(), QStringLiteral("E&xit"));

  QString shown;
  QTimer::singleShot(0, [&shown] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    if (auto* v = box->findChild<QLabel*>(QStringLiteral("version"))) shown = v->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  frame.AboutAction()->trigger();
  EXPECT_EQ(shown, QStringLiteral("Trend Version 2.2.2"));

  // Without a table the menus keep captions they can be opened by.
  NameTable none;
  ui::TrendWindow bare(ParseViewerParams({}), none, "CP1252", std::string());
  EXPECT_EQ(bare.menuBar()->actions()[0]->text(), QStringLiteral("&File"));
  EXPECT_FALSE(bare.menuBar()->actions()[0]->text().isEmpty());

  // Japanese texts are decoded from the loader's code page.
  NameTable ja;
  ja.Parse(std::string("1,\x83\x74\x83\x40\x83\x43\x83\x8B(&F)\r\n"));  // ファイル(&F) in CP932
  ui::TrendWindow jaFrame(ParseViewerParams({}), ja, "CP932", std::string());
  EXPECT_EQ(jaFrame.menuBar()->actions()[0]->text(), QString::fromUtf8("ファイル(&F)"));
}

}  // namespace
}  // namespace vrx::viewer::ui
