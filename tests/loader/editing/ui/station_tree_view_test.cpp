// The station tree pane on the offscreen platform over the delivered English
// tables: what the engineer does with keys and the mouse, checked on the
// sheet data and the tree's nodes.
#include "loader/editing/ui/station_tree_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "loader/app/loader_context.h"
#include "loader/app/working_folder.h"
#include "loader/catalogue/text_ids.h"
#include "loader/editing/ui/station_tree_model.h"
#include "loader/ui/qt_user_port.h"
#include "platform/scripted_user_port.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_env.h"

namespace vrx::editing::ui {
namespace {

struct TreePane : ::testing::Test {
  test::TempDir dir;
  core::LoaderContext ctx;
  platform::ScriptedUserPort user;
  shell::ui::QtUserPort qtPort{nullptr};
  std::unique_ptr<StationTreeView> tree;
  std::unique_ptr<QSignalSpy> selected;

  void SetUp() override {
    test::TestApp();
    ctx.paths.workDir = dir / "work";
    ASSERT_EQ(core::PrepareWorkingFolder(ctx.paths.workDir, test::ShareDir()).error, 0);
    ctx.languageFolder = "language2";
    ctx.textTable.Parse(test::ReadFileBytes(ctx.LanguageDir() + "/NameStringTBL.csv"), {});
    ctx.catalogue.SetLanguageDir(ctx.LanguageDir());
    ASSERT_EQ(ctx.catalogue.LoadForClassification(catalogue::Classification::ControllerSystem,
                                                  ctx.textTable),
              catalogue::kTableOk);
    ctx.port = &user;
    user.SetCodePage("CP1252");
    qtPort.SetCodePage("CP1252");
    ctx.store.stationExists[1] = 1;
    ctx.store.Record(1).SetModelCode("VRXASKK00GC");
    ctx.store.RebuildLoopLists();
    ReadViewFlags(ctx.LanguageDir() + "/View_FlgArea.fil", ctx.viewFlags);
    tree = std::make_unique<StationTreeView>(
        TreeSurroundings{ctx.catalogue, ctx.sheet, ctx.viewFlags, ctx.textTable, ctx.port,
                         ctx.paths.workDir},
        qtPort, nullptr);
    tree->resize(300, 600);
    selected = std::make_unique<QSignalSpy>(tree.get(), &StationTreeView::groupSelected);
    tree->FirstUpdate();
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
  }

