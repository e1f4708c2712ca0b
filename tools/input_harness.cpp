// vrx-input-harness: opens the value input dialog of one parameter of one
// station, as the parameter sheet would, on a parameter file or on the line,
// so that a person (or a screenshot script) can try the dialogs and the
// command poll without the main window. Not installed.
#include <QApplication>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/parse_int.h"
#include "loader/app/loader_context.h"
#include "loader/app/startup.h"
#include "loader/base/language_list.h"
#include "loader/catalogue/classification.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/station_store.h"
#include "loader/editing/command_poll.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/ui/command_poll_dialog.h"
#include "loader/editing/ui/value_input.h"
#include "loader/editing/value_editor.h"
#include "loader/link/link.h"
#include "loader/link/link_result.h"
#include "loader/link/station_io.h"
#include "loader/transfer/parameter_file_reader.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"
#include "platform/command_line_reader.h"

namespace {

using namespace vrx;

// Printed unchanged on stdout for --help, which returns 0 at once, before any other option is
// checked or a QApplication is made.
const char kUsage[] = R"(Usage: vrx-input-harness [OPTIONS] --station N --id ID
       vrx-input-harness [OPTIONS] --station N --pick 10|11|12

Opens the value input dialog of parameter ID of a station, as the parameter
sheet does for its current cell: the selection dialog for a selection
parameter, the value dialog for any other. A command started by the edit
opens the communication dialog. The program ends when no dialog is left and
prints what happened on stdout:
  written REG OLD -> NEW    the value was stored (and sent, online)
  unchanged REG VALUE       online, the module holds the value already
  cancelled                 the dialog was cancelled
  read-only REG             the cell cannot be changed
  picked N                  a station pick (0: none selected)
  poll S-chC ended|cancelled   a communication dialog closed
Exit status 0 when a value was accepted or a station picked, 1 otherwise, 2
for a wrong command line.

Where the values come from (one of):
  --file FILE.dat       a parameter file (offline)
  --port PTY            a line (e.g. vrx-sim's terminal): online; the
                        station's identity and registers are read first

Options:
  --station N           station 1..32
  --channel C           channel 1..4 (default 1)
  --id ID               the parameter's identifier (e.g. SV, INTYP, ATSTART)
  --related             edit it as a row of the related-parameter screen
  --pick 10|11|12       a station pick: 10 the station to move, 11 the
                        destination for a move from --station, 12 the
                        station to remove
  --workdir DIR         the working folder (as vrx-loader)
  --language N          language index: 0 Japanese, 1 English, ...
  --classification C    module classification 0..3 (default 0)
  --help
)";

// Every command-line error goes through here, so main can simply return its result: the message on
// stderr with a hint to --help, and exit status 2.
int Usage(const std::string& error) {
  std::fprintf(stderr, "vrx-input-harness: %s\n(vrx-input-harness --help lists the options)\n",
               error.c_str());
  return 2;
}

// The optionals stay empty when their option is absent, so main can tell "not given" from any
// value; only channel has a default.
struct Options {
  std::string workdir, port, file, id;
  std::optional<int> language, classification, station, pick;
  int channel = 1;
  bool related = false;
};

// Reads the identity, the firmware version and the registers of the
// station from the line into the store.
int ReadStation(core::LoaderContext& ctx, transfer::TransferEngine& engine, int station) {
  // Zero-filled buffer for the identity read; it is copied whole into the store's model code only
  // if that read succeeds.
  std::array<std::uint16_t, transfer::kModelCells> code{};
  int r = 0;
  {
    // The guard lives only in this block, so the line lock is held for the identity read alone and
    // is let go before the version read and the rereads.
    link::ComHandleGuard lock(ctx.link);
    r = engine.ReadStationIdentity(station, code);
  }
  // On a failed identity read the store is left as it was: the station is not marked as existing.
  if (r != 0) return r;
  ctx.store.stationExists[station] = 1;
  // sizeof code is the whole array in bytes, kModelCells cells of two bytes each.
  std::memcpy(ctx.store.Record(station).modelCode, code.data(), sizeof code);
  std::uint16_t version[4];
  // If this read fails, the station stays marked as existing with its model code already copied.
  if ((r = link::ReadVersion(ctx.link, ctx.store, station, version)) != 0) return r;
  // Cleared so that the two rereads below start with no cancel request pending on the link.
  ctx.link.words.cancelRequest = 0;
  // The input registers are reread first, then the holding registers; neither result is checked,
  // so ReadStation returns 0 once the version read succeeds.
  engine.TransferStation(transfer::TransferMode::Reread, station, transfer::RegisterSpace::Input);
  engine.TransferStation(transfer::TransferMode::Reread, station, transfer::RegisterSpace::Holding);
  return 0;
}

}  // namespace

