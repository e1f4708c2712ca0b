// Fuzz target: the settings file, any bytes, read and written through the
// settings store (QSettings in INI format) and the loader's settings.
//   Reading never fails; an integer read is the text's number; the
//   language comes out 0..4 with its folder.
//   Saving the loader's settings works, they read back as saved, and every
//   other value of the file (other sections, unknown keys) is kept.
//   A second load and save of the same values gives the same bytes.
#include <fcntl.h>
#include <sys/stat.h>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "loader/base/com_settings.h"
#include "platform/settings_store.h"

namespace {

using vrx::core::ComSettings;
using vrx::core::LoadSaveSettings;
using vrx::core::SettingsDirection;

const char* const kOurKeys[] = {"Com_no", "Bps",      "Party",    "Byte",
                                "Stop",   "Cmd_mode", "Language", "Debug_mode"};

// Every value of the file as QSettings gives it, by key.
std::map<QString, QVariant> AllValues(const std::string& path) {
  const QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  std::map<QString, QVariant> values;
  for (const QString& key : settings.allKeys()) values[key] = settings.value(key);
  return values;
}

// Whether QSettings looks the key up as one of ours: it drops leading,
// trailing and doubled slashes, so "/VRX_Support/Bps" (a section
// "[/VRX_Support]") is read and written as "VRX_Support/Bps".
bool IsOurs(const QString& key) {
  const QString looked = key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
  for (const char* k : kOurKeys)
    if (looked == QStringLiteral("VRX_Support/") + QString::fromLatin1(k)) return true;
  return false;
}

bool SameSettings(const ComSettings& a, const ComSettings& b) {
  return a.comNo == b.comNo && a.baudIndex == b.baudIndex && a.parityIndex == b.parityIndex &&
         a.dataBitsIndex == b.dataBitsIndex && a.stopBitsIndex == b.stopBitsIndex &&
         a.commandMode == b.commandMode && a.language == b.language && a.debugMode == b.debugMode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One file for every run. QSettings trusts its copy of a file while its
  // size and time are unchanged, so each input gets a time of its own (in
  // 2001, which no file the store writes has).
  static const std::string path = vrx::fuzz::ScratchDir() + "/VRX loader.conf";
  static std::time_t stamp = 1'000'000'000;
  vrx::fuzz::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  const timespec times[2] = {{++stamp, 0}, {stamp, 0}};
  VRX_FUZZ_CHECK(utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
  const std::map<QString, QVariant> before = AllValues(path);

  vrx::platform::SettingsStore store = vrx::platform::SettingsStore::AtPath(path);
  for (const char* key : {"Com_no", "Bps", "Language", "OnOff_flg", "Com_device_1"}) {
    const int value = store.GetInt("VRX_Support", key, 77777);
    if (value == 77777 && store.GetInt("VRX_Support", key, 77778) == 77778) continue;
    const auto text = store.GetString("VRX_Support", key);
    VRX_FUZZ_CHECK(text.has_value());
    VRX_FUZZ_CHECK(std::strtoll(text->c_str(), nullptr, 10) == value);
  }

  ComSettings loaded;
  std::string folder;
  VRX_FUZZ_CHECK(LoadSaveSettings(store, loaded, folder, SettingsDirection::Load) == 0);
  VRX_FUZZ_CHECK(loaded.language >= 0 && loaded.language <= 4);
  VRX_FUZZ_CHECK(folder == "language" + std::to_string(loaded.language + 1));

  VRX_FUZZ_CHECK(LoadSaveSettings(store, loaded, folder, SettingsDirection::Save) == 0);
  const std::string saved = vrx::fuzz::ReadFile(path);
  const std::map<QString, QVariant> after = AllValues(path);
  for (const auto& [key, value] : before) {
    if (IsOurs(key)) continue;
    const auto it = after.find(key);
    VRX_FUZZ_CHECK(it != after.end());
    VRX_FUZZ_CHECK(it->second == value);
  }

  // The second round in the same store: a load reads the file afresh, and
  // the store keeps nothing else.
  ComSettings back;
  VRX_FUZZ_CHECK(LoadSaveSettings(store, back, folder, SettingsDirection::Load) == 0);
  VRX_FUZZ_CHECK(SameSettings(back, loaded));
  VRX_FUZZ_CHECK(LoadSaveSettings(store, back, folder, SettingsDirection::Save) == 0);
  VRX_FUZZ_CHECK(vrx::fuzz::ReadFile(path) == saved);
  return 0;
}
