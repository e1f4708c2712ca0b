// vrxctl list FILE --kind K: the parameter list of a parameter file, as CSV
// or (--pdf) in its printed form. Nothing here touches the line.
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "common/codepage.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/editing/station_tree.h"
#include "loader/output/parameter_list.h"
#include "loader/output/print/list_painter.h"
#include "loader/transfer/parameter_file_reader.h"

namespace vrx::cli {

namespace {

// The printed form of the list as a PDF. Painting needs Qt's fonts but no
// display: the offscreen platform, whatever DISPLAY says.
int ListPdf(core::LoaderContext& ctx, const Options& o, int kind,
            const output::ParameterListResult& list) {
  static char name[] = "vrxctl";
  static char platformOption[] = "-platform";
  static char offscreen[] = "offscreen";
  static char* argv[] = {name, platformOption, offscreen, nullptr};
  static int argc = 3;
  // Qt's notes about the session (no runtime folder and the like) are no
  // business of a command that writes a file; failures are said below.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::cerr << "vrxctl: " << text.toStdString() << "\n";
  });
  QGuiApplication app(argc, argv);
  const std::string codePage = CodePageOfLanguage(ctx.comSettings.language);
  // The kind's name as the tree shows it heads each page.
  std::string title;
  if (kind <= 5) title = editing::BranchCaptionOf(ctx.catalogue, kind);
  const auto printable = output::print::DecodeList(list.table, codePage, title);
  std::string error;
  if (output::print::WriteListPdf(o.pdf, printable, error) != 0) return Refused(error);
  return 0;
}

}  // namespace

// Loads the parameter file into the context's store and prints the
// parameter list of the kind.
int RunList(const CommandCall& call) {
  core::LoaderContext& ctx = call.ctx;
  const Options& o = call.options;
  if (o.words.size() != 2) return UsageError("list needs FILE");
  const catalogue::Classification classification = ctx.classification();
  if (classification == catalogue::Classification::ControllerSystem && !o.kind)
    return UsageError("list needs --kind 1..5");
  const int kind = output::ParameterListKind(classification, o.kind.value_or(0));
  if (kind == 0) return UsageError("list needs --kind 1..5");
  if (!o.pdf.empty() && o.spreadsheet)
    return UsageError(
        "--pdf prints the values as the sheet shows them; --spreadsheet does not go with it");
  if (!LoadSet(ctx.store, o.words[1])) return 1;
  // The comment is typed in UTF-8; the list is in the language's code page.
  const std::string comment = FromUtf8(o.comment, CodePageOfLanguage(ctx.comSettings.language));
  const auto list =
      output::BuildParameterList(ctx.store, ctx.catalogue, kind, comment, o.spreadsheet);
  if (!list.outlineFound) {
    std::string path;
    ctx.catalogue.ListFilePath(kind, path);
    std::cerr << "vrxctl: the outline list " << path
              << " cannot be read; only the header is listed\n";
  }
  if (!o.pdf.empty()) return ListPdf(ctx, o, kind, list);
  if (std::fwrite(list.text.data(), 1, list.text.size(), stdout) != list.text.size() ||
      std::fflush(stdout) != 0)
    return Refused(std::string("cannot write the list: ") + std::strerror(errno));
  return 0;
}

}  // namespace vrx::cli
