/*
 * Finds the key "N," from `from` as a plain substring, which can also match the end of a longer
 * number, as "1," does inside "11,", then takes the text up to the next CR LF.
 */
#include "common/text_table_format.h"

#include <string>

namespace vrx {

TextRowMatch FindTextRow(std::string_view view, std::size_t from, int n) {
  TextRowMatch m;
  m.next = from;
  // The file is scanned as one NUL-terminated text.
  std::size_t nul = view.find('\0');
  if (nul != std::string_view::npos) view = view.substr(0, nul);
  // A start beyond the cut text gives not found, with next still equal to from.
  if (from > view.size()) return m;
  const std::string key = std::to_string(n) + ",";
  std::size_t k = view.find(key, from);
  if (k == std::string_view::npos) return m;
  std::size_t begin = k + key.size();
  std::size_t crlf = view.find("\r\n", begin);
  if (crlf == std::string_view::npos) return m;
  m.found = true;
  m.begin = begin;
  m.end = crlf;
  m.next = crlf + 2;
  return m;
}

}  // namespace vrx
