/*
 * Finds the display names of the language folders. Each folder languageN holds a language.csv
 * whose start, up to 256 bytes, is the name, and folders are probed in order until one cannot be
 * read.
 */
#include "loader/catalogue/language_list.h"

#include "loader/catalogue/file_map.h"

namespace vrx::catalogue {

std::string LanguageFolderName(int language) {
  // Language 0 lives in folder language1.
  return "language" + std::to_string(language + 1);
}

int ReadLanguageName(const std::string& languageDir, std::string& name) {
  name.clear();
  MappedFile file;
  if (MapFileReadOnly(languageDir + "/language.csv", file) != 0) return -1;
  std::string_view v = file.View().substr(0, 256);
  std::size_t crlf = v.find("\r\n");
  // The CRLF is kept in the name; without one inside the prefix, the whole prefix of up to 256
  // bytes is taken.
  name.assign(crlf == std::string_view::npos ? v : v.substr(0, crlf + 2));
  return 0;
}

std::vector<std::string> ListLanguages(const std::string& fileDir) {
  std::vector<std::string> names;
  for (int i = 0; i < kLanguageCount; ++i) {
    std::string name;
    // Stops at the first unreadable folder, so a gap hides every later language.
    if (ReadLanguageName(fileDir + "/" + LanguageFolderName(i), name) != 0) break;
    names.push_back(name);
  }
  return names;
}

}  // namespace vrx::catalogue
