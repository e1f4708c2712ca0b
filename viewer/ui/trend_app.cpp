#include "viewer/ui/trend_app.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ui/app_icon.h"
#include "platform/runtime_dir.h"
#include "platform/system_info.h"
#include "viewer/core/name_table.h"
#include "viewer/core/viewer_launch.h"
#include "viewer/ui/trend_window.h"

namespace vrx::viewer::ui {

namespace {

const char* const kUsage =
    "Usage: vrx-trend [OPTIONS] [/C /N]\n"
    "Shows the samples of one trend of VRX loader as a live chart.\n"
    "  /C /N           the loader copy's digit 1..3 (0 for the first copy) and the\n"
    "                  trend number 1..3, as the loader's TrendDisp button passes\n"
    "                  them (any other pair is refused); without them the default\n"
    "                  buffer LDTrendBuffer is shown\n"
    "  --workdir DIR   the folder holding NameStringTBL_trd.csv (default: the\n"
    "                  current folder, else the loader's own working folder)\n"
    "  --version       print the version and exit\n"
    "  --help          print this text and exit\n";

struct Options {
  bool help = false;
  bool version = false;
  std::string workdir;
  std::vector<std::string> params;
  std::string error;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--workdir") {
      if (i + 1 >= argc) {
        o.error = "--workdir needs a folder";
        return o;
      }
      o.workdir = argv[++i];
    } else if (a.rfind("--workdir=", 0) == 0) {
      o.workdir = a.substr(10);
    } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
      o.error = "unknown option " + a;
      return o;
    } else {
      o.params.push_back(a);  // "/0", "/2": the loader's parameters
    }
  }
  return o;
}

// Qt takes its own options (-platform X, -display X, ...) out of the command
// line only when the application is made. Without any, the parameters are
// known before that, and a wrong pair is refused without a display.
bool MayHoldQtOptions(const Options& o) {
  for (const std::string& p : o.params)
    if (p.size() > 1 && p[0] == '-') return true;
  return false;
}

int RefuseParams(const ViewerLaunch& launch) {
  std::fprintf(stderr, "vrx-trend: %s\n%s", launch.refusal.c_str(), kUsage);
  return 2;
}

// Where the loader left the name table: the current folder (the loader
// starts the viewer from its working folder), else the loader's default
// working folder.
std::string WorkFolder(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  if (std::filesystem::exists(cwd + "/" + kNameTableFile, ec)) return cwd;
  std::string data;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    data = x;
  else if (const char* home = std::getenv("HOME"); home && *home)
    data = std::string(home) + "/.local/share";
  if (!data.empty() && std::filesystem::exists(data + "/vrx-loader/" + kNameTableFile, ec))
    return data + "/vrx-loader";
  return cwd;
}

// SIGTERM and SIGINT (a session that ends, Ctrl+C) close the window the
// normal way, so that viewerOpen is cleared as after a click on the close
// box, and end the program whatever dialog is open: a message box or the
// About box must not leave a process without a window behind. The handler
// only writes a byte; the event loop does the rest.
int signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}

void CloseOnStopSignals(QWidget& window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char b;
    [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &b, 1);
    window.close();
    QCoreApplication::quit();  // every event loop, a dialog's too
  });
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

int RunTrendApp(int argc, char** argv) {
  // Help, version and a wrong option need no display.
  Options early = ParseOptions(argc, argv);
  if (!early.error.empty()) {
    std::fprintf(stderr, "vrx-trend: %s\n%s", early.error.c_str(), kUsage);
    return 2;
  }
  if (early.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (early.version) {
    std::printf("%s\n", kVersionLine);
    return 0;
  }
  if (!MayHoldQtOptions(early))
    if (const ViewerLaunch launch = ParseViewerParams(early.params); !launch.refusal.empty())
      return RefuseParams(launch);

  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName(QString::fromUtf8(kAppName));
  QGuiApplication::setDesktopFileName(vrx::ui::kTrendIconName);
  QApplication::setWindowIcon(vrx::ui::AppIcon(platform::ExecutableDir(), vrx::ui::kTrendIconName));
  const Options opts = ParseOptions(argc, argv);
  const ViewerLaunch launch = ParseViewerParams(opts.params);
  if (!launch.refusal.empty()) return RefuseParams(launch);

  const platform::RuntimeDirResult rt = platform::EnsureRuntimeDir();
  if (rt.error) std::fprintf(stderr, "vrx-trend: %s\n", rt.message.c_str());
  const std::string runtimeDir = rt.error ? std::string() : rt.path;

  const std::string codePage = LoaderCodePage();
  NameTable names;
  platform::NamedLock appLock;  // held while this viewer runs
  names.Load(runtimeDir, WorkFolder(opts.workdir) + "/" + kNameTableFile, appLock);

  TrendWindow frame(launch, names, codePage, runtimeDir);
  CloseOnStopSignals(frame);
  frame.show();
  if (const int e = frame.StartView(); e != 0) {
    std::fprintf(stderr, "vrx-trend: the buffer %s cannot be opened (%s)\n",
                 launch.bufferName.c_str(), std::strerror(e));
    // Shown without a loop of its own: the program's loop runs from here
    // on, and a stop signal ends it.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kAppName),
                                QStringLiteral("It failed in the opening for Datalogging."),
                                QMessageBox::Ok, &frame);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  }
  const int rc = app.exec();
  appLock.Close();
  return rc;
}

}  // namespace vrx::viewer::ui
