#pragma once
// The groups of a sheet kind's outline, and one group's rows put on a
// sheet, for the tools and the benchmark that show a group without the
// station tree. Not part of the program.
#include <string>
#include <vector>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/editing/parameter_sheet.h"

namespace vrx::tools {

struct OutlineGroup {
  std::string name;
  std::vector<std::string> ids;
};

// The groups of the outline of kind (1..8), in the outline's order.
inline std::vector<OutlineGroup> OutlineGroups(catalogue::Catalogue& catalogue, int kind) {
  std::vector<OutlineGroup> groups;
  std::string path;
  if (catalogue.ListFilePath(kind, path) != catalogue::kTableOk) return groups;
  const auto table = catalogue.Table(path);
  if (!table) return groups;
  catalogue::ForEachOutlineLine(
      table->Text(), catalogue::kOutlineFieldMax,
      [&](const std::string&, const std::string& group, const std::string& id) {
        if (!group.empty()) groups.push_back({group, {}});
        if (!id.empty() && !groups.empty()) groups.back().ids.push_back(id);
        return true;
      });
  return groups;
}

// The rows of a group on the sheet, as the tree loads a group: the kind,
// the name, every row found in the kind's definition file; then the cache.
inline void ShowGroup(catalogue::Catalogue& catalogue, editing::ParameterSheet& sheet, int kind,
                      const OutlineGroup& group) {
  sheet.sheetKind = kind;
  sheet.groupName = group.name;
  sheet.sheetRows.clear();
  catalogue::ParaDef row;
  for (const std::string& id : group.ids) {
    if (static_cast<int>(sheet.sheetRows.size()) >= editing::kSheetRowsMax) break;
    if (catalogue.FindDefinition(kind, id, row) != catalogue::kTableOk) continue;
    row.errorMark = 0;
    sheet.sheetRows.push_back(row);
  }
  sheet.RefreshSheetCache();
}

}  // namespace vrx::tools
