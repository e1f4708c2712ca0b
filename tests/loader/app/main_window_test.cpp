#include "loader/app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "loader/app/app.h"
#include "loader/app/dialogs.h"
#include "loader/app/loader_context.h"
#include "loader/app/menu_model.h"
#include "loader/app/meter_bar.h"
#include "loader/app/working_folder.h"
#include "loader/editing/station_tree.h"
#include "loader/editing/ui/parameter_sheet_view.h"
#include "loader/editing/ui/station_tree_model.h"
#include "loader/editing/ui/station_tree_view.h"
#include "loader/link/link.h"
#include "loader/ui/qt_user_port.h"
#include "platform/named_lock.h"
#include "platform/scripted_user_port.h"
#include "tests/loader/app/frame_fixture.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_env.h"

namespace vrx::shell::ui {
namespace {

using test::WaitFor;

// Runs act on the next modal dialog that fits, as soon as it shows (from
// inside the dialog's own event loop); a failure named `missing` when none
// shows.
void OnNextModal(std::function<bool(QWidget*)> fits, std::function<void(QWidget*)> act,
                 std::string missing) {
  QTimer::singleShot(0, [fits, act, missing] {
    QWidget* modal = nullptr;
    if (WaitFor([&] {
          modal = QApplication::activeModalWidget();
          return modal && fits(modal);
        }))
      act(modal);
    else
      ADD_FAILURE() << missing;
  });
}

// Clicks a button of the next modal dialog as soon as it shows.
void ClickInNextModal(const char* buttonName) {
  const auto button = [buttonName](QWidget* modal) {
    return modal->findChild<QPushButton*>(buttonName);
  };
  OnNextModal([button](QWidget* modal) { return button(modal) != nullptr; },
              [button](QWidget* modal) { button(modal)->click(); },
              std::string("no modal dialog with button ") + buttonName);
}

// Runs act on the communication settings dialog as soon as it shows.
void OnLineSettings(std::function<void(QWidget*)> act) {
  OnNextModal([](QWidget* modal) { return modal->objectName() == "CComSetDlg"; }, std::move(act),
              "no communication settings dialog");
}

class MainFrame : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    ctx.settingsStore->SetInt("VRX_Support", "Language", 1);
  }
  // A created frame, shown at 1000 x 600.
  std::unique_ptr<MainWindow> MakeFrame() {
    auto f = CreateFrame();
    f->resize(1000, 600);
    f->show();
    QApplication::processEvents();
    return f;
  }
  QString Caption(int n) { return qtPort.Decode(ctx.GetText(n)); }
  // A frame whose start-up loads the controller system's tables, defines
  // one control station and reads the view flag file, as the start-up does.
  std::unique_ptr<MainWindow> StartedFrame() {
    auto f = CreateFrame();
    f->firstUpdate = [this] {
      ctx.catalogue.SetLanguageDir(ctx.LanguageDir());
      ctx.catalogue.LoadForClassification(catalogue::Classification::ControllerSystem,
                                          ctx.textTable);
      ctx.store.stationExists[1] = 1;
      ctx.store.Record(1).SetModelCode("VRXASKK00GC");
      ctx.store.RebuildLoopLists();
      editing::ReadViewFlags(ctx.LanguageDir() + "/View_FlgArea.fil", ctx.viewFlags);
      return 0;
    };
    f->resize(1000, 600);
    f->show();
    WaitFor([&] { return f->Tree()->Core().ready; }, 1000);
    return f;
  }
};

