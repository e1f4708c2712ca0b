// vrx-sheet-harness: vrx-loader's main window with one group of a sheet
// kind shown in the parameter sheet, for trying the sheet (and taking
// screenshots) while the station tree cannot pick groups yet. Takes every
// option of vrx-loader, and:
//   --group KIND:N   the N-th group (from 1) of the outline of sheet kind
//                    KIND (1 control, 2 event, 3..5 analog, 6..8 Com)
// Alt+PageDown and Alt+PageUp show the next and the previous group. Not
// installed.
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "loader/core/loader_context.h"
#include "loader/core/startup.h"
#include "loader/editing/ui/ckalvold_view.h"
#include "loader/setup/ui/startup_flow.h"
#include "loader/shell/instance_check.h"
#include "loader/shell/ui/command_line.h"
#include "loader/shell/ui/main_frame.h"
#include "loader/shell/ui/qt_user_port.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/runtime_dir.h"
#include "platform/system_info.h"
#include "tools/outline_groups.h"

namespace {

using namespace vrx;

// Shows group `index` of the kind in the sheet, and moves on with
// Alt+PageDown / Alt+PageUp.
class GroupPicker : public QObject {
 public:
  // index is counted from 0; the sheet view's data is what Show fills.
  GroupPicker(core::LoaderContext& ctx, editing::ui::CKalvoLDView& view, int kind, int index)
      : ctx_(ctx), view_(view), kind_(kind), index_(index) {}

  void Show() {
    // The outline is read again on each call, so every key press rereads the groups.
    const auto groups = tools::OutlineGroups(ctx_.catalogue, kind_);
    // With no groups the sheet is left as it was.
    if (groups.empty()) {
      std::fprintf(stderr, "vrx-sheet-harness: kind %d has no groups\n", kind_);
      return;
    }
    // Wraps the index both ways: with 5 groups, -1 gives (-1 % 5 + 5) % 5 = 4, the last group, and
    // 5 gives 0; a --group beyond the count wraps the same way.
    index_ = (index_ % static_cast<int>(groups.size()) + static_cast<int>(groups.size())) %
             static_cast<int>(groups.size());
    tools::ShowGroup(ctx_.catalogue, view_.Data(), kind_, groups[static_cast<std::size_t>(index_)]);
    // Called after the rows are in the view's data, so the view is rebuilt from the new group.
    view_.OnInitialUpdate();
    std::printf("group %d:%d %s (%zu rows)\n", kind_, index_ + 1,
                groups[static_cast<std::size_t>(index_)].name.c_str(),
                view_.Data().sheetRows.size());
    std::fflush(stdout);
  }

 protected:
  // Alt+PageDown and Alt+PageUp sent to the sheet widget are consumed here and never reach the
  // sheet; any other event goes on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->modifiers() & Qt::AltModifier &&
          (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
        index_ += key->key() == Qt::Key_PageDown ? 1 : -1;
        Show();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  core::LoaderContext& ctx_;
  editing::ui::CKalvoLDView& view_;
  int kind_;
  int index_;
};

// Writes the message to stderr and gives exit status 1, for failures after the command line is
// accepted.
int Fail(const std::string& text) {
  std::fprintf(stderr, "vrx-sheet-harness: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  int kind = 1, group = 1;
  // --group and its value are taken out here; every other argument goes on to vrx-loader's own
  // parser. A --group with no value after it is passed on as is.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--group" && i + 1 < argc) {
      // "3:2" gives kind 3 and group 2; kind must be 1..8 and the group at least 1, with no upper
      // bound here.
      if (std::sscanf(argv[++i], "%d:%d", &kind, &group) != 2 || kind < 1 || kind > 8 ||
          group < 1) {
        std::fprintf(stderr, "vrx-sheet-harness: --group takes KIND:N (KIND 1..8, N from 1)\n");
        return 2;
      }
      continue;
    }
    args.push_back(a);
  }
  shell::ui::CommandLine cl = shell::ui::ParseCommandLine(args);
  if (!cl.error.empty()) {
    std::fprintf(stderr, "vrx-sheet-harness: %s\n%s", cl.error.c_str(),
                 shell::ui::UsageText().c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs("vrx-sheet-harness [--group KIND:N] [vrx-loader options]\n", stdout);
    std::fputs(shell::ui::UsageText().c_str(), stdout);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(core::kAppName));
  QApplication::setOrganizationName(QString::fromUtf8(core::kOrganisation));
  // The runtime folder is made before the instance check, which uses its path.
  const platform::RuntimeDirResult rt = platform::EnsureRuntimeDir();
  if (rt.error) return Fail(rt.message);
  shell::ui::QtUserPort port(&app);
  shell::InstanceResult instance =
      shell::CheckInstance(rt.path, core::kAppName, platform::SystemPrimaryLanguage(), port);
  // Any outcome other than Run ends the program with status 0 and no window.
  if (instance.outcome != shell::InstanceOutcome::Run) return 0;

  core::LoaderContext ctx;
  ctx.instanceName = instance.instanceName;
  ctx.SetUserPort(&port);
  ctx.link.portOverride = cl.port;
  ctx.paths.runtimeDir = rt.path;
  core::StartupRequest request;
  request.workdir = cl.workdir;
  std::error_code ec;
  request.currentDir = std::filesystem::current_path(ec).string();
  const core::StartupResult started = core::StartUp(ctx, request);
  if (started.error) return Fail(started.message);
  // The process works in the working folder set up by StartUp from here on.
  if (::chdir(ctx.paths.workDir.c_str()) != 0) return Fail("cannot enter " + ctx.paths.workDir);

  shell::FrameHooks hooks;
  hooks.saveParameterFile = [&ctx] { transfer::SaveParameterFile(ctx); };
  auto frame = std::make_unique<shell::ui::CMainFrame>(ctx, port, hooks, instance.lock);
  if (!frame->Create()) return 1;
  const setup::StartupPreset preset = shell::ui::StartupPresetOf(cl, request.currentDir);
  shell::ui::CMainFrame* mainFrame = frame.get();
  // The group is passed from 0, and the filter sits on the sheet view, so it sees key presses sent
  // to that widget.
  GroupPicker picker(ctx, *mainFrame->Sheet(), kind, group - 1);
  mainFrame->Sheet()->installEventFilter(&picker);
  // Runs the start-up flow on the frame's first update; the group is shown only when the flow
  // returns 0. The lambda holds references to locals of main, which outlive the event loop.
  frame->firstUpdate = [&ctx, &port, mainFrame, preset, &picker] {
    setup::ui::StartupFlowParts parts;
    parts.startOnlineTransfer = [mainFrame] {
      transfer::TransferEngine& engine = mainFrame->Engine();
      // The marker is set on the engine before the online start transfer begins.
      engine.onlineStartMarker = 1;
      engine.StartTransfer(transfer::TransferMode::OnlineStart);
    };
    const int r = setup::ui::RunStartupFlow(ctx, port, mainFrame, parts, preset);
    if (r == 0) picker.Show();
    return r;
  };
  frame->show();
  frame->MarkInstance();
  const int rc = app.exec();
  // The frame is destroyed here, while the context, the port, the picker and the application it
  // refers to still exist.
  frame.reset();
  return rc;
}
