#pragma once
// Every user-visible text by number, read from NameStringTBL.csv of the
// language folder. The table is filled once and only read afterwards, from any
// thread, without a lock.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace vrx::catalogue {

class TextTable {
 public:
  struct Source {
    std::string languageDir;  // folder of NameStringTBL.csv and AddContList.csv
    std::string workDir;      // where the first copy writes NameStringTBL_trd.csv
    std::string runtimeDir;   // where the shared copy of the table lives; may be empty
    bool firstInstance = true;
    // A tool that only reads the table of its folder: no Trend copy, no
    // shared copy for later program copies.
    bool publish = true;
  };

  // Loads the table. The first copy of the program reads the language
  // folder's file, copies it for Trend and publishes it for the later copies;
  // a later copy reads the published copy, so all copies show the same texts
  // even when the file was changed in between. On failure every text is
  // empty. Returns 0 on success, 1 when no table could be read.
  int LoadTextTable(const Source& source);

  // Parses a table held in memory (the passes after the file was read).
  // addContList is the text of AddContList.csv, or empty when it is missing.
  void Parse(std::string bytes, std::string_view addContList);

  // Text n (0..199) as a new string; empty when absent or out of range.
  std::string GetText(int n) const;
  // The buffer or slot of rows 200..242 and 250..334; empty when absent.
  std::string GetFixedText(int row) const;

  // A table was read (it may still hold no text in the expected format).
  bool Loaded() const { return loaded_; }
  // Number of general texts 1..198 found; 0 for a table whose lines do not
  // end in CR LF, or that is not a text table at all.
  int TextCount() const { return textCount_; }

  static constexpr int kGeneralCount = 200;
  static constexpr std::size_t kFixedTextMax = 127;

 private:
  using Ref = std::pair<std::size_t, std::size_t>;  // [begin, end) in view_; begin == end: absent

  static int FixedIndex(int row);  // 0..37 or -1
  static int SlotIndex(int row);   // PILC slot of a row or -1

  std::string view_;  // the private copy of the file
  bool loaded_ = false;
  int textCount_ = 0;
  std::array<Ref, kGeneralCount> general_{};
  std::array<std::string, 38> fixed_{};
  std::array<Ref, 90> slots_{};
};

}  // namespace vrx::catalogue