TEST_F(MainFrame, EnglishCaptionsAndLayout) {
  auto f = MakeFrame();
  EXPECT_EQ(ctx.languageFolder, "language2");
  EXPECT_EQ(f->Popup(0)->title(), QString("&File"));
  EXPECT_EQ(f->Action(cmd::UpLoad)->text(), Caption(13));
  EXPECT_EQ(f->Action(cmd::TrendDef)->text(), Caption(9) + "1(&1)");
  EXPECT_EQ(f->Action(cmd::CompareModule)->text(), Caption(54) + " " + Caption(56));
  for (const auto& popup : MainMenu()) {
    for (const auto& item : popup.items) {
      if (item.command) {
        EXPECT_FALSE(f->Action(item.command)->text().isEmpty()) << item.command;
      }
    }
  }

  EXPECT_EQ(f->Splitter()->widget(0)->width(), MainWindow::kTreeWidth);
  EXPECT_EQ(f->Meter()->FirstPart()->width(), f->width() / 2);
  f->resize(1200, 600);
  QApplication::processEvents();
  EXPECT_EQ(f->Meter()->FirstPart()->width(), 600);
  EXPECT_EQ(f->Meter()->Progress()->maximum(), 100);
  // The synchronisation objects exist once the client area does.
  EXPECT_TRUE(f->Sync().created);
}

TEST_F(MainFrame, JapaneseCaptionsAreDecodedFromTheirCodePage) {
  ctx.settingsStore->SetInt("VRX_Support", "Language", 0);
  auto f = MakeFrame();
  EXPECT_EQ(ctx.languageFolder, "language1");
  QString file = f->Popup(0)->title();
  EXPECT_TRUE(file.endsWith("(&F)")) << file.toStdString();
  EXPECT_FALSE(file.contains(QChar(0xFFFD)));
}

TEST_F(MainFrame, MissingTextTableKeepsBuiltInCaptions) {
  std::filesystem::remove(ctx.paths.workDir + "/file/language2/NameStringTBL.csv");
  auto f = MakeFrame();
  EXPECT_EQ(f->Action(cmd::UpLoad)->text(), QString("UpLoad (Module->PC)"));
}

TEST_F(MainFrame, TableWithLfLineEndsKeepsBuiltInCaptions) {
  test::WriteFileBytes(ctx.paths.workDir + "/file/language2/NameStringTBL.csv", "1,File\n13,Up\n");
  auto f = MakeFrame();
  EXPECT_EQ(f->Popup(0)->title(), QString("&File"));
  EXPECT_EQ(f->Action(cmd::UpLoad)->text(), QString("UpLoad (Module->PC)"));
}

