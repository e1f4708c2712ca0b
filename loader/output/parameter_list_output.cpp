/*
 * Builds the parameter list and stores its text as DATA/ParameterOutputList.csv in the working
 * folder, replacing the file whole through WriteFileAtomically.
 */
#include "loader/output/parameter_list_output.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/atomic_file.h"

namespace vrx::output {

std::string ListFilePath(const std::string& workDir) {
  return workDir + "/DATA/" + kListFileName;
}

int WriteParameterListFile(catalogue::StationStore& store, catalogue::Catalogue& catalogue,
                           const std::string& workDir, int kind, std::string_view comment,
                           bool csvMode, ParameterListResult& list) {
  list = BuildParameterList(store, catalogue, kind, comment, csvMode);
  // DATA is made by the start-up; a folder someone removed comes back.
  if (::mkdir((workDir + "/DATA").c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return platform::WriteFileAtomically(ListFilePath(workDir), list.text);
}

}  // namespace vrx::output
