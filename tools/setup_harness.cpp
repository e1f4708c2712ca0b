// vrx-setup-harness: opens the station definition dialogs on their own, as
// the start-up, the sheet's context menu and the PilcDisp command do, so that
// a person (or a screenshot script) can try them without the main window.
// Not installed.
#include <QApplication>
#include <QTimer>
#include <cstdio>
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
#include "loader/editing/command_poll.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/value_editor.h"
#include "loader/setup/pilc_builder.h"
#include "loader/setup/station_definition.h"
#include "loader/setup/ui/model_code_builder_dialog.h"
#include "loader/setup/ui/model_code_dialogs.h"
#include "loader/setup/ui/station_definition_dialog.h"
#include "loader/transfer/parameter_file_reader.h"
#include "loader/transfer/transfer_engine.h"
#include "loader/ui/qt_user_port.h"
#include "platform/command_line_reader.h"

namespace {

using namespace vrx;

// Printed unchanged on stdout for --help, which returns 0 before any other option is checked.
const char kUsage[] = R"(Usage: vrx-setup-harness [OPTIONS] COMMAND

Opens one of the station set-up dialogs and prints what came of it on
stdout, one line per defined station afterwards ("St.N CODE"), after:
  --define              the station definition of the initial value start-up
                        ("accepted" or "cancelled")
  --add                 the add-stations command ("added N ..." or "none")
  --remove              the remove-station command ("removed N" or "none")
  --builder N           the PILC setting dialog of station N on its own
                        ("code 'CODE'" or "cancelled"), starting from --code
  --pilc-disp           the PilcDisp command's display
Exit status 0 when something was accepted, 1 otherwise, 2 for a wrong
command line.

Options:
  --file FILE.dat       load the stations from a parameter file first
  --station N=CODE      define station N with a model code (repeatable)
  --code CODE           the code the builder starts from
  --workdir DIR         the working folder (as vrx-loader)
  --language N          language index: 0 Japanese, 1 English, ...
  --classification C    module classification 0..3 (default 0)
  --help
)";

// Every command-line error goes through here: message on stderr with a hint, exit status 2.
int Usage(const std::string& error) {
  std::fprintf(stderr, "vrx-setup-harness: %s\n(vrx-setup-harness --help lists the options)\n",
               error.c_str());
  return 2;
}

// Prints each existing station from 1 to kStations with the model code as it is shown, in station
// order.
void PrintStations(const catalogue::StationStore& store) {
  for (int s = 1; s <= catalogue::kStations; ++s)
    if (store.stationExists[s])
      std::printf("St.%d %s\n", s, setup::ShownModelCode(store, s).c_str());
}

}  // namespace

