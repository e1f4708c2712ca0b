/*
 * Loads and saves the program's eight integer settings through one table that pairs each key name
 * with a pointer to its ComSettings member, so both directions use the same keys. Loading rereads
 * the store, falls back to the member initialisers, bounds the language, derives the language
 * folder name and reads the per-port device names. Saving writes only the eight integers in one
 * call.
 */
#include "loader/base/com_settings.h"

#include <map>

#include "loader/base/language_list.h"
#include "platform/settings_store.h"

namespace vrx::core {

namespace {

struct Key {
  const char* name;
  // A pointer to an int member of ComSettings, applied to an object with .*.
  int ComSettings::*field;
};

constexpr Key kKeys[] = {
    {"Com_no", &ComSettings::comNo},       {"Bps", &ComSettings::baudIndex},
    {"Party", &ComSettings::parityIndex},  {"Byte", &ComSettings::dataBitsIndex},
    {"Stop", &ComSettings::stopBitsIndex}, {"Cmd_mode", &ComSettings::commandMode},
    {"Language", &ComSettings::language},  {"Debug_mode", &ComSettings::debugMode},
};

}  // namespace

int LoadSaveSettings(platform::SettingsStore& store, ComSettings& settings,
                     std::string& languageFolder, SettingsDirection direction) {
  // A default-constructed ComSettings carries the member initialisers, used as the fallback for
  // every missing key.
  const ComSettings defaults;
  if (direction == SettingsDirection::Load) {
    // Reload first, so values written to the store from elsewhere are seen.
    store.Reload();
    for (const Key& k : kKeys) {
      settings.*(k.field) = store.GetInt(kSettingsSection, k.name, defaults.*(k.field));
    }
    // No folder exists for other values; the first language is the safe one.
    if (settings.language < 0 || settings.language >= catalogue::kLanguageCount)
      settings.language = 0;
    languageFolder = catalogue::LanguageFolderName(settings.language);
    // Index 0 is not read; with ten entries, keys Com_device_1 to Com_device_9 are read, and a
    // missing key gives an empty name.
    for (int n = 1; n < static_cast<int>(settings.comDevice.size()); ++n)
      settings.comDevice[n] =
          store.GetString(kSettingsSection, "Com_device_" + std::to_string(n)).value_or("");
    return 0;
  }
  std::map<std::string, int> values;
  for (const Key& k : kKeys) values[k.name] = settings.*(k.field);
  // Returns the store's result directly, 0 or the error value of the write.
  return store.SetInts(kSettingsSection, values);
}

int ReadOnlineFlag(const platform::SettingsStore& store) {
  return store.GetInt(kSettingsSection, "OnOff_flg", 0);
}

}  // namespace vrx::core