TEST_F(MainFrame, EscapeIsSwallowed) {
  auto f = MakeFrame();
  QTest::keyClick(f.get(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(f->isVisible());
}

TEST_F(MainFrame, GatewayClassificationGreysOnSystemCommand) {
  auto f = MakeFrame();
  ctx.catalogue.classification = catalogue::ClassificationOf(2);
  EXPECT_TRUE(f->Action(cmd::Utility)->isEnabled());
  QEvent stateChange(QEvent::WindowStateChange);
  QApplication::sendEvent(f.get(), &stateChange);
  for (int c : {cmd::TrendDef, cmd::Trend2, cmd::Trend3, cmd::Utility, cmd::StationNoChange})
    EXPECT_FALSE(f->Action(c)->isEnabled()) << c;
  EXPECT_TRUE(f->Action(cmd::UpLoad)->isEnabled());
}

TEST_F(MainFrame, ExitWithNoKeepsTheViewFlagFileWithoutAFileDialog) {
  auto f = MakeFrame();
  // The flags of an earlier run; this frame never read them, so its exit
  // must not replace them.
  const std::string flags = ctx.LanguageDir() + "/View_FlgArea.fil";
  std::string before(80000, '\0');
  before[0] = before[8000 * 3 + 4 * 7] = 1;
  test::WriteFileBytes(flags, before);
  ClickInNextModal("no");
  EXPECT_TRUE(f->close());
  EXPECT_EQ(test::ReadFileBytes(flags), before);
  EXPECT_TRUE(scripted.FileDialogTitles().empty());
}

// After the start-up the tree fills the left pane and its first group is on
// the sheet; a favorite added and a parameter hidden there are written at
// the exit (No): the favorites file and the view flag file.
TEST_F(MainFrame, TreeAfterTheStartupAndItsFilesAtTheExit) {
  auto f = StartedFrame();
  editing::StationTree& tree = f->Tree()->Core();
  ASSERT_TRUE(tree.ready);
  EXPECT_EQ(f->Tree()->CurrentNode(), tree.StartItem());
  EXPECT_FALSE(ctx.sheet.sheetRows.empty());

  const int control = tree.BranchNode(1);
  const int parameter = tree.Node(tree.Groups(1).front()).children.front();
  ASSERT_GE(control, 0);
  EXPECT_EQ(tree.ToggleFavorite(parameter).edit, editing::FavoriteEdit::Added);
  tree.ToggleHidden(parameter);
  const std::string name = tree.Node(parameter).text;

  ClickInNextModal("no");
  EXPECT_TRUE(f->close());
  const std::string favorites = test::ReadFileBytes(ctx.LanguageDir() + "/Favorite.csv");
  EXPECT_NE(favorites.find(",," + name + "\r\nEvent module,"), std::string::npos) << favorites;
  const std::string flags = test::ReadFileBytes(ctx.LanguageDir() + "/View_FlgArea.fil");
  ASSERT_EQ(flags.size(), 80000u);
  EXPECT_EQ(flags[8000 + 4 * tree.FindNode(parameter).slot], 1);
}

// Favorites Save writes a .fad file chosen now; Favorites Open makes one the
// favorites of the tree (saved there from then on).
TEST_F(MainFrame, FavoritesCommandsUseFilesOfOnesOwn) {
  auto f = StartedFrame();
  editing::StationTree& tree = f->Tree()->Core();
  const std::string fad = dir / "mine.fad";
  scripted.QueueFile(fad);
  f->OnCommand(cmd::FavoritesSave);
  ASSERT_TRUE(std::filesystem::exists(fad));
  EXPECT_FALSE(tree.favoritesFromFile);

  std::string edited = test::ReadFileBytes(fad);
  edited.replace(0, edited.find(','), "Mine");
  test::WriteFileBytes(fad, edited);
  scripted.QueueFile(fad);
  f->OnCommand(cmd::FavoritesOpen);
  EXPECT_TRUE(tree.favoritesFromFile);
  EXPECT_EQ(tree.Node(tree.BranchNode(0)).text, "Mine");
  EXPECT_EQ(f->Tree()->CurrentNode(), tree.StartItem());
}

// A change of language in Setup writes the favorites into the old
// language's folder, then the tree shows the new folder's tables (their
// code page), the root keeping the text table of the start.
TEST_F(MainFrame, LanguageChangeRebuildsTheTreeFromTheNewFolder) {
  auto f = StartedFrame();
  editing::StationTree& tree = f->Tree()->Core();
  const int parameter = tree.Node(tree.Groups(1).front()).children.front();
  tree.ToggleFavorite(parameter);
  const std::string name = tree.Node(parameter).text;
  const std::string english = ctx.LanguageDir() + "/Favorite.csv";
  OnLineSettings([](QWidget* modal) {
    modal->findChild<QComboBox*>("ctl1055")->setCurrentIndex(0);
    modal->findChild<QPushButton*>("ok")->click();
  });
  f->Action(cmd::Setup)->trigger();
  EXPECT_EQ(ctx.languageFolder, "language1");
  EXPECT_NE(test::ReadFileBytes(english).find(",," + name + "\r\n"), std::string::npos);
  // Nodes of the old tree are gone; the new one is built from language1.
  EXPECT_EQ(tree.FavoritesFile(), ctx.LanguageDir() + "/Favorite.csv");
  auto* model = f->Tree()->Model();
  const QModelIndex root = model->index(0, 0);
  EXPECT_EQ(model->data(root).toString(), QString("VRX System"));
  EXPECT_EQ(model->data(model->index(0, 0, root)).toString(), QString::fromUtf8("お気に入り"));
  EXPECT_EQ(f->Tree()->CurrentNode(), tree.StartItem());
}

// The settings dialog's OK builds the tree anew also in the same language,
// the favorites added since the start written first so that none is lost;
// Cancel leaves the tree as it is.
TEST_F(MainFrame, SettingsOkRebuildsTheTreeKeepingTheFavorites) {
  auto f = StartedFrame();
  editing::StationTree& tree = f->Tree()->Core();
  const int parameter = tree.Node(tree.Groups(1).front()).children.front();
  tree.ToggleFavorite(parameter);
  const std::string name = tree.Node(parameter).text;
  const int other = tree.Groups(1).back();
  f->Tree()->setCurrentIndex(f->Tree()->IndexOfNode(other));
  ASSERT_EQ(f->Tree()->CurrentNode(), other);
  const auto press = [](const char* button) {
    OnLineSettings([button](QWidget* modal) { modal->findChild<QPushButton*>(button)->click(); });
  };
  press("cancel");
  f->Action(cmd::Setup)->trigger();
  EXPECT_EQ(f->Tree()->CurrentNode(), other);

  press("ok");
  f->Action(cmd::Setup)->trigger();
  EXPECT_EQ(ctx.languageFolder, "language2");
  EXPECT_EQ(f->Tree()->CurrentNode(), tree.StartItem());
  EXPECT_NE(test::ReadFileBytes(ctx.LanguageDir() + "/Favorite.csv").find(",," + name + "\r\n"),
            std::string::npos);
  bool kept = false;
  for (int group : tree.Groups(0))
    for (int child : tree.Node(group).children) kept = kept || tree.Node(child).text == name;
  EXPECT_TRUE(kept) << name;
}

// The start-up runs once, when the window first shows; a cancelled one
// closes the window without the exit question.
TEST_F(MainFrame, FirstUpdateRunsTheStartupOnce) {
  auto f = CreateFrame();
  int runs = 0;
  f->firstUpdate = [&] { return ++runs, 0; };
  f->show();
  QTest::qWait(50);
  f->hide();
  f->show();
  QTest::qWait(50);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(ctx.startupCancelled);
}

TEST_F(MainFrame, CancelledStartupClosesWithoutTheExitQuestion) {
  auto f = CreateFrame();
  f->firstUpdate = [] { return -1; };
  bool asked = false;
  // An exit dialog would wait for an answer; say so and let it go.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      asked = true;
      if (auto* b = modal->findChild<QPushButton*>("no")) b->click();
    }
  });
  guard.start(20);
  f->show();
  WaitFor([&] { return !f->isVisible(); }, 1000);
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(ctx.startupCancelled);
  EXPECT_FALSE(asked);
}

