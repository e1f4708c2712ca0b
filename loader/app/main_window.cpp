#include "loader/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cstring>

#include "common/codepage.h"
#include "loader/app/dialogs.h"
#include "loader/app/line_settings.h"
#include "loader/app/loader_context.h"
#include "loader/app/menu_model.h"
#include "loader/app/meter_bar.h"
#include "loader/app/panes.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/editing/station_tree.h"
#include "loader/link/ui/line_settings_dialog.h"
#include "loader/monitor/ui/module_status_dialog.h"
#include "loader/monitor/ui/related_parameters_dialog.h"
#include "loader/output/ui/parameter_list_dialog.h"
#include "loader/setup/ui/model_code_dialogs.h"
#include "loader/setup/ui/station_definition_dialog.h"
#include "loader/setup/ui/station_selection_dialog.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/trend/ui/trend_definition_dialog.h"
#include "loader/ui/qt_user_port.h"
#include "loader/utility/ui/utility_dialog.h"

#ifdef VRX_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace vrx::shell::ui {

MainWindow::MainWindow(LoaderContext& ctx, QtUserPort& port, FrameHooks hooks,
                       platform::NamedLock& instanceLock)
    : ctx_(ctx), port_(port), hooks_(std::move(hooks)), instanceLock_(instanceLock) {
  setObjectName("CMainFrame");
}

MainWindow::~MainWindow() {
  // The sheet's command polls use the engine: the sheet goes first. A
  // transfer still running ends (cooperatively) before the locks go.
  ctx_.store.Notices().SetDelivery({});
  // The trend dialogs go with the window, before the trend feature does.
  for (auto*& dlg : trendDialogs_) {
    delete dlg;
    dlg = nullptr;
  }
  delete sheet_;
  sheet_ = nullptr;
  session_.reset();
  engine_.reset();
  if (lockTimer_) killTimer(lockTimer_);
  port_.onMeterPosition = nullptr;
  port_.onStatusText = nullptr;
  port_.SetParentWindow(nullptr);
  DestroyFrame(ctx_, ctx_.sync, hooks_, instanceLock_, instanceMark_);
  delete printer_;
}

bool MainWindow::Create() {
  // The document title, then the window title of the document template.
  setWindowTitle(QStringLiteral("VRX loader - VRX Parameters Support"));
  // The usual size, but never larger than the screen (window frame included):
  // a laptop's 1024x768 must show the status bar and the meter.
  QSize size(1024, 700);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
  resize(size);
  CreateBars();
  port_.SetParentWindow(this);
  port_.SetButtonTexts(&ctx_.textTable);
  // The settings and the text table were read by the start-up; the texts
  // are in the language's code page.
  port_.SetCodePage(CodePageOfLanguage(ctx_.comSettings.language));
  BuildMenu();
  RetitleMenu();
  // The exit and a change of language write the favorites of the tree.
  if (!hooks_.writeFavorites)
    hooks_.writeFavorites = [this] {
      if (tree_) tree_->SaveFavorites(false);
    };
  CreateTrends();
  if (!CreateClient()) return false;
  for (QWidget* pane : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(sheet_)}) {
    pane->installEventFilter(this);
    for (QWidget* w : pane->findChildren<QWidget*>()) w->installEventFilter(this);
  }
  return true;
}

