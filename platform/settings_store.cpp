#include "platform/settings_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "common/parse_int.h"
#include "platform/regular_file.h"

namespace vrx::platform {
namespace {

// A whole integer, blanks around it allowed ("5", " -3 "); nothing else.
std::optional<int> SettingInt(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  std::string_view digits(text.data() + b, e - b);
  // from_chars takes no "+"; a setting written by hand may have one.
  if (!digits.empty() && digits[0] == '+' && (digits.size() < 2 || digits[1] != '-'))
    digits.remove_prefix(1);
  return vrx::ParseInt<int>(digits);
}

QString FullKey(const std::string& section, const std::string& key) {
  return QString::fromStdString(section.empty() ? key : section + "/" + key);
}

// QSettings creates missing folders with the umask's mode; the XDG base
// directory rules ask for 0700.
int MakeDirs(const std::string& dir) {
  if (dir.empty()) return 0;
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0)
    if (int e = MakeDirs(dir.substr(0, slash))) return e;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

// QSettings would open a FIFO or a device and wait on it: only a regular
// file is handed to it. EISDIR or kNotRegularFile for a path that is there
// and is no regular file, else 0.
int NotRegular(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

// Every value QSettings gives, as text, by "section/key".
std::map<std::string, std::string> ValuesOf(const QSettings& settings) {
  std::map<std::string, std::string> values;
  for (const QString& key : settings.allKeys()) {
    const QVariant value = settings.value(key);
    std::string text;
    switch (value.typeId()) {
      case QMetaType::UnknownType: continue;  // "@Invalid()"
      case QMetaType::QByteArray: text = value.toByteArray().toStdString(); break;
      case QMetaType::QStringList:
        // An unquoted "," makes a list; give it back as QSettings writes it.
        text = value.toStringList().join(QStringLiteral(", ")).toStdString();
        break;
      default: text = value.toString().toStdString();
    }
    values[key.toStdString()] = std::move(text);
  }
  return values;
}

std::string ConfigHome() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') return x;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return std::string(home ? home : "") + "/.config";
}

}  // namespace

SettingsStore::SettingsStore(std::string organisation, std::string application)
    : path_(ConfigHome() + "/" + organisation + "/" + application + ".conf") {
  Reload();
}

SettingsStore SettingsStore::AtPath(std::string filePath) {
  SettingsStore s;
  s.path_ = std::move(filePath);
  s.Reload();
  return s;
}

void SettingsStore::Reload() {
  values_.clear();
  // A missing file reads as empty; one that exists but cannot be opened is
  // an access error. A format error still gives every value QSettings could
  // make out.
  loadError_ = NotRegular(path_);
  if (loadError_ != 0) return;
  const QSettings settings(QString::fromStdString(path_), QSettings::IniFormat);
  if (settings.status() == QSettings::AccessError) {
    loadError_ = EACCES;
    return;
  }
  values_ = ValuesOf(settings);
}

std::optional<std::string> SettingsStore::GetString(const std::string& section,
                                                    const std::string& key) const {
  std::string full = section.empty() ? key : section + "/" + key;
  // The keys are QSettings' own, in UTF-8: one that is not plain ASCII goes
  // the same way through QString as they went.
  if (std::any_of(full.begin(), full.end(), [](unsigned char c) { return c >= 0x80; }))
    full = QString::fromStdString(full).toStdString();
  const auto it = values_.find(full);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

int SettingsStore::GetInt(const std::string& section, const std::string& key, int fallback) const {
  const auto text = GetString(section, key);
  if (!text) return fallback;
  return SettingInt(*text).value_or(fallback);
}

int SettingsStore::SetInt(const std::string& section, const std::string& key, int value) {
  return SetInts(section, {{key, value}});
}

int SettingsStore::SetString(const std::string& section, const std::string& key,
                             const std::string& value) {
  return Write(section, {{key, value}});
}

int SettingsStore::SetInts(const std::string& section, const std::map<std::string, int>& values) {
  std::map<std::string, std::string> texts;
  for (const auto& [key, value] : values) texts[key] = std::to_string(value);
  return Write(section, texts);
}

int SettingsStore::Write(const std::string& section,
                         const std::map<std::string, std::string>& values) {
  // A file we cannot read is not written over.
  loadError_ = NotRegular(path_);
  if (loadError_ != 0) {
    values_.clear();
    return loadError_;
  }
  int result = 0;
  {
    // One QSettings for the whole write: what it reads first tells whether
    // the file may be written, and after a save it holds what the file now
    // holds.
    QSettings settings(QString::fromStdString(path_), QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError) {
      values_.clear();
      loadError_ = EACCES;
      return loadError_;
    }
    const auto slash = path_.find_last_of('/');
    if (slash != std::string::npos) result = MakeDirs(slash == 0 ? "/" : path_.substr(0, slash));
    if (result == 0) {
      // QSettings re-reads the file under its lock before it writes, so what
      // other processes wrote meanwhile is kept, and saves through QSaveFile.
      for (const auto& [key, value] : values) {
        const QByteArrayView bytes(value.data(), static_cast<qsizetype>(value.size()));
        // Bytes that are no UTF-8 would be changed on the way; QSettings keeps
        // them as they are when they are given as a byte array.
        settings.setValue(FullKey(section, key), bytes.isValidUtf8()
                                                     ? QVariant(QString::fromStdString(value))
                                                     : QVariant(bytes.toByteArray()));
      }
      // QSettings reports only the first error it meets, so a line in the
      // file that it cannot make out would hide a failed write. A save that
      // worked has put a new file in place of the old one.
      struct stat before {};
      const bool existed = stat(path_.c_str(), &before) == 0;
      settings.sync();
      struct stat after {};
      if (settings.status() == QSettings::AccessError)
        result = EACCES;
      else if (stat(path_.c_str(), &after) != 0)
        result = errno;
      else if (existed && after.st_ino == before.st_ino && after.st_dev == before.st_dev)
        result = EIO;
      if (result == 0) {
        // As a new reading would give them: QSettings' copy of the file is
        // what it has just written.
        values_ = ValuesOf(settings);
        return 0;
      }
    }
  }
  Reload();  // what the file holds after the failed write
  return result;
}

}  // namespace vrx::platform
