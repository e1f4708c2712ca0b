/*
 * Loads or saves the communication settings through one table that pairs each key name with a
 * ComSettings field and the range the program accepts. Load rereads the store, reads every key
 * with the default ComSettings value as fallback, replaces values out of range, then derives the
 * language folder from the language index. Save writes all keys in one SetInts call and returns
 * its result.
 */
#include "loader/shell/com_settings.h"

#include <climits>
#include <map>

#include "loader/catalogue/language_list.h"
#include "platform/settings_store.h"

namespace vrx::shell {

namespace {

// The pointer to member lets one loop read and write every int field of ComSettings.
struct Key {
  const char* name;
  int ComSettings::*field;
  int min;
  int max;
};

// Key, field and the range of values the program's tables accept.
constexpr Key kKeys[] = {
    {"Com_no", &ComSettings::comNo, 1, 8},
    {"Bps", &ComSettings::baudIndex, 0, 9},
    {"Party", &ComSettings::parityIndex, 0, 2},
    {"Byte", &ComSettings::dataBitsIndex, 0, 1},
    {"Stop", &ComSettings::stopBitsIndex, 0, 2},
    {"Cmd_mode", &ComSettings::commandMode, 0, 1},
    {"Language", &ComSettings::language, 0, catalogue::kLanguageCount - 1},
    {"Debug_mode", &ComSettings::debugMode, INT_MIN, INT_MAX},
};

}  // namespace

int LoadSaveSettings(platform::SettingsStore& store, ComSettings& settings,
                     std::string& languageFolder, SettingsDirection direction) {
  const ComSettings defaults;
  if (direction == SettingsDirection::Load) {
    store.Reload();
    for (const Key& k : kKeys) {
      int v = store.GetInt(kSettingsSection, k.name, defaults.*(k.field));
      // An out-of-range value falls back to the default, but language falls back to 0; for
      // example, Com_no 9 becomes the default comNo. Debug_mode spans the whole int range, so it
      // is never replaced.
      if (v < k.min || v > k.max) v = (k.field == &ComSettings::language) ? 0 : defaults.*(k.field);
      settings.*(k.field) = v;
    }
    languageFolder = catalogue::LanguageFolderName(settings.language);
    return 0;
  }
  std::map<std::string, int> values;
  for (const Key& k : kKeys) values[k.name] = settings.*(k.field);
  return store.SetInts(kSettingsSection, values);
}

// A missing key reads as 0.
int ReadOnlineFlag(const platform::SettingsStore& store) {
  return store.GetInt(kSettingsSection, "OnOff_flg", 0);
}

}  // namespace vrx::shell
