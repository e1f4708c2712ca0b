#include "viewer/ui/trend_window.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "common/codepage.h"

namespace vrx::viewer::ui {

namespace {

// A menu caption from the table; the built-in one when the table has none,
// since a menu without a caption cannot be opened at all.
QString Caption(const NameTable& names, int n, const std::string& codePage, const char* builtIn) {
  const std::string t = names.Text(n);
  if (t.empty()) return QString::fromUtf8(builtIn);
  return QString::fromStdString(ToUtf8(t, codePage));
}

}  // namespace

TrendWindow::TrendWindow(const ViewerLaunch& launch, const NameTable& names,
                         const std::string& codePage, std::string runtimeDir, QWidget* parent)
    : QMainWindow(parent), runtimeDir_(std::move(runtimeDir)), launch_(launch) {
  setWindowTitle(QString::fromStdString(launch_.Caption()));
  setAttribute(Qt::WA_DeleteOnClose, false);

  QMenu* file = menuBar()->addMenu(Caption(names, kTextFileMenu, codePage, "&File"));
  exit_ = file->addAction(Caption(names, kTextExit, codePage, "E&xit"));
  connect(exit_, &QAction::triggered, this, &QWidget::close);
  QMenu* help = menuBar()->addMenu(Caption(names, kTextHelpMenu, codePage, "&Help"));
  about_ = help->addAction(Caption(names, kTextAbout, codePage, "&About..."));
  connect(about_, &QAction::triggered, this, [this] { ShowAbout(); });

  statusBar()->showMessage(QString());
  view_ = new TrendChartView(names, codePage, this);
  setCentralWidget(view_);
  move(0, 0);
  resize(1124, 700);
}

TrendWindow::~TrendWindow() {
  Shutdown();
}

int TrendWindow::StartView() {
  // A close request comes on the registration's thread; the window closes on
  // its own.
  if (!runtimeDir_.empty())
    registration_.Register(runtimeDir_, launch_.Caption(), [this](platform::WindowRequest r) {
      QMetaObject::invokeMethod(
          this,
          [this, r] {
            if (r == platform::WindowRequest::Close) {
              close();
            } else {
              showNormal();
              raise();
              activateWindow();
            }
          },
          Qt::QueuedConnection);
    });
  return view_->Start(runtimeDir_, launch_.bufferName);
}

void TrendWindow::Shutdown() {
  // The title goes first: a loader that looks for the window after it has
  // seen viewerOpen = 0 must not find it and set the flag again.
  registration_.Unregister();
  view_->Shutdown();
}

void TrendWindow::closeEvent(QCloseEvent* event) {
  Shutdown();
  event->accept();
}

void TrendWindow::ShowAbout() {
  QDialog dlg(this);
  dlg.setWindowTitle(QString::fromUtf8(kAppName));
  auto* layout = new QVBoxLayout(&dlg);
  auto* version = new QLabel(QString::fromUtf8(kVersionLine), &dlg);
  version->setObjectName(QStringLiteral("version"));
  layout->addWidget(version);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
  connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  layout->addWidget(buttons);
  dlg.exec();
}

}  // namespace vrx::viewer::ui