void MainWindow::CreateBars() {
  // Client: the splitter above the framework's status bar; the meter bar
  // (with the size grip) is the window's bottom bar.
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  messageBar_ = new QStatusBar(client);
  messageBar_->setObjectName("messageBar");
  messageBar_->setSizeGripEnabled(false);
  capPane_ = new QLabel(messageBar_);
  numPane_ = new QLabel(messageBar_);
  scrlPane_ = new QLabel(messageBar_);
  for (QLabel* pane : {capPane_, numPane_, scrlPane_}) {
    pane->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    messageBar_->addPermanentWidget(pane);
  }
  capPane_->setObjectName("CAP");
  numPane_->setObjectName("NUM");
  scrlPane_->setObjectName("SCRL");
  layout->addStretch();  // replaced by the splitter in CreateClient
  layout->addWidget(messageBar_);
  setCentralWidget(client);

  meterBar_ = new MeterBar(this);
  setStatusBar(meterBar_);
  meterBar_->Relayout(width());

  port_.onMeterPosition = [this](int pos) { meterBar_->SetPosition(pos); };
  port_.onStatusText = [this](const QString& text) { messageBar_->showMessage(text); };
  ctx_.meter.SetPort(&port_);

  UpdateLockIndicators();
  lockTimer_ = startTimer(250);
}

void MainWindow::BuildMenu() {
  menuBar()->clear();
  actions_.clear();
  popups_.clear();
  for (const MenuPopup& popup : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.resourceText));
    popups_.push_back(menu);
    // Opening a menu counts as a system command for the enabling rules.
    connect(menu, &QMenu::aboutToShow, this, [this] { OnSystemCommand(); });
    for (const MenuItem& item : popup.items) {
      if (item.command == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromUtf8(item.resourceText));
      action->setData(item.command);
      const int command = item.command;
      connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
      actions_[command] = action;
    }
  }
}

void MainWindow::RetitleMenu() {
  for (int i = 0; i < static_cast<int>(popups_.size()); ++i)
    popups_[i]->setTitle(port_.Decode(PopupCaption(ctx_.textTable, i)));
  for (auto& [command, action] : actions_)
    action->setText(port_.Decode(ItemCaption(ctx_.textTable, command)));
}

bool MainWindow::CreateClient() {
  splitter_ = new QSplitter(Qt::Horizontal, centralWidget());
  splitter_->setObjectName("splitter");
  tree_ =
      new StationTreeView(editing::TreeSurroundings{ctx_.catalogue, ctx_.sheet, ctx_.viewFlags,
                                                    ctx_.textTable, ctx_.port, ctx_.paths.workDir},
                          port_, splitter_);
  // One editing session for every window that edits: the sheet, the
  // related screen, the station commands.
  session_ = std::make_unique<editing::EditingSession>(editing::SessionSurroundings{
      ctx_.store, ctx_.catalogue, ctx_.textTable, ctx_.link, ctx_.sheet, Engine(), ctx_.port});
  sheet_ = new ParameterSheetView(splitter_, port_, *session_);
  sheet_->moveStation = true;
  sheet_->relatedScreen = true;
  // What the sheet's context menu opens in other features' windows.
  sheet_->openRelated = [this] { monitor::ui::RunRelatedScreen(port_, *session_, *sheet_); };
  sheet_->openAddStations = [this] { setup::ui::RunAddStations(sheet_, StationCommands(), port_); };
  sheet_->openRemoveStation = [this] {
    setup::ui::RunRemoveStation(sheet_, StationCommands(), port_, session_->Editor());
  };
  sheet_->openStationMove = [this] { utility::ui::RunStationNoChange(*session_, port_, sheet_); };
  sheet_->chooseStations = [this](std::array<int, catalogue::kStations>& stations) {
    return setup::ui::RunStationSelection(ctx_.textTable, port_, stations, sheet_);
  };
  // The tree loads a group into the sheet's core; the view then shows it
  // from the top (a new group) or where it was (the same group reloaded).
  connect(tree_, &StationTreeView::groupSelected, this, [this](bool resetView) {
    if (!sheet_) return;
    if (resetView)
      sheet_->OnInitialUpdate();
    else
      sheet_->Refresh();
  });
  // What the store says changed reaches its listeners (the tree, the sheet,
  // open screens) on this thread, once for all the changes made meanwhile.
  ctx_.store.Notices().SetDelivery([this](std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
  });
  splitter_->addWidget(tree_);
  splitter_->addWidget(sheet_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kTreeWidth, std::max(1, width() - kTreeWidth)});
  auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
  delete layout->takeAt(0);  // the stretch placeholder
  layout->insertWidget(0, splitter_, 1);
  if (splitter_->count() != 2) return false;

  if (int e = CreateSyncObjects(ctx_, ctx_.sync, hooks_)) {
    port_.Message("The lock objects of the serial line cannot be created (" +
                      std::string(std::strerror(e)) + ") in " + ctx_.paths.runtimeDir + ".",
                  platform::Buttons::Ok, platform::Icon::Error);
    return false;
  }
  return true;
}

