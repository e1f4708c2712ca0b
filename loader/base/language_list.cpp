/*
 * Maps a language number to its folder name and reads each folder's display name from the head of
 * its language.csv; ListLanguages walks the folders in order to build the language list.
 */
#include "loader/base/language_list.h"

#include "platform/regular_file.h"

namespace vrx::catalogue {

std::string LanguageFolderName(int language) {
  // Language 0 gives "language1", and language 4 gives "language5".
  return "language" + std::to_string(language + 1);
}

int ReadLanguageName(const std::string& languageDir, std::string& name) {
  name.clear();
  // The name is the first line, within the first 256 bytes.
  std::string head;
  // Only the first 256 bytes are read, so a longer first line is cut at 256 bytes and has no CR
  // LF.
  if (platform::ReadRegularFile(languageDir + "/language.csv", head, 256) != 0) return -1;
  const std::string_view v = head;
  std::size_t crlf = v.find("\r\n");
  // The kept name includes its CR LF; without one the whole head read is the name.
  name.assign(crlf == std::string_view::npos ? v : v.substr(0, crlf + 2));
  return 0;
}

std::vector<std::string> ListLanguages(const std::string& fileDir) {
  std::vector<std::string> names;
  for (int i = 0; i < kLanguageCount; ++i) {
    std::string name;
    // The walk stops at the first unreadable folder, so a later readable folder after a gap is not
    // listed.
    if (ReadLanguageName(fileDir + "/" + LanguageFolderName(i), name) != 0) break;
    names.push_back(name);
  }
  return names;
}

}  // namespace vrx::catalogue
