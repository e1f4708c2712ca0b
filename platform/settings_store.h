#pragma once
// The per-user settings store: an INI file
//   $XDG_CONFIG_HOME/<organisation>/<application>.conf   (else ~/.config/...)
// read and written by QSettings in its INI format, with sections and integer
// or text values.
// Reading never fails: a missing file, section or key, or a value that is
// not an integer, gives the caller's default; so does a file that cannot be
// read (and then nothing is written over it). Writing re-reads the file
// first, keeps every other section and key with its value, and replaces the
// file whole (a temporary file renamed over it). QSettings' own layout
// applies: sections and keys come out sorted, comments and lines it cannot
// make out are not kept. Keys and sections are case-sensitive; the section
// "" is the top level ([General]).
// QSettings keeps one parsed copy of each file per process and trusts it
// while the file's size and modification time are unchanged: a rewrite by
// someone else to the same length within one tick of the file system's
// clock is not seen until the file changes again.
// An integer is optional blanks, an optional sign and decimal digits that fit
// in an int; "12abc", "" or "0x10" are not integers.
#include <map>
#include <optional>
#include <string>

namespace vrx::platform {

class SettingsStore {
 public:
  // organisation: "Talvenko Systems", application: "VRX loader".
  SettingsStore(std::string organisation, std::string application);
  // Uses the given file instead of the standard place (tests, --settings).
  static SettingsStore AtPath(std::string filePath);

  const std::string& FilePath() const { return path_; }

  // Reads the file again (each Get reads through a cached copy loaded here
  // and on construction).
  void Reload();
  // Why the file could not be read at the last reading: 0, an errno value
  // (EACCES), or EISDIR and kNotRegularFile for a file that is not a
  // regular one, which is neither read nor written over.
  int LoadError() const { return loadError_; }
  int GetInt(const std::string& section, const std::string& key, int fallback) const;
  std::optional<std::string> GetString(const std::string& section, const std::string& key) const;
  // Writes one value and saves. Returns 0 or an errno value.
  int SetInt(const std::string& section, const std::string& key, int value);
  int SetString(const std::string& section, const std::string& key, const std::string& value);
  // Sets several values and saves once.
  int SetInts(const std::string& section, const std::map<std::string, int>& values);

 private:
  SettingsStore() = default;

  int Write(const std::string& section, const std::map<std::string, std::string>& values);

  std::string path_;
  // "section/key" (or "key" at the top level) -> the value as text.
  std::map<std::string, std::string> values_;
  int loadError_ = 0;  // why an existing file could not be read
};

}  // namespace vrx::platform
