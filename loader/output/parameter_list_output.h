#pragma once
// What the parameter list dialog writes: the table file
// DATA/ParameterOutputList.csv.
#include <string>
#include <string_view>

#include "loader/output/parameter_list.h"

namespace vrx::output {

inline constexpr const char* kListFileName = "ParameterOutputList.csv";

// DATA/ParameterOutputList.csv of a working folder.
std::string ListFilePath(const std::string& workDir);

// Builds the list of the kind and writes it (replacing the file whole, so
// a reader never sees half a list). Result: 0, or the errno of the write;
// list receives what was built either way.
int WriteParameterListFile(catalogue::StationStore& store, catalogue::Catalogue& catalogue,
                           const std::string& workDir, int kind, std::string_view comment,
                           bool csvMode, ParameterListResult& list);

}  // namespace vrx::output
