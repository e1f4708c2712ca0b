/*
 * Runs the program: the arguments are parsed and --help, --version and option errors are handled
 * before any QApplication exists. After that it creates the QApplication, ensures the runtime
 * folder and checks for other instances. It then fills a LoaderContext with the instance name,
 * port override and paths, and prepares and enters the working folder before creating the settings
 * store. The main frame is created and a warning is shown if the text table holds no texts; the
 * event loop then runs and the frame is destroyed before Run returns.
 */
#include "loader/shell/ui/app.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>

#include "loader/shell/com_settings.h"
#include "loader/shell/instance_check.h"
#include "loader/shell/loader_context.h"
#include "loader/shell/ui/main_frame.h"
#include "loader/shell/ui/qt_user_port.h"
#include "loader/shell/working_folder.h"
#include "loader/transfer/parameter_file.h"
#include "platform/runtime_dir.h"
#include "platform/system_info.h"

namespace vrx::shell::ui {

// Both "--workdir DIR" and "--workdir=DIR" are accepted, and the same for --port; parsing stops at
// the first error.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns true whenever a matches the option in either form, even when its value is missing
    // and an error has been set; the separate form consumes the next argument.
    auto value = [&](const std::string& name, std::string& out) {
      if (a == name) {
        if (i + 1 >= args.size()) {
          cl.error = name + " needs a value";
          return true;
        }
        out = args[++i];
        return true;
      }
      if (a.rfind(name + "=", 0) == 0) {
        out = a.substr(name.size() + 1);
        return true;
      }
      return false;
    };
    if (a == "--help" || a == "-h")
      cl.help = true;
    else if (a == "--version")
      cl.version = true;
    else if (value("--workdir", cl.workdir) || value("--port", cl.port))
      ;
    else if (!a.empty() && a[0] == '-' && a.rfind("-platform", 0) != 0 && a.rfind("-style", 0) != 0)
      cl.error = "unknown option " + a;
    if (!cl.error.empty()) break;
    // This catches a separate argument that is empty; for example, {"--port", ""} sets the error
    // "--port needs a value".
    if ((a == "--workdir" && cl.workdir.empty()) || (a == "--port" && cl.port.empty()))
      cl.error = a + " needs a value";
  }
  return cl;
}

std::string UsageText() {
  return "Usage: vrx-loader [--workdir DIR] [--port DEVICE]\n"
         "       vrx-loader --version | --help\n"
         "\n"
         "Parameter loader of the VRX module line: keeps an image of every register\n"
         "of up to 32 modules, reads and writes it over RS-485, saves and loads\n"
         "parameter files, and logs trends.\n"
         "\n"
         "  --workdir DIR   working folder holding file/ (tables) and DATA/ (logs);\n"
         "                  default: the current folder when it has file/, else\n"
         "                  $XDG_DATA_HOME/vrx-loader (seeded from the installed tables)\n"
         "  --port DEVICE   serial device for this run (e.g. /dev/ttyUSB0), instead of\n"
         "                  the device the COM number of the settings maps to\n"
         "  --version       print the version and exit\n"
         "  --help          print this text and exit\n";
}

namespace {

// Messages before the text table is read have no table to come from.
int Fail(const std::string& text) {
  // Writes to stderr and shows a message box, for errors found once the QApplication exists.
  std::fprintf(stderr, "vrx-loader: %s\n", text.c_str());
  QMessageBox::critical(nullptr, QString::fromUtf8(kAppName), QString::fromStdString(text));
  return 1;
}

}  // namespace

int CKalvoLDApp::Run(int argc, char** argv) {
  // argv[0], the program name, is skipped.
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl = ParseCommandLine(args);
  if (!cl.error.empty()) {
    std::fprintf(stderr, "vrx-loader: %s\n%s", cl.error.c_str(), UsageText().c_str());
    // Usage errors return 2 with the usage text, before any QApplication is built.
    return 2;
  }
  if (cl.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (cl.version) {
    std::printf("%s\n", kVersionLine);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kAppName));
  QApplication::setOrganizationName(QString::fromUtf8(kOrganisation));

  platform::RuntimeDirResult rt = platform::EnsureRuntimeDir();
  if (rt.error) return Fail(rt.message);

  QtUserPort port(&app);
  InstanceResult instance =
      CheckInstance(rt.path, kAppName, platform::SystemPrimaryLanguage(), port);
  // Any outcome other than Run ends the process with 0.
  if (instance.outcome != InstanceOutcome::Run) return 0;

  LoaderContext ctx;
  ctx.instanceName = instance.instanceName;
  ctx.port = &port;
  ctx.portOverride = cl.port;
  ctx.paths.runtimeDir = rt.path;
  ctx.paths.binDir = platform::ExecutableDir();
  ctx.paths.shareDir = InstalledShareDir(ctx.paths.binDir);
  std::error_code ec;
  // The error_code overload keeps current_path from throwing; on failure it gives an empty path.
  ctx.paths.workDir = ChooseWorkingFolder(cl.workdir, std::filesystem::current_path(ec).string());
  WorkingFolderResult wf = PrepareWorkingFolder(ctx.paths.workDir, ctx.paths.shareDir);
  if (wf.error) return Fail(wf.message);
  // The tables and logs are found relative to the working folder.
  if (::chdir(ctx.paths.workDir.c_str()) != 0)
    return Fail("Cannot enter the working folder " + ctx.paths.workDir);
  // This is created after the chdir, once the working folder is known.
  ctx.settingsStore = std::make_unique<platform::SettingsStore>(kOrganisation, kAppName);

  FrameHooks hooks;
  // The exit dialog's Yes saves the parameter set first.
  hooks.saveParameterFile = [&ctx] { transfer::SaveParameterFile(ctx); };
  auto frame = std::make_unique<CMainFrame>(ctx, port, hooks, instance.lock);
  // A failed Create returns 1 without a message here.
  if (!frame->Create()) return 1;
  if (ctx.textTable.TextCount() == 0) {
    // Without the table every caption and message would be blank; say what
    // is wrong with which file.
    const std::string path = ctx.LanguageDir() + "/NameStringTBL.csv";
    // Loaded() tells a file that was read but held no lines in the CR LF format apart from one
    // that could not be read.
    const std::string why =
        ctx.textTable.Loaded()
            ? " holds no texts. Each line must be \"number,text\" and end in CR LF."
            : " cannot be read.";
    // The message is built here in UTF-8 rather than taken from the table, so the port switches to
    // UTF-8 for it and the language's code page is restored afterwards.
    const std::string codePage = port.CodePage();
    port.SetCodePage("UTF-8");
    port.Message("The text table " + path + why +
                     "\nMenus keep their built-in captions; messages will be empty.",
                 platform::Buttons::Ok, platform::Icon::Warning);
    port.SetCodePage(codePage);
  }
  frame->show();
  frame->MarkInstance();
  int rc = app.exec();
  // The frame is destroyed explicitly while ctx, port and app still exist.
  frame.reset();
  return rc;
}

}  // namespace vrx::shell::ui
