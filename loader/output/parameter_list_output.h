#pragma once
// What the parameter list dialog writes: the table file
// DATA/ParameterOutputList.csv and, for Print, the print job file
// LDPrint.wrk that tools reading the list find beside it.
#include <string>
#include <string_view>

#include "loader/output/parameter_list.h"

namespace vrx::output {

inline constexpr const char* kListFileName = "ParameterOutputList.csv";
inline constexpr const char* kPrintJobFileName = "LDPrint.wrk";

// DATA/ParameterOutputList.csv and LDPrint.wrk of a working folder.
std::string ListFilePath(const std::string& workDir);
std::string PrintJobPath(const std::string& workDir);

// "0/<workDir>/DATA/ParameterOutputList.csv/LDPrint/<printer>/<columns>/0/END",
// no line end; "1" stands for a printer that is not known.
std::string PrintJobText(const std::string& workDir, const std::string& printerName, int columns);

// Builds the list of the kind and writes it (replacing the file whole, so
// a reader never sees half a list). Result: 0, or the errno of the write;
// list receives what was built either way.
int WriteParameterListFile(catalogue::StationStore& store, catalogue::Catalogue& catalogue,
                           const std::string& workDir, int kind, std::string_view comment,
                           bool csvMode, ParameterListResult& list);
// Writes LDPrint.wrk for the list of the kind; 0 or an errno.
int WritePrintJob(const catalogue::StationStore& store, const std::string& workDir, int kind,
                  const std::string& printerName);

}  // namespace vrx::output
