/*
 * Maps a parameter file's extension to a classification number 0..3, ignoring letter case; e.g.
 * "X.DA3" gives 2.
 */
#include "loader/setup/startup_choices.h"

#include <algorithm>
#include <cctype>

namespace vrx::setup {

std::optional<int> ClassificationOfFileName(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last '/' belongs to a directory, so "dir.v2/file" has no extension. Only '/'
  // counts as a separator, and a name ending in '.' gives an empty extension and nullopt.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "dat") return 0;
  if (ext == "da2") return 1;
  if (ext == "da3") return 2;
  if (ext == "da4") return 3;
  return std::nullopt;
}

}  // namespace vrx::setup