TEST_F(MainFrame, ExitWithCancelStaysOpen) {
  auto f = MakeFrame();
  ClickInNextModal("cancel");
  EXPECT_FALSE(f->close());
  EXPECT_TRUE(f->isVisible());
}

// Setup opens the communication settings; its OK takes effect at once and
// is stored.
TEST_F(MainFrame, SetupOpensTheCommunicationSettings) {
  auto f = MakeFrame();
  QString title;
  int ports = 0;
  OnLineSettings([&](QWidget* modal) {
    title = modal->windowTitle();
    auto* com = modal->findChild<QComboBox*>("ctl1007");
    ports = com->count();
    com->setCurrentIndex(2);
    modal->findChild<QComboBox*>("ctl1055")->setCurrentIndex(0);
    modal->findChild<QPushButton*>("ok")->click();
  });
  f->Action(cmd::Setup)->trigger();
  EXPECT_EQ(title, Caption(30));
  EXPECT_EQ(ports, 8);
  EXPECT_EQ(ctx.comSettings.comNo, 3);
  EXPECT_EQ(ctx.languageFolder, "language1");
  EXPECT_TRUE(ctx.languageChanged);
  EXPECT_EQ(ctx.settingsStore->GetInt("VRX_Support", "Com_no", 0), 3);
  EXPECT_EQ(ctx.settingsStore->GetInt("VRX_Support", "Language", -1), 0);
  // The menu keeps the texts of the start (they change at the next start).
  EXPECT_EQ(f->Popup(0)->title(), QString("&File"));
}