// Checks the command line, starts the loader context, fills the store from a file or from the
// line, and then runs the pick or the value dialog from the event loop.
int main(int argc, char** argv) {
  // Each entry gives an option's names and whether it takes a value; "h" is a second name for
  // help.
  const platform::CommandLineReader reader({{{"help", "h"}, false},
                                            {{"workdir"}, true},
                                            {{"language"}, true},
                                            {{"classification"}, true},
                                            {{"port"}, true},
                                            {{"file"}, true},
                                            {{"station"}, true},
                                            {{"channel"}, true},
                                            {{"id"}, true},
                                            {{"related"}, false},
                                            {{"pick"}, true}});
  Options o;
  for (const auto& item : reader.Read(std::vector<std::string>(argv + 1, argv + argc))) {
    // An empty option name means the argument matched none of the entries above.
    if (item.option.empty()) return Usage("unknown argument " + item.text);
    if (item.option == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A value was attached to an option declared without one.
    if (!item.flagWithValue.empty()) return Usage(item.text + " takes no value");
    if (item.option == "related") {
      o.related = true;
      continue;
    }
    if (!item.hasValue) return Usage(item.text + " needs a value");
    const std::string& v = item.value;
    if (item.option == "workdir") o.workdir = v;
    if (item.option == "port") o.port = v;
    if (item.option == "file") o.file = v;
    if (item.option == "id") o.id = v;
    // The optional takes ParseIntIn's result inside the test, so an empty result (not a number, or
    // out of range) is rejected at once; for example --station 33 gives "--station takes 1..32"
    // and exit 2.
    if (item.option == "language" &&
        !(o.language = ParseIntIn(v, 0, catalogue::kLanguageCount - 1)))
      return Usage("--language takes 0.." + std::to_string(catalogue::kLanguageCount - 1));
    if (item.option == "classification" && !(o.classification = ParseIntIn(v, 0, 3)))
      return Usage("--classification takes 0..3");
    if (item.option == "station" && !(o.station = ParseIntIn(v, 1, 32)))
      return Usage("--station takes 1..32");
    // channel is a plain int with a default, so the parse goes into a local first and 1 stays when
    // the value is absent.
    if (item.option == "channel") {
      const auto c = ParseIntIn(v, 1, 4);
      if (!c) return Usage("--channel takes 1..4");
      o.channel = *c;
    }
    if (item.option == "pick" && (!(o.pick = ParseIntIn(v, 10, 12))))
      return Usage("--pick takes 10, 11 or 12");
  }
  // The station is needed even for a pick, where it becomes the editor's picked station.
  if (!o.station) return Usage("--station N is needed");
  // Exactly one of the two must be given: with both, false == false; with neither, true == true;
  // either way it is a usage error.
  if (o.id.empty() == !o.pick) return Usage("give --id ID or --pick 10|11|12");
  // The same either-or test for the value source: a file (offline) or a line (online).
  if (o.file.empty() == o.port.empty()) return Usage("give --file FILE.dat or --port PTY");

  // Made only after the command line is accepted, so --help and bad arguments return without a
  // QApplication.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(core::kAppName));
  QApplication::setOrganizationName(QString::fromUtf8(core::kOrganisation));
  // Closing a dialog must not end the program, because a command poll dialog may still be opening
  // or open; quitWhenDone decides when to quit.
  QApplication::setQuitOnLastWindowClosed(false);

  auto ctx = std::make_unique<core::LoaderContext>();
  shell::ui::QtUserPort port(&app);
  ctx->SetUserPort(&port);
  port.SetButtonTexts(&ctx->textTable);
  core::StartupRequest request;
  request.workdir = o.workdir;
  std::error_code ec;
  // The error_code form of current_path does not throw; on failure it gives an empty path, so
  // currentDir becomes "".
  request.currentDir = std::filesystem::current_path(ec).string();
  request.language = o.language;
  if (o.classification) request.classification = catalogue::ClassificationOf(*o.classification);
  request.publishTexts = false;
  const core::StartupResult started = core::StartUp(*ctx, request);
  if (started.error) {
    std::fprintf(stderr, "vrx-input-harness: %s\n", started.message.c_str());
    return 1;
  }

  const int station = *o.station;
  transfer::TransferEngine engine(ctx->link, ctx->store, ctx->catalogue, ctx->meter);
  if (!o.file.empty()) {
    const auto load = transfer::LoadParameterFile(ctx->store, o.file);
    // Only a negative result is a failure; zero or more means the file was loaded into the store.
    if (load.result < 0) {
      std::fprintf(stderr, "vrx-input-harness: %s\n", load.message.c_str());
      return 1;
    }
  } else {
    // The port and the online flag are set before the handle is opened.
    ctx->link.portOverride = o.port;
    ctx->link.onlineFlag = 1;
    // A nonzero result is an errno value, printed with strerror.
    if (const int e = link::OpenComHandle(ctx->link)) {
      std::fprintf(stderr, "vrx-input-harness: cannot open the line lock: %s\n", std::strerror(e));
      return 1;
    }
    if (const int r = ReadStation(*ctx, engine, station)) {
      std::fprintf(stderr, "vrx-input-harness: station %d cannot be read: result %d: %s\n", station,
                   r, link::LinkResultText(r).c_str());
      return 1;
    }
  }
  // Run after the store is filled, whichever source was used, and before the sheet and the editor
  // are built on it.
  ctx->store.RebuildLoopLists();

  editing::CommandPolls polls(ctx->link, engine, ctx->catalogue.specialRegs);
  editing::ParameterSheet sheet(ctx->store, ctx->catalogue);
  // The editor shares the store, the catalogue, the link, the polls and the sheet's undo, so an
  // edit that starts a command goes through polls.show below.
  editing::ValueEditor editor(editing::EditSurroundings{ctx->store, ctx->catalogue, ctx->textTable,
                                                        ctx->link, polls, sheet.undo, ctx->port});
  // openPolls counts the command poll dialogs still open; inputDone is set once the pick or value
  // dialog has returned. For example, a write that starts a poll leaves inputDone true and
  // openPolls 1, and the program quits only after that dialog closes.
  int openPolls = 0;
  bool inputDone = false;
  auto quitWhenDone = [&] {
    // The quit is queued with a zero timer instead of being called inside the dialog callback.
    if (inputDone && openPolls == 0) QTimer::singleShot(0, &app, &QApplication::quit);
  };
  editing::ui::ShowPollsInDialogs(
      polls, ctx->textTable, port, nullptr, [&](editing::ui::CommandPollDialog& dlg) {
        --openPolls;
        // Loop() % 4 + 1 turns the loop number back into a channel: loop 9 gives 9 % 4 + 1 = 2,
        // channel 2 (of station 3).
        std::printf("poll %d-ch%d %s\n", dlg.Poll().Station(), dlg.Poll().Loop() % 4 + 1,
                    dlg.Cancelled() ? "cancelled" : "ended");
        std::fflush(stdout);
        quitWhenDone();
      });
  // Copied after ShowPollsInDialogs has set up polls, so the wrapper calls the show left by that
  // call and counts each poll before its dialog opens.
  auto counted = polls.show;
  polls.show = [&, counted](std::shared_ptr<editing::CommandPoll> poll) {
    ++openPolls;
    counted(std::move(poll));
  };

  // Stays 1 unless a value is accepted (written or unchanged) or a station is picked.
  int rc = 1;
  // Runs once app.exec has started, so the modal dialogs run inside the event loop.
  QTimer::singleShot(0, &app, [&] {
    if (o.pick) {
      // 10, 11 and 12 are cast straight to the input context: the station to move, the destination
      // of a move from --station, or the station to remove.
      const auto context = static_cast<editing::InputContext>(*o.pick);
      editor.pickedStation = station;
      const int picked = editing::ui::RunStationPick(ctx->textTable, port, editor, context);
      std::printf("picked %d\n", picked);
      // A result of 0 means no station was selected.
      rc = picked != 0 ? 0 : 1;
    } else {
      // The sheet of the station's module that lists the parameter.
      auto row = std::make_unique<catalogue::ParaDef>();
      int kind = -1;
      // Tries the sheet kinds in order and stops at the first one that applies to the station
      // (StationApplies returns 0) and lists the identifier; row holds that definition.
      for (int k = catalogue::sheet_kind::Control; k <= catalogue::sheet_kind::EthCom && kind < 0;
           ++k)
        if (ctx->store.StationApplies(station, k) == 0 &&
            ctx->catalogue.FindDefinition(k, o.id, *row) == catalogue::kTableOk)
          kind = k;
      // The loop number of the channel: station 3, channel 2 gives (3 - 1) * 4 + 2 - 1 = 9.
      const int loop = (station - 1) * 4 + o.channel - 1;
      int column = -1;
      if (kind >= 0) {
        sheet.sheetKind = kind;
        // Finds the first column of this sheet kind that shows that loop.
        for (int c = 0; c < sheet.ColumnCount(kind) && column < 0; ++c)
          if (sheet.LoopOfColumn(c) == loop) column = c;
      }
      // Either search failing leaves rc at 1, and no dialog is opened.
      if (kind < 0 || column < 0) {
        std::fprintf(stderr,
                     "vrx-input-harness: station %d channel %d has no parameter %s (is the "
                     "station defined?)\n",
                     station, o.channel, o.id.c_str());
      } else {
        editing::EditTarget target;
        // The found definition becomes the only row (row 0), either of the related-parameter rows,
        // whose cache is refreshed for this loop, or of the sheet rows.
        if (o.related) {
          sheet.relatedRows.assign(1, *row);
          sheet.RefreshRelatedCache(loop);
          target = editing::RelatedTarget(sheet, column, 0);
        } else {
          sheet.sheetRows.assign(1, *row);
          sheet.RefreshSheetCache();
          target = editing::SheetTarget(sheet, column, 0);
        }
        // Taken before the dialog runs, for the lines printed below.
        const int reg = target.Register();
        const auto result = editing::ui::RunValueInput(ctx->textTable, port, editor, sheet, target);
        using editing::ui::ValueInputOutcome;
        if (result.outcome == ValueInputOutcome::ReadOnly) {
          std::printf("read-only %d\n", reg);
        } else if (result.outcome == ValueInputOutcome::Cancelled) {
          std::printf("cancelled\n");
        } else if (result.edit.outcome == editing::EditOutcome::Unchanged) {
          std::printf("unchanged %d %u\n", reg, result.edit.oldValue);
          rc = 0;
        } else {
          // The new value is printed as a 16-bit register value.
          std::printf("written %d %u -> %u\n", reg, result.edit.oldValue,
                      static_cast<std::uint16_t>(result.edit.value));
          rc = 0;
        }
      }
    }
    // Flushed so that a script reading a pipe sees the result before the program waits on any open
    // poll dialog.
    std::fflush(stdout);
    // Quits now unless a poll dialog opened by the edit is still showing.
    inputDone = true;
    quitWhenDone();
  });
  app.exec();
  // The exit status is rc, not the event loop's result.
  return rc;
}
