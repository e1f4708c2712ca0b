#pragma once
// The viewer's texts: rows 1..149 of NameStringTBL_trd.csv, the copy of the
// loader's text table in the working folder. The first viewer reads the file
// and publishes its bytes as a shared block; later viewers read that block,
// so every running viewer shows the same texts even when the file changes or
// goes, and closing one viewer never takes the texts of another.
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/named_lock.h"

namespace vrx::viewer {

inline constexpr const char* kNameTableFile = "NameStringTBL_trd.csv";
// The lock that tells a viewer whether another one runs (named after the
// program).
inline constexpr const char* kAppLockName = "Trend";

// The rows the viewer shows.
inline constexpr int kTextFileMenu = 1;
inline constexpr int kTextExit = 4;
inline constexpr int kTextHelpMenu = 17;
inline constexpr int kTextAbout = 18;
inline constexpr int kTextGroupLabel = 68;
inline constexpr int kTextPenHeader = 135;  // then scale, loop, item, value, unit up to 140

class NameTable {
 public:
  static constexpr int kRows = 150;

  // Parses a table held in memory: rows 1..99, then 100..149, each searched
  // from where the previous one was found (the text table's rule).
  void Parse(std::string bytes);
  // Text n as bytes of the table's code page; empty when absent.
  std::string Text(int n) const;
  bool Loaded() const { return loaded_; }

  // Where the table came from.
  enum class Source { None, File, SharedCopy };

  // Loads the table for this process. `appLock` is the viewer's named lock
  // "Trend": when another viewer holds it, that viewer's shared copy is read
  // (the file when there is none); otherwise this viewer takes the lock for
  // its lifetime, reads the file and publishes it. runtimeDir may
  // be empty (no shared copy, no lock). Returns where the texts came from.
  Source Load(const std::string& runtimeDir, const std::string& filePath,
              platform::NamedLock& appLock);

 private:
  using Ref = std::pair<std::size_t, std::size_t>;  // [begin, end) in bytes_
  std::string bytes_;
  std::array<Ref, kRows> rows_{};
  bool loaded_ = false;
};

}  // namespace vrx::viewer
