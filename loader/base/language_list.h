#pragma once
// The language folders and their names (language.csv).
#include <string>
#include <vector>

namespace vrx::catalogue {

inline constexpr int kLanguageCount = 5;

// "language1" .. "language5" for language 0..4.
std::string LanguageFolderName(int language);

// The name of a language: the first line of its language.csv, up to and
// including the first CR LF, at most 256 bytes. Returns 0, or -1 when the
// file cannot be read.
int ReadLanguageName(const std::string& languageDir, std::string& name);

// The names of the languages for the language list: language1, language2, ...
// in order, up to the first folder without a readable language.csv.
std::vector<std::string> ListLanguages(const std::string& fileDir);

}  // namespace vrx::catalogue
