#pragma once
// What is wrong with the tables a classification works with, told the way
// the loader tells a broken outline: the file, and the line where there is
// one. A table that is empty, junk or lacks rows gives blank rows, missing
// factory defaults and ranges without limits; a tool names the cause
// instead of leaving the user to guess it from those.
#include <string>
#include <vector>

namespace vrx::catalogue {

class Catalogue;
class TextTable;

struct TableFault {
  enum class Table {
    Texts,        // the text table: captions, messages, special parameters
    Definitions,  // an outline or a definition table: rows and defaults
  };
  Table table = Table::Definitions;
  std::string path;  // the file the fault was found in
  int line = 0;      // 1-based; 0: the file as a whole
  std::string what;
  // "PATH:LINE: WHAT", or "PATH: WHAT" for the file as a whole.
  std::string Text() const;
};

// The text table file of a language folder.
std::string TextTablePath(const std::string& languageDir);

// The faults of the text table and of the outline and definition tables of
// the catalogue's classification (its language folder), at most one per
// table file (a definition table's fault may be found at an outline's line
// that names one of its rows). None for the delivered tables.
std::vector<TableFault> CheckTables(Catalogue& catalogue, const TextTable& texts);

}  // namespace vrx::catalogue