  StationTree& Core() { return tree->Core(); }
  QString Text(int node) const { return tree->Model()->data(tree->IndexOfNode(node)).toString(); }
  bool Bold(int node) const {
    return tree->Model()->data(tree->IndexOfNode(node), Qt::FontRole).value<QFont>().bold();
  }
  // The node with this label path below the root.
  int Find(const std::vector<QString>& path) {
    int node = Core().Root();
    for (const QString& label : path) {
      int next = -1;
      for (int child : Core().Node(node).children)
        if (Text(child) == label) next = child;
      if (next < 0) {
        ADD_FAILURE() << "no node " << label.toStdString();
        return -1;
      }
      node = next;
    }
    return node;
  }
  void MakeCurrent(int node) {
    tree->scrollTo(tree->IndexOfNode(node));
    tree->setCurrentIndex(tree->IndexOfNode(node));
  }
  void Key(int key) { QTest::keyClick(tree.get(), static_cast<Qt::Key>(key)); }
};

// The first update shows the favorites' control group on the sheet, without
// resetting the sheet's place; arrows move the choice, and choosing a
// parameter shows its group.
TEST_F(TreePane, FirstUpdateAndArrowKeys) {
  ASSERT_EQ(selected->count(), 1);
  EXPECT_FALSE(selected->at(0).at(0).toBool());
  const int start = Core().StartItem();
  EXPECT_EQ(tree->CurrentNode(), start);
  EXPECT_EQ(Text(Core().Root()), "VRX System");
  EXPECT_EQ(Text(start), "1:Control parameters");
  EXPECT_EQ(ctx.sheet.sheetKind, 0);
  EXPECT_EQ(ctx.sheet.sheetRows.size(), Core().Node(start).children.size());
  EXPECT_TRUE(tree->isExpanded(tree->IndexOfNode(start)));

  Key(Qt::Key_Down);
  EXPECT_EQ(tree->CurrentNode(), Core().Node(start).children[0]);
  ASSERT_EQ(selected->count(), 2);
  EXPECT_TRUE(selected->at(1).at(0).toBool());
  EXPECT_EQ(Core().RememberedGroup(), start);

  // Into the control loops' branch: its first group opens with Enter.
  const int monitor = Find({"Control module", "1:Operation", "1:Monitor"});
  MakeCurrent(monitor);
  EXPECT_EQ(ctx.sheet.sheetKind, 1);
  EXPECT_EQ(std::string(ctx.sheet.sheetRows[0].Id()), "PV");
  tree->collapse(tree->IndexOfNode(monitor));
  Key(Qt::Key_Return);
  EXPECT_TRUE(tree->isExpanded(tree->IndexOfNode(monitor)));
}

// F4 and a double click hide and show a parameter: drawn bold, left out of
// its group's rows, its group chosen.
TEST_F(TreePane, F4AndDoubleClickHideAndShow) {
  const int monitor = Find({"Control module", "1:Operation", "1:Monitor"});
  const int pv = Core().Node(monitor).children[0];
  const std::size_t all = Core().Node(monitor).children.size();
  MakeCurrent(pv);
  Key(Qt::Key_F4);
  EXPECT_TRUE(Bold(pv));
  EXPECT_EQ(tree->CurrentNode(), monitor);
  EXPECT_EQ(ctx.sheet.sheetRows.size(), all - 1);
  EXPECT_EQ(ctx.viewFlags.hidden[1][Core().FindNode(pv).slot], 1);

  const QRect r = tree->visualRect(tree->IndexOfNode(pv));
  ASSERT_TRUE(r.isValid());
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_FALSE(Bold(pv));
  EXPECT_EQ(ctx.sheet.sheetRows.size(), all);
  EXPECT_EQ(std::string(ctx.sheet.sheetRows[0].Id()), "PV");
}

// F2 adds a parameter of a list to the favorites and removes one of the
// favorites; the sheet of the favorites group follows when it is on screen.
TEST_F(TreePane, F2AddsAndRemovesFavorites) {
  const int group = Core().StartItem();
  const int before = tree->Model()->rowCount(tree->IndexOfNode(group));
  const int sv = Find({"Control module", "1:Operation", "2:Run and set value", "1:Set value (SV)"});
  MakeCurrent(sv);
  Key(Qt::Key_F2);
  ASSERT_EQ(tree->Model()->rowCount(tree->IndexOfNode(group)), before + 1);
  const int added = Core().Node(group).children.back();
  EXPECT_EQ(Text(added), QString("%1:Set value (SV)").arg(before + 1));

  // Remove the first favorite while its group is on the sheet.
  const int first = Core().Node(group).children[0];
  MakeCurrent(first);
  const std::size_t rows = ctx.sheet.sheetRows.size();
  Key(Qt::Key_F2);
  EXPECT_FALSE(Core().Valid(first));
  EXPECT_EQ(tree->Model()->rowCount(tree->IndexOfNode(group)), before);
  EXPECT_EQ(Text(Core().Node(group).children[0]).left(2), "1:");
  EXPECT_EQ(Text(added), QString("%1:Set value (SV)").arg(before));
  EXPECT_EQ(ctx.sheet.sheetRows.size(), rows - 1);
}

// The context menu of a parameter offers the two edits with their texts;
// other nodes have none.
TEST_F(TreePane, ContextMenuOfAParameter) {
  const int monitor = Find({"Control module", "1:Operation", "1:Monitor"});
  const int pv = Core().Node(monitor).children[0];
  tree->expand(tree->IndexOfNode(monitor));
  tree->scrollTo(tree->IndexOfNode(pv));
  QStringList offered;
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) offered << a->text();
    menu->setActiveAction(menu->actions().at(1));
    QTest::keyClick(menu, Qt::Key_Return);
  });
  const QPoint at = tree->visualRect(tree->IndexOfNode(pv)).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree->viewport(), &event);
  EXPECT_EQ(offered,
            (QStringList{"Add to / Remove from Favorites (F2)", "Hide / Show in Sheet (F4)"}));
  EXPECT_TRUE(Bold(pv));

  bool shown = false;
  QTimer::singleShot(50, [&] {
    if (auto* menu = QApplication::activePopupWidget()) {
      shown = true;
      menu->close();
    }
  });
  const QPoint folder = tree->visualRect(tree->IndexOfNode(monitor)).center();
  QContextMenuEvent onGroup(QContextMenuEvent::Mouse, folder,
                            tree->viewport()->mapToGlobal(folder));
  QApplication::sendEvent(tree->viewport(), &onGroup);
  QTest::qWait(100);
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace vrx::editing::ui
