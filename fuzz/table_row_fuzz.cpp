// libFuzzer target: definition rows, outline walking and the CSV field
// readers on arbitrary bytes. Nothing may read past the text or crash.
//   fuzz/run.sh [seconds]
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/default_rules.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/table_cache.h"
#include "loader/catalogue/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* catalogue = [] {
    auto* c = new vrx::catalogue::Catalogue;
    c->SetLanguageDir("/nonexistent-vrx-fuzz");  // excluded-value files are never found
    return c;
  }();
  static auto* row = new vrx::catalogue::ParaDef;

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string_view text(bytes);

  // Every row of the text, as the related-rows walk reads them, and one
  // where the text ends (at its size or its NUL): every row from there on
  // is that same empty row.
  const vrx::catalogue::TableText cut(text);
  std::size_t pos = 0;
  for (;;) {
    std::size_t next = pos;
    catalogue->ParseDefinitionRow(cut, pos, *row, &next);
    for (int r = 0; r < vrx::catalogue::kRules; ++r)
      vrx::catalogue::RuleApplies(*row, r, "VRXAS1KK0000B", 41005);
    if (pos >= cut.View().size()) break;
    pos = next > pos ? next : pos + 1;
  }

  // The field readers from a few positions the input chooses.
  std::string out;
  for (std::size_t i = 0; i < size && i < 8; ++i) {
    std::size_t p = data[i] % (size + 2);
    std::size_t nextPos = 0;
    int eol = 0;
    vrx::catalogue::ReadField(text, p, data[i], out, nextPos);
    vrx::catalogue::ReadFieldEol(text, p, 64, out, nextPos, eol);
    vrx::catalogue::ReadLine(text, p, size, out);
  }
  std::string_view key = text.substr(0, size > 4 ? 4 : size);
  vrx::catalogue::FindFieldAfter(text, key, out);
  vrx::catalogue::FindValueAfterKey(text, key, out, "x");
  vrx::catalogue::TableFile file(bytes);
  file.FindKeyField(key);

  // The outline walk of the usage maps, the factory defaults and the lists.
  vrx::catalogue::ForEachOutlineLine(
      text, vrx::catalogue::kOutlineFieldMax,
      [](const std::string&, const std::string&, const std::string&) { return true; });

  vrx::catalogue::TextTable table;
  table.Parse(bytes, text);
  table.GetText(static_cast<int>(size % 200));
  return 0;
}
