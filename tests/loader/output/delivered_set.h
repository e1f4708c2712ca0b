#pragma once
// A set on the delivered English tables as the loader saves it: stations 1
// and 3 defined with the first default model code of a controller and the
// factory defaults, the set value of station 3 channel 1 at 1234. The list
// of such a file is checked on it, as the loader makes it and as vrxctl
// prints it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/output/parameter_list.h"
#include "loader/transfer/parameter_file_reader.h"
#include "tests/loader/delivered_tables.h"
#include "tests/support/test_env.h"

namespace vrx::test {

// A store with the controller system's tables of the English folder.
struct DeliveredStore {
  explicit DeliveredStore(const catalogue::TextTable& texts) {
    cat->SetLanguageDir(DeliveredLanguageDir());
    cat->LoadForClassification(catalogue::Classification::ControllerSystem, texts);
  }
  std::unique_ptr<catalogue::Catalogue> cat = std::make_unique<catalogue::Catalogue>();
  std::unique_ptr<catalogue::StationStore> store = std::make_unique<catalogue::StationStore>(*cat);
};

// The English text table as the start-up reads it; workDir is where it may
// keep its files.
inline void LoadEnglishTexts(catalogue::TextTable& texts, const std::string& workDir) {
  catalogue::TextTable::Source src;
  src.languageDir = DeliveredLanguageDir();
  src.workDir = workDir;
  src.publish = false;
  ASSERT_EQ(texts.LoadTextTable(src), 0);
}

// Writes the set to path; listBefore is the list of kind 1 of the store it
// was saved from.
inline void WriteDeliveredSet(const catalogue::TextTable& texts, const std::string& path,
                              std::string& listBefore) {
  DeliveredStore f(texts);
  std::string control;
  for (const auto& n : f.cat->pilcDefaultNames) {
    const std::string name = n.data();
    if (name.size() > 3 && (name[3] == 'A' || name[3] == 'B') && control.empty()) control = name;
  }
  ASSERT_FALSE(control.empty());
  for (int station : {1, 3}) {
    f.store->stationExists[station] = 1;
    f.store->Record(station).SetModelCode(control);
  }
  f.store->RebuildLoopLists();
  ASSERT_EQ(catalogue::ApplyFactoryDefaults(*f.store, *f.cat, 1), catalogue::kTableOk);
  f.store->StoreValue(3, 41001, 1234);  // SV of station 3 channel 1

  std::string bytes;
  for (int s = 1; s <= catalogue::kStations; ++s) {
    catalogue::StationRecord rec = f.store->Record(s);
    rec.existsCopy = f.store->stationExists[s];
    bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
  }
  WriteFileBytes(path, bytes);
  listBefore = output::BuildParameterList(*f.store, *f.cat, 1, "user comment", false).text;
}

// The list of kind 1 the loader makes of the file at path.
inline void ListOfFile(const catalogue::TextTable& texts, const std::string& path,
                       output::ParameterListResult& list) {
  DeliveredStore g(texts);
  ASSERT_EQ(transfer::LoadParameterFile(*g.store, path).result, transfer::kParameterFileSize);
  list = output::BuildParameterList(*g.store, *g.cat, 1, "user comment", false);
}

}  // namespace vrx::test
