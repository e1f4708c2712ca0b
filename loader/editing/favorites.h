#pragma once
// The favorites file: an outline (caption line, then folder and group lines
// each followed by its parameters' names) with fixed blocks per
// classification. The controller system keeps five blocks (control, event,
// analog V, analog input N, analog output T), the communication
// classifications one. The station tree reads it as its favorites branch and
// writes that branch back.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loader/catalogue/classification.h"
#include "platform/user_port.h"

namespace vrx::editing {

struct FavoriteBlock {
  int folderText;  // text number of the block's folder
  int groupText;   // text number of its group
};

// The blocks of the classification's favorites, in file order.
std::vector<FavoriteBlock> FavoriteBlocks(catalogue::Classification classification);

// The outline kind of the classification's standard favorites file
// (Favorite.csv 0, Favorite_Com.csv 10, Favorite_ProfCom.csv 11,
// Favorite_EthCom.csv 12).
int FavoritesKind(catalogue::Classification classification);
// Its file name in the language folder.
const char* StandardFavoritesName(catalogue::Classification classification);

// The file dialogs' filter and extension of favorites files of one's own.
platform::FileFilter FavoritesFilter();
inline constexpr const char* kFavoritesExtension = "fad";

// One block as written: folder and group text, and the parameter names.
struct FavoriteBlockText {
  std::string folder;
  std::string group;
  std::vector<std::string> names;
};

// The bytes of a favorites file: caption + ",,", then per block
// folder + "," + group + ",", then ",," + name per parameter. CR LF line
// ends.
std::string FavoritesFileText(std::string_view caption,
                              const std::vector<FavoriteBlockText>& blocks);

// Whether the first field of the file's second line is the folder text of
// the classification's first block, ignoring case. A file of another
// classification (or no favorites file at all) does not fit.
bool FavoritesFileFits(std::string_view fileBytes, std::string_view firstFolder, bool doubleByte);

// Compares two texts of a code page, ignoring the case of single-byte
// letters. With doubleByte (CP932, CP936) the two bytes of a wide
// character are compared as they are: a trail byte may look like a letter.
bool EqualIgnoringCase(std::string_view a, std::string_view b, bool doubleByte);

}  // namespace vrx::editing
