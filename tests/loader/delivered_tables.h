#pragma once
// The delivered text table and the controller system's definition tables of
// one language folder, loaded as the start-up loads them: the fixture most
// tests of the sheet, the dialogs and the copies stand on.
#include <string>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_table.h"
#include "platform/regular_file.h"
#include "tests/support/test_env.h"

namespace vrx::test {

inline std::string DeliveredLanguageDir(const std::string& folder = "language2") {
  return ShareDir() + "/file/" + folder;
}

// Parses NameStringTBL.csv with AddContList.csv into texts and loads the
// controller system's tables into cat. True when both files were read and
// the tables loaded.
inline bool LoadDeliveredTables(catalogue::TextTable& texts, catalogue::Catalogue& cat,
                                const std::string& lang = DeliveredLanguageDir()) {
  std::string table, add;
  const bool read = platform::ReadRegularFile(lang + "/NameStringTBL.csv", table) == 0 &&
                    platform::ReadRegularFile(lang + "/AddContList.csv", add) == 0;
  texts.Parse(table, add);
  cat.SetLanguageDir(lang);
  return read && cat.LoadForClassification(catalogue::Classification::ControllerSystem, texts) ==
                     catalogue::kTableOk;
}

}  // namespace vrx::test