void MainWindow::MarkInstance() {
  if (ctx_.paths.runtimeDir.empty()) return;
  instanceMark_.Register(ctx_.paths.runtimeDir, ctx_.instanceName,
                         [this](platform::WindowRequest r) {
                           if (r != platform::WindowRequest::Raise) return;
                           QMetaObject::invokeMethod(
                               this,
                               [this] {
                                 if (isMinimized()) showNormal();
                                 raise();
                                 activateWindow();
                                 if (QWidget* popup = QApplication::activeModalWidget()) {
                                   popup->raise();
                                   popup->activateWindow();
                                 }
                               },
                               Qt::QueuedConnection);
                         });
}

SyncObjects& MainWindow::Sync() {
  return ctx_.sync;
}

QAction* MainWindow::Action(int command) const {
  auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* MainWindow::Popup(int position) const {
  return position >= 0 && position < static_cast<int>(popups_.size()) ? popups_[position] : nullptr;
}

void MainWindow::OnSystemCommand() {
  // Only greying is done here: items are enabled again by the dialogs that
  // greyed them, never by this rule.
  MenuState state = ComputeMenuState(ctx_.classification(), trendDialogOpen_);
  for (int command : state.disabled)
    if (QAction* a = Action(command)) a->setEnabled(false);
}

void MainWindow::SetTrendDialogOpen(int trend, bool open) {
  if (trend < 1 || trend > 3) return;
  trendDialogOpen_[trend - 1] = open;
  if (QAction* a = Action(TrendCommand(trend))) a->setEnabled(!open);
}

void MainWindow::CloseAfterCancelledStartup() {
  ctx_.startupCancelled = true;
  QMetaObject::invokeMethod(
      this, [this] { close(); }, Qt::QueuedConnection);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstUpdateDone_) return;
  firstUpdateDone_ = true;
  // After the window is on the screen, so that the start-up dialogs come
  // up over it.
  QMetaObject::invokeMethod(
      this, [this] { OnFirstUpdate(); }, Qt::QueuedConnection);
}

void MainWindow::OnFirstUpdate() {
  if (!firstUpdate) return;
  if (firstUpdate() != 0) {
    CloseAfterCancelledStartup();
    return;
  }
  tree_->SetTableCodePage(CodePageOfLanguage(ctx_.comSettings.language));
  tree_->FirstUpdate();
}

ExitAnswer MainWindow::RunExitDialog() {
  ExitDialog dlg(ctx_, port_, this);
  dlg.exec();
  return dlg.Answer();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (HandleCloseRequest(ctx_, hooks_, [this] { return RunExitDialog(); }))
    event->accept();
  else
    event->ignore();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Escape never closes anything here; it stops a running transfer before
  // its next run (the transfer clears the request when it starts).
  if (event->key() == Qt::Key_Escape) {
    ctx_.link.words.cancelRequest = 1;
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange)
    OnSystemCommand();
  QMainWindow::changeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (meterBar_) meterBar_->Relayout(width());
}

void MainWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() == lockTimer_)
    UpdateLockIndicators();
  else
    QMainWindow::timerEvent(event);
}

void MainWindow::UpdateLockIndicators() {
  bool caps = false, num = false, scroll = false;
#ifdef VRX_HAVE_X11
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    unsigned state = 0;
    if (x11->display() && XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) == Success) {
      caps = state & 0x1;
      num = state & 0x2;
      scroll = state & 0x4;
    }
  }
