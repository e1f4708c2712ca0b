#include "loader/output/parameter_list_output.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/atomic_file.h"

namespace vrx::output {

std::string ListFilePath(const std::string& workDir) {
  return workDir + "/DATA/" + kListFileName;
}

std::string PrintJobPath(const std::string& workDir) {
  return workDir + "/" + kPrintJobFileName;
}

std::string PrintJobText(const std::string& workDir, const std::string& printerName, int columns) {
  return "0/" + ListFilePath(workDir) + "/LDPrint/" + (printerName.empty() ? "1" : printerName) +
         "/" + std::to_string(columns) + "/0/END";
}

int WriteParameterListFile(catalogue::StationStore& store, catalogue::Catalogue& catalogue,
                           const std::string& workDir, int kind, std::string_view comment,
                           bool csvMode, ParameterListResult& list) {
  list = BuildParameterList(store, catalogue, kind, comment, csvMode);
  // DATA is made by the start-up; a folder someone removed comes back.
  if (::mkdir((workDir + "/DATA").c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return platform::WriteFileAtomically(ListFilePath(workDir), list.text);
}

int WritePrintJob(const catalogue::StationStore& store, const std::string& workDir, int kind,
                  const std::string& printerName) {
  return platform::WriteFileAtomically(
      PrintJobPath(workDir), PrintJobText(workDir, printerName, PrintColumnCount(store, kind)));
}

}  // namespace vrx::output