TEST_F(MainFrame, ExitDuringATransferShowsTheBusyMessage) {
  auto f = MakeFrame();
  ctx.link.words.transferBusy = 1;
  EXPECT_FALSE(f->close());
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].text, " " + ctx.GetText(119) + "          ");
  // The commands that talk to the modules are refused the same way.
  f->OnCommand(cmd::UpLoad);
  EXPECT_EQ(scripted.Messages().size(), 2u);
}

// While a comparison with the modules holds the store (the modules' values
// are in it until the PC's image is put back), every command that reads or
// writes the store is refused as busy, and nothing opens.
// The sheet opens the other features' windows through the hooks the main
// window sets: each command of its context menu (and the comparison with
// the modules, which asks for the stations) brings up its dialog; Cancel
// changes nothing.
TEST_F(MainFrame, TheSheetOpensTheOtherFeaturesWindows) {
  auto f = StartedFrame();
  ASSERT_TRUE(f->Tree()->Core().ready);
  ctx.store.stationExists[2] = 1;  // a second station: one may be removed
  ctx.store.Record(2).SetModelCode("VRXASKK00GC");
  ctx.store.RebuildLoopLists();
  struct Case {
    std::function<void()> run;
    const char* dialog;
  };
  editing::ui::ParameterSheetView& sheet = *f->Sheet();
  const Case cases[] = {
      {[&] { sheet.RunCommand(editing::sheet_command::AddStations); }, "CStSet"},
      {[&] { sheet.RunCommand(editing::sheet_command::RemoveStation); }, "CInputCodeDlg"},
      {[&] { sheet.RunCommand(editing::sheet_command::MoveStation); }, "CInputCodeDlg"},
      {[&] { sheet.CompareWithModules(); }, "CCStSetDlg2"},
  };
  for (const Case& c : cases) {
    bool shown = false;
    OnNextModal([&c](QWidget* modal) { return modal->objectName() == c.dialog; },
                [&shown](QWidget* modal) {
                  shown = true;
                  static_cast<QDialog*>(modal)->reject();
                },
                std::string("no dialog ") + c.dialog);
    c.run();
    EXPECT_TRUE(shown) << c.dialog;
    EXPECT_EQ(ctx.store.stationExists[1], 1) << c.dialog;
    EXPECT_EQ(ctx.store.stationExists[2], 1) << c.dialog;
    EXPECT_FALSE(sheet.Comparison().Running()) << c.dialog;
  }
}

TEST_F(MainFrame, CommandsOnTheStoreWaitForAComparison) {
  auto f = MakeFrame();
  ctx.link.words.comparisonBusy = 1;
  const std::string busy = " " + ctx.GetText(119) + "          ";
  for (int command :
       {cmd::OpenFile, cmd::SaveFile, cmd::StationNoChange, cmd::Utility, cmd::ParametersList,
        cmd::PilcDisp, cmd::UpLoad, cmd::DownLoad, cmd::ModuleStatus}) {
    const std::size_t before = scripted.Messages().size();
    f->OnCommand(command);
    ASSERT_EQ(scripted.Messages().size(), before + 1) << command;
    EXPECT_EQ(scripted.Messages().back().text, busy) << command;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << command;
  }
  EXPECT_FALSE(f->close());
  ctx.link.words.comparisonBusy = 0;
}

TEST_F(MainFrame, MeterFollowsTheTransferThread) {
  auto f = MakeFrame();
  MeterReset(ctx, 4);
  std::thread worker([&] {
    MeterAdvance(ctx, 1);
    MeterAdvance(ctx, 1);
  });
  worker.join();
  QApplication::processEvents();
  EXPECT_EQ(f->Meter()->Position(), 50);
}