#endif
  capPane_->setText(caps ? QStringLiteral("CAP") : QString());
  numPane_->setText(num ? QStringLiteral("NUM") : QString());
  scrlPane_->setText(scroll ? QStringLiteral("SCRL") : QString());
}

void MainWindow::OnCommand(int command) {
  switch (command) {
    case cmd::Setup: OnSetup(); break;
    case cmd::PrintSetup: OnPrintSetup(); break;
    case cmd::Exit: close(); break;
    case cmd::ModuleStatus: OnModuleStatus(); break;
    case cmd::PilcDisp: OnPilcDisp(); break;
    case cmd::Utility: OnUtility(); break;
    case cmd::ParametersList: OnParametersList(); break;
    case cmd::TrendDef: OnTrendDef(1); break;
    case cmd::Trend2: OnTrendDef(2); break;
    case cmd::Trend3: OnTrendDef(3); break;
    case cmd::UpLoad: OnUpLoad(); break;
    case cmd::DownLoad: OnDownLoad(); break;
    case cmd::OpenFile: OnOpenFile(); break;
    case cmd::SaveFile: OnSaveFile(); break;
    case cmd::FavoritesOpen: OnFavoritesOpen(); break;
    case cmd::FavoritesSave: OnFavoritesSave(); break;
    case cmd::StationNoChange: OnStationNoChange(); break;
    case cmd::CompareModule: OnCompareModule(); break;
    case cmd::CompareInitial: OnCompareInitial(); break;
    case cmd::About: OnAbout(); break;
    default: break;
  }
}

void MainWindow::OnAbout() {
  AboutDialog dlg(ctx_, port_, this);
  dlg.exec();
}

void MainWindow::OnPrintSetup() {
  if (!printer_) printer_ = new QPrinter(QPrinter::HighResolution);
  QPrinter candidate(QPrinter::HighResolution);
  candidate.setPrinterName(printer_->printerName());
  QPrintDialog dlg(&candidate, this);
  dlg.setWindowTitle(StripMnemonics(UiText(ctx_.textTable, port_, text_id::kMenuPrintSetup)));
  if (dlg.exec() == QDialog::Accepted) {
    // The choice becomes the program's printer for the parameter list.
    printer_->setPrinterName(candidate.printerName());
    printer_->setPageLayout(candidate.pageLayout());
    printer_->setCopyCount(candidate.copyCount());
  }
}

// Commands that talk to the modules, or read or change the store, are
// refused while a transfer or a comparison with the modules runs: the store
// is then being filled from the modules.
void MainWindow::OnSetup() {
  const std::string folder = ctx_.languageFolder;
  link::ui::LineSettingsDialog dialog(
      ctx_.textTable, port_, MakeComSetModel(ctx_),
      [this](const link::ComSetChoices& c) {
        return ApplyComSettings(ctx_, c, hooks_.writeFavorites);
      },
      this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!tree_->Core().ready) return;
  // The tree is built anew from the settings taken; in another language
  // from that language's tables (the sheet finds its rows there by name).
  if (ctx_.languageFolder != folder) {
    tree_->SetTableCodePage(CodePageOfLanguage(ctx_.comSettings.language));
  } else {
    // Favorites of one's own would be asked for once more: the tree stays.
    if (tree_->Core().favoritesFromFile) return;
    // The favorites are read anew: what was added or removed since the
    // start is written first, as the exit writes it.
    if (hooks_.writeFavorites) hooks_.writeFavorites();
  }
  tree_->Rebuild();
}
void MainWindow::OnModuleStatus() {
  if (BusyCheck(ctx_)) return;
  monitor::ui::RunModuleStatus(ctx_.link, ctx_.store, ctx_.catalogue, port_, this);
}
void MainWindow::OnPilcDisp() {
  if (BusyCheck(ctx_)) return;
  setup::ui::RunPilcDisp(ctx_.textTable, port_, ctx_.store, this);
}
void MainWindow::OnUtility() {
  if (BusyCheck(ctx_)) return;
  utility::ui::RunUtility(*session_, port_, this);
}
void MainWindow::OnParametersList() {
  if (BusyCheck(ctx_)) return;
  output::ui::RunParameterList(
      {ctx_.store, ctx_.catalogue, ctx_.textTable, ctx_.port, ctx_.paths.workDir}, port_, printer_,
      this);
}
// OnTrendDef: main_window_trend.cpp.
transfer::TransferEngine& MainWindow::Engine() {
  if (!engine_) {
    engine_ = std::make_unique<transfer::TransferEngine>(ctx_.link, ctx_.store, ctx_.catalogue,
                                                         ctx_.meter);
    // The backup offered before an upload is the ordinary save.
    engine_->saveParameterFile = [this] {
      return transfer::SaveParameterFile(FileCommands(ctx_)) >= 0 ? 0 : -1;
    };
  }
  return *engine_;
}

