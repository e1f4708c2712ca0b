#pragma once
// The per-user settings store: an INI file
//   $XDG_CONFIG_HOME/<organisation>/<application>.conf   (else ~/.config/...)
// with sections and integer or text values, in the layout QSettings uses for
// its native format on Linux, so either can read the other's file.
// Reading never fails: a missing file, section or key, or a value that is
// not an integer, gives the caller's default; so does a file that cannot be
// read (and then nothing is written over it). Writing re-reads the file first,
// replaces it atomically and keeps every other section, key, comment and
// their order. Keys and sections are case-sensitive, as in QSettings; the
// section "" is QSettings' top level ([General]).
// An integer is optional blanks, an optional sign and decimal digits that fit
// in an int; "12abc", "" or "0x10" are not integers. Text values are read and
// written with QSettings' quoting and escapes; an unquoted "," or ";" (a list
// to QSettings) is kept as it stands.
#include <map>
#include <optional>
#include <string>
#include <vector>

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
  int GetInt(const std::string& section, const std::string& key, int fallback) const;
  std::optional<std::string> GetString(const std::string& section, const std::string& key) const;
  // Writes one value and saves. Returns 0 or an errno value.
  int SetInt(const std::string& section, const std::string& key, int value);
  int SetString(const std::string& section, const std::string& key, const std::string& value);
  // Sets several values and saves once.
  int SetInts(const std::string& section, const std::map<std::string, int>& values);

 private:
  SettingsStore() = default;

  // The file as read, line by line, so that saving reproduces what we do
  // not understand or did not change.
  struct Line {
    bool isEntry = false;
    std::string key;    // decoded key, for entries
    std::string value;  // raw (still escaped) value, for entries
    std::string text;   // the line as read; empty for a changed or new entry
  };
  struct Section {
    std::string name;    // decoded; "" is the top level
    std::string header;  // the "[...]" line as read; empty before the first one
    std::vector<Line> lines;
  };

  const Line* Find(const std::string& section, const std::string& key) const;
  void Put(const std::string& section, const std::string& key, std::string rawValue);
  int Save();

  std::string path_;
  std::vector<Section> sections_;
  int loadError_ = 0;  // why an existing file could not be read
};

}  // namespace vrx::platform
