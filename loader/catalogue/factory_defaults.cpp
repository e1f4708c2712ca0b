/*
 * Writes factory defaults into every existing station of one analog module kind. The outline of
 * the list kind gives the parameter identifiers in order; each is looked up in the kind's
 * definition file. For stations 1..16 whose module kind equals the list kind, FactoryDefault
 * chooses a value by the station's model code for each channel register, and StoreValue writes it.
 */
#include "loader/catalogue/factory_defaults.h"

#include <memory>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/default_rules.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"

namespace vrx::catalogue {

int ApplyAnalogDefaultsAtControlPositions(StationStore& store, Catalogue& catalogue, int kind) {
  std::string outlinePath, definitionPath;
  if (catalogue.ListFilePath(kind, outlinePath) != catalogue::kTableOk ||
      catalogue.DefinitionFilePath(kind, definitionPath) != catalogue::kTableOk)
    return catalogue::kTableNotFound;
  auto outline = catalogue.Table(outlinePath);
  if (!outline || !catalogue.Table(definitionPath)) return catalogue::kTableCannotOpen;
  // The module kind numbers of V, N and T are the list kinds 3, 4 and 5.
  const int moduleKind = kind;
  int result = catalogue::kTableOk;
  auto row = std::make_unique<catalogue::ParaDef>();
  catalogue::ForEachOutlineLine(
      outline->Text(), catalogue::kOutlineFieldMax,
      [&](const std::string&, const std::string&, const std::string& id) {
        if (id.empty()) return true;
        // Each lookup overwrites result, so the return is the last identifier's outcome; failed
        // lookups are skipped.
        result = catalogue.FindDefinition(kind, id, *row);
        if (result != catalogue::kTableOk) return true;
        for (int s = 1; s <= 16; ++s) {
          if (!store.stationExists[s] || store.ModuleKindOf(s) != moduleKind) continue;
          const std::string model = store.Record(s).ModelCode();
          for (int ch = 0; ch < catalogue::kChannels; ++ch) {
            const int reg = row->reg[ch];
            std::uint16_t value = 0;
            // Register 0 means the channel has no register; values are stored only when
            // FactoryDefault gives one.
            if (reg != 0 && catalogue::FactoryDefault(*row, model, reg, value))
              store.StoreValue(s, reg, value);
          }
        }
        return true;
      });
  return result;
}

}  // namespace vrx::catalogue