bool MainWindow::SelectTransferStations(int questionText) {
  auto& store = ctx_.store;
  auto& selection = ctx_.link.words.transferSelection;
  if (catalogue::IsCommunication(ctx_.classification())) {
    for (auto& s : selection) s = 0;
    selection[0] = 1;
    return ctx_.port->Message(ctx_.GetText(questionText), platform::Buttons::OkCancel,
                              platform::Icon::Question) == platform::Answer::Ok;
  }
  setup::ui::StationSelectionDialog::Flags flags{};
  for (int s = 1; s <= catalogue::kStations; ++s) flags[s - 1] = store.stationExists[s];
  if (!setup::ui::RunStationSelection(ctx_.textTable, port_, flags, this)) return false;
  for (int s = 1; s <= catalogue::kStations; ++s) selection[s - 1] = flags[s - 1];
  return true;
}

setup::StationCommandSurroundings MainWindow::StationCommands() {
  return {ctx_.store, ctx_.catalogue, ctx_.textTable, ctx_.port};
}

void MainWindow::OnUpLoad() {
  if (BusyCheck(ctx_)) return;
  if (!SelectTransferStations(text_id::kUploadQuestion)) return;
  // The versions are read again from the modules.
  for (int s = 1; s <= catalogue::kStations; ++s)
    if (ctx_.link.words.transferSelection[s - 1]) ctx_.store.Record(s).ForgetVersion();
  Engine().StartTransfer(transfer::TransferMode::Upload);
}

void MainWindow::OnDownLoad() {
  if (BusyCheck(ctx_)) return;
  if (!SelectTransferStations(text_id::kDownloadQuestion)) return;
  Engine().StartTransfer(transfer::TransferMode::Download);
}
void MainWindow::OnOpenFile() {
  if (BusyCheck(ctx_)) return;
  transfer::RunOpenFileCommand(FileCommands(ctx_));
}
void MainWindow::OnSaveFile() {
  if (BusyCheck(ctx_)) return;
  transfer::RunSaveFileCommand(FileCommands(ctx_));
}
void MainWindow::OnFavoritesOpen() {
  if (tree_->Core().ready) tree_->OpenFavorites();
}
void MainWindow::OnFavoritesSave() {
  if (tree_->Core().ready) tree_->SaveFavorites(true);
}
void MainWindow::OnStationNoChange() {
  if (BusyCheck(ctx_)) return;
  if (session_) utility::ui::RunStationNoChange(*session_, port_, this);
}
void MainWindow::OnCompareModule() {
  if (sheet_) sheet_->CompareWithModules();
}
void MainWindow::OnCompareInitial() {
  if (sheet_) sheet_->CompareWithDefaults();
}

}  // namespace vrx::shell::ui
