#include "loader/app/app.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "common/ui/app_icon.h"
#include "common/version.h"
#include "loader/app/instance_check.h"
#include "loader/app/loader_context.h"
#include "loader/app/main_window.h"
#include "loader/app/startup.h"
#include "loader/app/startup_flow.h"
#include "loader/base/com_settings.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"
#include "platform/runtime_dir.h"
#include "platform/system_info.h"

namespace vrx::shell::ui {

namespace {

// The older constant beside the settings must not tell another number than
// project(VERSION).
static_assert(std::string_view(core::kVersionLine) == kLoaderVersionLine);

// Messages before the text table is read have no table to come from.
int Fail(const std::string& text) {
  std::fprintf(stderr, "vrx-loader: %s\n", text.c_str());
  QMessageBox::critical(nullptr, QString::fromUtf8(core::kAppName), QString::fromStdString(text));
  return 1;
}

}  // namespace

int LoaderApp::Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl = ParseCommandLine(args);
  if (!cl.error.empty()) {
    std::fprintf(stderr, "vrx-loader: %s\n%s", cl.error.c_str(), UsageText().c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (cl.version) {
    std::printf("%s\n", kLoaderVersionLine);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(core::kAppName));
  QApplication::setOrganizationName(QString::fromUtf8(core::kOrganisation));
  // The desktop entry's name ties the windows to its icon on Wayland.
  QGuiApplication::setDesktopFileName(vrx::ui::kLoaderIconName);
  QApplication::setWindowIcon(
      vrx::ui::AppIcon(platform::ExecutableDir(), vrx::ui::kLoaderIconName));

  platform::RuntimeDirResult rt = platform::EnsureRuntimeDir();
  if (rt.error) return Fail(rt.message);

  QtUserPort port(&app);
  InstanceResult instance =
      CheckInstance(rt.path, core::kAppName, platform::SystemPrimaryLanguage(), port);
  if (instance.outcome != InstanceOutcome::Run) return 0;

  LoaderContext ctx;
  ctx.instanceName = instance.instanceName;
  ctx.SetUserPort(&port);
  ctx.link.portOverride = cl.port;
  ctx.paths.runtimeDir = rt.path;
  core::StartupRequest request;
  request.workdir = cl.workdir;
  std::error_code ec;
  request.currentDir = std::filesystem::current_path(ec).string();
  // Until the start-up dialogs choose one, the program works with the
  // controller system.
  const core::StartupResult started = core::StartUp(ctx, request);
  if (started.error) return Fail(started.message);
  // The tables and logs are found relative to the working folder.
  if (::chdir(ctx.paths.workDir.c_str()) != 0)
    return Fail("Cannot enter the working folder " + ctx.paths.workDir);

  FrameHooks hooks;
  // The exit dialog's Yes saves the parameter set first.
  hooks.saveParameterFile = [&ctx] { transfer::SaveParameterFile(core::FileCommands(ctx)); };
  auto frame = std::make_unique<MainWindow>(ctx, port, hooks, instance.lock);
  if (!frame->Create()) return 1;
  if (ctx.textTable.TextCount() == 0) {
    // Without the table every caption and message would be blank; say what
    // is wrong with which file.
    const std::string path = ctx.LanguageDir() + "/NameStringTBL.csv";
    const std::string why =
        ctx.textTable.Loaded()
            ? " holds no texts. Each line must be \"number,text\" and end in CR LF."
            : " cannot be read.";
    const std::string codePage = port.CodePage();
    port.SetCodePage("UTF-8");
    port.Message("The text table " + path + why +
                     "\nMenus keep their built-in captions; messages will be empty.",
                 platform::Buttons::Ok, platform::Icon::Warning);
    port.SetCodePage(codePage);
  }
  for (std::string warning : started.warnings) {
    std::fprintf(stderr, "vrx-loader: %s\n", warning.c_str());
    if (!warning.empty()) warning[0] = static_cast<char>(std::toupper(warning[0]));
    const std::string codePage = port.CodePage();
    port.SetCodePage("UTF-8");
    port.Message(warning, platform::Buttons::Ok, platform::Icon::Warning);
    port.SetCodePage(codePage);
  }
  // The start-up sequence runs at the first update of the station tree,
  // once the window shows; the command line answers what it can.
  const setup::StartupPreset preset = StartupPresetOf(cl, request.currentDir);
  MainWindow* mainFrame = frame.get();
  frame->firstUpdate = [&ctx, &port, mainFrame, preset] {
    setup::ui::StartupFlowParts parts;
    parts.startOnlineTransfer = [&ctx, mainFrame] {
      mainFrame->Engine().StartOnlineStart(ctx.startup.assumeAllStations == 1);
    };
    return setup::ui::RunStartupFlow(ctx, port, mainFrame, parts, preset);
  };
  frame->show();
  frame->MarkInstance();
  int rc = app.exec();
  frame.reset();
  return rc;
}

}  // namespace vrx::shell::ui