// Checks the command line, starts the loader context, defines stations from a file and from
// --station, then runs the one chosen dialog from the event loop.
int main(int argc, char** argv) {
  const platform::CommandLineReader reader({{{"help", "h"}, false},
                                            {{"workdir"}, true},
                                            {{"language"}, true},
                                            {{"classification"}, true},
                                            {{"file"}, true},
                                            {{"station"}, true},
                                            {{"code"}, true},
                                            {{"define"}, false},
                                            {{"add"}, false},
                                            {{"remove"}, false},
                                            {{"builder"}, true},
                                            {{"pilc-disp"}, false}});
  // command holds the one chosen command; a second command of any kind, including --builder, is
  // rejected.
  std::string workdir, file, code, command;
  std::optional<int> language, classification, builderStation;
  std::vector<std::pair<int, std::string>> stations;
  for (const auto& item : reader.Read(std::vector<std::string>(argv + 1, argv + argc))) {
    if (item.option.empty()) return Usage("unknown argument " + item.text);
    if (item.option == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!item.flagWithValue.empty()) return Usage(item.text + " takes no value");
    if (item.option == "define" || item.option == "add" || item.option == "remove" ||
        item.option == "pilc-disp") {
      if (!command.empty()) return Usage("give one command");
      command = item.option;
      continue;
    }
    // The options that follow are the ones that take a value.
    if (!item.hasValue) return Usage(item.text + " needs a value");
    const std::string& v = item.value;
    if (item.option == "workdir") workdir = v;
    if (item.option == "file") file = v;
    if (item.option == "code") code = v;
    if (item.option == "language" && !(language = ParseIntIn(v, 0, catalogue::kLanguageCount - 1)))
      return Usage("--language takes 0.." + std::to_string(catalogue::kLanguageCount - 1));
    if (item.option == "classification" && !(classification = ParseIntIn(v, 0, 3)))
      return Usage("--classification takes 0..3");
    // N=CODE is split at the first '='; with no '=' the number is never parsed and the entry is
    // rejected. For example "3=ABC" gives station 3 with code "ABC", and "3=" gives station 3 with
    // an empty code.
    if (item.option == "station") {
      const auto eq = v.find('=');
      const auto n = eq == std::string::npos ? std::nullopt : ParseIntIn(v.substr(0, eq), 1, 32);
      if (!n) return Usage("--station takes N=CODE with N 1..32");
      // Kept in command-line order and applied in that order after the file is loaded, so a later
      // entry for the same station is applied after an earlier one.
      stations.emplace_back(*n, v.substr(eq + 1));
    }
    // --builder is both a command and its station, so the single-command check is made here too.
    if (item.option == "builder") {
      if (!command.empty()) return Usage("give one command");
      if (!(builderStation = ParseIntIn(v, 1, 32))) return Usage("--builder takes a station 1..32");
      command = "builder";
    }
  }
  if (command.empty())
    return Usage(
        "give a command: --define, --add, --remove, --builder N or "
        "--pilc-disp");

  // Made only after the command line is accepted, so --help and usage errors need no QApplication.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(core::kAppName));
  QApplication::setOrganizationName(QString::fromUtf8(core::kOrganisation));
  // Closing a dialog does not end the program; the quit is queued explicitly once the command has
  // run.
  QApplication::setQuitOnLastWindowClosed(false);

  auto ctx = std::make_unique<core::LoaderContext>();
  shell::ui::QtUserPort port(&app);
  ctx->SetUserPort(&port);
  port.SetButtonTexts(&ctx->textTable);
  core::StartupRequest request;
  request.workdir = workdir;
  std::error_code ec;
  // The error_code form does not throw; on failure currentDir becomes an empty string.
  request.currentDir = std::filesystem::current_path(ec).string();
  request.language = language;
  if (classification) request.classification = catalogue::ClassificationOf(*classification);
  request.publishTexts = false;
  const core::StartupResult started = core::StartUp(*ctx, request);
  if (started.error) {
    std::fprintf(stderr, "vrx-setup-harness: %s\n", started.message.c_str());
    return 1;
  }
  // The file is loaded first, so --station entries are applied on top of the stations it defines.
  if (!file.empty()) {
    const auto load = transfer::LoadParameterFile(ctx->store, file);
    if (load.result < 0) {
      std::fprintf(stderr, "vrx-setup-harness: %s\n", load.message.c_str());
      return 1;
    }
  }
  for (const auto& [s, c] : stations) {
    ctx->store.stationExists[s] = 1;
    ctx->store.Record(s).SetModelCode(c);
  }
  // Rebuilt after both sources have changed the store, before the editing objects are built on it.
  ctx->store.RebuildLoopLists();

  // The engine, the polls, the sheet and the editor are built only because the remove command
  // takes an editor.
  transfer::TransferEngine engine(ctx->link, ctx->store, ctx->catalogue, ctx->meter);
  editing::CommandPolls polls(ctx->link, engine, ctx->catalogue.specialRegs);
  editing::ParameterSheet sheet(ctx->store, ctx->catalogue);
  editing::ValueEditor editor(editing::EditSurroundings{ctx->store, ctx->catalogue, ctx->textTable,
                                                        ctx->link, polls, sheet.undo, ctx->port});

  // Stays 1 unless the chosen dialog accepts something; pilc-disp always sets 0.
  int rc = 1;
  // Runs once the event loop has started, so the dialogs run inside it.
  QTimer::singleShot(0, &app, [&] {
    if (command == "define") {
      const bool ok = setup::ui::RunStationDefinition(nullptr, ctx->textTable, port, ctx->store) ==
                      QDialog::Accepted;
      std::printf("%s\n", ok ? "accepted" : "cancelled");
      rc = ok ? 0 : 1;
    } else if (command == "add") {
      // Returns the stations that were added; for stations 3 and 5 the line is "added 3 5", and
      // for none it is "none".
      const auto added = setup::ui::RunAddStations(
          nullptr, {ctx->store, ctx->catalogue, ctx->textTable, ctx->port}, port);
      std::printf(added.empty() ? "none" : "added");
      for (int s : added) std::printf(" %d", s);
      std::printf("\n");
      rc = added.empty() ? 1 : 0;
    } else if (command == "remove") {
      // A result of 0 means no station was removed.
      const int removed = setup::ui::RunRemoveStation(
          nullptr, {ctx->store, ctx->catalogue, ctx->textTable, ctx->port}, port, editor);
      if (removed)
        std::printf("removed %d\n", removed);
      else
        std::printf("none\n");
      rc = removed ? 0 : 1;
    } else if (command == "builder") {
      // The dialog edits this copy of --code; it is printed only when the dialog is accepted.
      std::string buffer = code;
      setup::ui::ModelCodeBuilderDialog dlg(ctx->textTable, port, ctx->classification(),
                                            *builderStation - 1, buffer);
      const bool ok = dlg.exec() == QDialog::Accepted;
      if (ok)
        std::printf("code '%s'\n", buffer.c_str());
      else
        std::printf("cancelled\n");
      rc = ok ? 0 : 1;
    } else {
      setup::ui::RunPilcDisp(ctx->textTable, port, ctx->store);
      rc = 0;
    }
    // The station list is printed only for define, add and remove, whatever the dialog's result.
    if (command != "builder" && command != "pilc-disp") PrintStations(ctx->store);
    std::fflush(stdout);
    // The quit is queued rather than called inside this callback.
    QTimer::singleShot(0, &app, &QApplication::quit);
  });
  app.exec();
  return rc;
}