TEST_F(MainFrame, WorkerQuestionIsAnsweredOnTheGuiThread) {
  auto f = MakeFrame();
  std::atomic<bool> done{false};
  platform::Answer answer = platform::Answer::Cancel;
  std::thread worker([&] {
    answer = qtPort.Message("Overwrite?", platform::Buttons::YesNo, platform::Icon::Question);
    done = true;
  });
  // The box shows on this thread, in its own event loop; answer it like a user.
  bool clicked = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      for (QPushButton* b : modal->findChildren<QPushButton*>()) {
        if (b->text().remove('&') == "Yes") {
          clicked = true;
          b->click();
        }
      }
    }
  });
  user.start(10);
  WaitFor([&] { return done.load(); }, 30000);
  user.stop();
  if (!done) {
    // Never leave the worker waiting: close whatever is open so it returns.
    ADD_FAILURE() << "the question was not answered";
    WaitFor(
        [&] {
          if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
          return done.load();
        },
        std::numeric_limits<int>::max());
  }
  worker.join();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(answer, platform::Answer::Yes);
}

// A worker that must tell the user something while it holds the line (a
// port that cannot be opened, in the middle of a transfer) lets go of it
// while the box is up: the GUI thread may itself be waiting for the line.
TEST_F(MainFrame, AWorkerWaitingForTheUserHoldsNoLine) {
  auto f = MakeFrame();
  ASSERT_EQ(link::OpenComHandle(ctx.link), 0);
  std::atomic<bool> holding{false}, done{false};
  std::thread worker([&] {
    link::ComHandleGuard line(ctx.link);
    holding = true;
    qtPort.Message("Cannot open the port", platform::Buttons::Ok, platform::Icon::Warning);
    done = true;
  });
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // What the GUI thread does before it gets back to its event loop (the
  // trend display, another trend's Start, the exit): take the line. It
  // must not wait for a box it has not even shown yet.
  platform::NamedLock line;
  ASSERT_EQ(line.Open(ctx.paths.runtimeDir, link::kComHandleName), 0);
  bool taken = false;
  for (int i = 0; i < 500 && !taken; ++i) {
    taken = line.TryLock();
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(taken);
  if (taken) line.Unlock();
  // Now the box shows; closing it lets the worker take the line back and end.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  user.start(10);
  WaitFor([&] { return done.load(); }, 30000);
  user.stop();
  ASSERT_TRUE(done);
  worker.join();
}

TEST_F(MainFrame, UploadAsksThenRunsTheTransfer) {
  auto f = MakeFrame();
  ctx.catalogue.classification =
      catalogue::ClassificationOf(1);  // a gateway classification: one station, a confirmation
  ctx.link.onlineFlag = 1;
  ctx.link.portOverride = dir / "no-such-device";
  scripted.QueueAnswer(platform::Answer::Cancel);
  f->OnCommand(cmd::UpLoad);
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].text, ctx.GetText(126));
  EXPECT_EQ(ctx.link.words.transferBusy.load(), 0);  // cancelled: nothing started

  scripted.QueueAnswer(platform::Answer::Ok);
  f->OnCommand(cmd::UpLoad);
  EXPECT_EQ(ctx.link.words.transferSelection[0].load(), 1);
  // The transfer runs on its own thread and ends on the missing port.
  WaitFor([&] { return !ctx.link.words.transferBusy.load() && scripted.Messages().size() >= 3; },
          10000);
  EXPECT_EQ(ctx.link.words.transferBusy.load(), 0);
  bool portMessage = false;
  for (const auto& m : scripted.Messages())
    portMessage |= m.text.find(ctx.GetText(100)) != std::string::npos;
  EXPECT_TRUE(portMessage);
}

TEST_F(MainFrame, EscapeStopsATransferAndClosesNothing) {
  auto f = MakeFrame();
  f->show();
  QTest::keyClick(f.get(), Qt::Key_Escape);
  EXPECT_EQ(ctx.link.words.cancelRequest.load(), 1);
  EXPECT_TRUE(f->isVisible());
}

TEST(CommandLine, Options) {
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
  CommandLine cl = ParseCommandLine({"--workdir", "/w", "--port=/dev/ttyUSB0"});
  EXPECT_EQ(cl.workdir, "/w");
  EXPECT_EQ(cl.port, "/dev/ttyUSB0");
  EXPECT_FALSE(ParseCommandLine({"--workdir"}).error.empty());
  EXPECT_FALSE(ParseCommandLine({"--bogus"}).error.empty());
}

}  // namespace
}  // namespace vrx::shell::ui
