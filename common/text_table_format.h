#pragma once
// The line format of the text table (NameStringTBL.csv), shared by VRX loader
// and Trend: each text is a line "N,text" ending in CR LF, found by searching
// for "N," as a plain substring from where the previous search ended.
#include <cstddef>
#include <string_view>

namespace vrx {

struct TextRowMatch {
  bool found = false;     // key and a CR LF after it were found
  std::size_t begin = 0;  // first byte of the text (right after "N,")
  std::size_t end = 0;    // the CR of the closing CR LF
  std::size_t next = 0;   // search position for the next row (after CR LF)
  bool Empty() const { return begin == end; }
};

// Searches row n from position `from`. When the key is missing, or no CR LF
// follows it, found is false and next == from: the position does not move.
// The view ends at its size or at its first NUL byte, whichever comes first.
TextRowMatch FindTextRow(std::string_view view, std::size_t from, int n);

}  // namespace vrx
