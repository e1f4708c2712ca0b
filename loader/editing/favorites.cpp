/*
 * Maps each classification to its favorites blocks, outline kind and standard file name. It writes
 * the favorites outline as CR LF text and checks a read file's second line against the first
 * block's folder. The three communication classifications each get one block, while the controller
 * system falls out of each switch to the shared five-block list, kind and name. EqualIgnoringCase
 * backs the check so that the bytes of code-page wide characters are never case-folded.
 */
#include "loader/editing/favorites.h"

#include <algorithm>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_ids.h"

namespace vrx::editing {

using catalogue::Classification;
using namespace text_id;

std::vector<FavoriteBlock> FavoriteBlocks(Classification classification) {
  switch (classification) {
    case Classification::Com: return {{kFavoritesComFolder, kFavoritesComGroup}};
    case Classification::ProfCom: return {{kFavoritesProfComFolder, kFavoritesProfComGroup}};
    // EthCom reuses the Com group text with a folder text of its own.
    case Classification::EthCom: return {{kFavoritesEthComFolder, kFavoritesComGroup}};
    case Classification::ControllerSystem: break;
  }
  return {{kFavoritesControlFolder, kFavoritesControlGroup},
          {kFavoritesEventFolder, kFavoritesEventGroup},
          {kFavoritesAnalogFolder, kFavoritesAnalogGroup},
          {kFavoritesAnalogInputFolder, kFavoritesAnalogInputGroup},
          {kFavoritesAnalogOutputFolder, kFavoritesAnalogOutputGroup}};
}

int FavoritesKind(Classification classification) {
  switch (classification) {
    case Classification::Com: return catalogue::sheet_kind::FavoritesCom;
    case Classification::ProfCom: return catalogue::sheet_kind::FavoritesProfCom;
    case Classification::EthCom: return catalogue::sheet_kind::FavoritesEthCom;
    case Classification::ControllerSystem: break;
  }
  return catalogue::sheet_kind::Favorites;
}

const char* StandardFavoritesName(Classification classification) {
  switch (classification) {
    case Classification::Com: return "Favorite_Com.csv";
    case Classification::ProfCom: return "Favorite_ProfCom.csv";
    case Classification::EthCom: return "Favorite_EthCom.csv";
    case Classification::ControllerSystem: break;
  }
  return "Favorite.csv";
}

platform::FileFilter FavoritesFilter() {
  return {"Favorite", "*.fad"};
}

std::string FavoritesFileText(std::string_view caption,
                              const std::vector<FavoriteBlockText>& blocks) {
  std::string out;
  // The caption line carries two empty fields, so every line has three fields, as the block and
  // name lines below do.
  out.append(caption).append(",,\r\n");
  for (const FavoriteBlockText& block : blocks) {
    out.append(block.folder).append(",").append(block.group).append(",\r\n");
    for (const std::string& name : block.names) out.append(",,").append(name).append("\r\n");
  }
  return out;
}

bool FavoritesFileFits(std::string_view fileBytes, std::string_view firstFolder, bool doubleByte) {
  // Anything after a NUL byte is ignored, so a buffer padded with zeros is compared by its text
  // alone.
  const std::size_t nul = fileBytes.find('\0');
  if (nul != std::string_view::npos) fileBytes = fileBytes.substr(0, nul);
  // Lines end in CR LF, as the tree reads them.
  const std::size_t crlf = fileBytes.find("\r\n");
  if (crlf == std::string_view::npos) return false;
  std::string_view field = fileBytes.substr(crlf + 2);
  // The field ends at the first comma or line end, whichever comes first; with neither, the rest
  // of the file is the field.
  field = field.substr(0, std::min(field.find(','), field.find("\r\n")));
  return EqualIgnoringCase(field, firstFolder, doubleByte);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b, bool doubleByte) {
  if (a.size() != b.size()) return false;
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (doubleByte && x >= 0x80) {
      // A wide character: both bytes exactly.
      if (x != y) return false;
      // A lead byte that is the last byte has no trail to compare; the sizes are equal, so b has
      // none either.
      if (i + 1 < a.size()) {
        ++i;
        if (a[i] != b[i]) return false;
      }
      continue;
    }
    // Only A to Z fold, so in single-byte pages bytes above 0x7F must match exactly.
    if (lower(x) != lower(y)) return false;
  }
  return true;
}

}  // namespace vrx::editing
