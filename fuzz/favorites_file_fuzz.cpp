// Fuzz target: a favorites file of one's own (.fad) opened in the station
// tree (StationTree::OpenFavorites) over the delivered English tables (the
// other branches' lists cut to their heading line).
//   A file is taken only when its second line names the classification's
//   first folder; otherwise the standard favorites are shown.
//   Whatever the file holds, every branch keeps its limits (2000 slots, 99
//   groups, 200 parameters a group), the running numbers of every parent
//   are 1, 2, ..., and the slots of a branch are its nodes in tree order.
//   Saved and opened again, the favorites groups hold the same names (the
//   first five, the ones the file keeps); removing a favorite keeps all of
//   the above.
//
// Input: byte 0 the classification (0..3); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/favorites.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/station_tree.h"
#include "platform/scripted_user_port.h"

namespace {

namespace cat = vrx::catalogue;
using vrx::editing::NodeLevel;
using vrx::editing::StationTree;

struct World {
  cat::TextTable texts;
  cat::Catalogue catalogue;
  cat::StationStore store{catalogue};
  vrx::editing::ParameterSheet sheet{store, catalogue};
  vrx::editing::ViewFlags flags;
  std::string startFolder = vrx::fuzz::ScratchDir();
};

World& TheWorld() {
  static World* world = [] {
    auto* w = new World;
    cat::TextTable::Source source;
    source.languageDir = std::string(VRX_FUZZ_SHARE_DIR) + "/file/language2";
    source.workDir = vrx::fuzz::ScratchDir();
    source.publish = false;
    if (w->texts.LoadTextTable(source) != 0) vrx::fuzz::Fail("no text table", __FILE__, __LINE__);
    // The tree is built over a copy of the delivered tables whose lists of
    // the other branches keep only their heading line: those branches do
    // not depend on the input, and building them in full every run would
    // be nine tenths of the run (the tree's own tests build them).
    const std::string tables = vrx::fuzz::ScratchDir() + "/tables";
    std::filesystem::create_directory(tables);
    for (const auto& entry : std::filesystem::directory_iterator(source.languageDir))
      if (entry.is_regular_file())
        std::filesystem::copy_file(entry.path(),
                                   std::filesystem::path(tables) / entry.path().filename());
    w->catalogue.SetLanguageDir(tables);
    for (int kind = cat::sheet_kind::Control; kind <= cat::sheet_kind::EthCom; ++kind) {
      std::string list;
      if (w->catalogue.ListFilePath(kind, list) != cat::kTableOk) continue;
      const std::string text = vrx::fuzz::ReadFile(list);
      vrx::fuzz::WriteFile(list, text.substr(0, text.find('\n') + 1));
    }
    return w;
  }();
  return *world;
}

// The limits, the running numbers and the slots in tree order.
VRX_FUZZ_NO_COVERAGE void CheckShape(const StationTree& tree) {
  for (int b = 0; b < vrx::editing::kTreeBranches; ++b) {
    const int branch = tree.BranchNode(b);
    if (branch < 0) continue;
    VRX_FUZZ_CHECK(tree.Groups(b).size() <= 99u);
    int slot = 0;
    std::vector<int> stack{branch};
    while (!stack.empty()) {
      const int node = stack.back();
      stack.pop_back();
      VRX_FUZZ_CHECK(tree.FindNode(node).branch == b);
      VRX_FUZZ_CHECK(tree.FindNode(node).slot == slot);
      ++slot;
      const auto& children = tree.Node(node).children;
      if (tree.Node(node).level == NodeLevel::Group) VRX_FUZZ_CHECK(children.size() <= 200u);
      for (std::size_t i = 0; i < children.size(); ++i) {
        VRX_FUZZ_CHECK(tree.Node(children[i]).number == static_cast<int>(i) + 1);
        VRX_FUZZ_CHECK(tree.Node(children[i]).parent == node);
        VRX_FUZZ_CHECK(tree.RowOf(children[i]) == static_cast<int>(i));
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    VRX_FUZZ_CHECK(slot <= vrx::editing::kBranchSlots);
  }
}

// The names of the favorites groups that a file keeps.
std::vector<std::vector<std::string>> FavoriteNames(const StationTree& tree, std::size_t blocks) {
  std::vector<std::vector<std::string>> out;
  if (tree.BranchNode(0) < 0) return out;
  for (int g : tree.Groups(0)) {
    if (out.size() == blocks) break;
    out.emplace_back();
    for (int p : tree.Node(g).children) out.back().push_back(tree.Node(p).text);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 200000) return 0;
  World& w = TheWorld();
  w.catalogue.classification = cat::ClassificationOf(data[0] % 4);
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  // The same two names in every run. The input is renamed into place, so
  // that a reader that keeps a file while its size, time and inode are
  // unchanged (the tables' cache) sees a new file.
  static const std::string path = vrx::fuzz::ScratchDir() + "/mine.fad";
  static const std::string saved = vrx::fuzz::ScratchDir() + "/saved.fad";
  vrx::fuzz::WriteFile(path + ".new", file);
  VRX_FUZZ_CHECK(std::rename((path + ".new").c_str(), path.c_str()) == 0);

  vrx::platform::ScriptedUserPort user;
  user.SetCodePage("CP1252");
  vrx::platform::UserPort* port = &user;
  w.flags.Preset();
  w.flags.loaded = true;
  for (auto& branch : w.flags.hidden) branch.fill(0);
  StationTree tree(
      vrx::editing::TreeSurroundings{w.catalogue, w.sheet, w.flags, w.texts, port, w.startFolder});
  user.QueueFile(path);
  VRX_FUZZ_CHECK(tree.OpenFavorites());
  const auto blocks = vrx::editing::FavoriteBlocks(w.catalogue.classification);
  const bool fits =
      vrx::editing::FavoritesFileFits(file, w.texts.GetText(blocks.front().folderText), false);
  VRX_FUZZ_CHECK(tree.favoritesFromFile == fits);
  VRX_FUZZ_CHECK((tree.FavoritesFile() == path) == fits);
  CheckShape(tree);
  if (!fits) return 0;

  const auto names = FavoriteNames(tree, blocks.size());
  user.QueueFile(saved);
  if (tree.BranchNode(0) < 0) {
    VRX_FUZZ_CHECK(tree.SaveFavorites() == 1);
    return 0;
  }
  VRX_FUZZ_CHECK(tree.SaveFavorites() == 0);
  user.QueueFile(saved);
  VRX_FUZZ_CHECK(tree.OpenFavorites());
  VRX_FUZZ_CHECK(tree.favoritesFromFile);
  auto again = FavoriteNames(tree, blocks.size());
  again.resize(names.size());
  VRX_FUZZ_CHECK(again == names);
  CheckShape(tree);

  // A favorite removed: the rest renumbered, the slots in order again.
  for (int g : tree.Groups(0)) {
    if (tree.Node(g).children.empty()) continue;
    const int removed = tree.Node(g).children.front();
    VRX_FUZZ_CHECK(tree.ToggleFavorite(removed).edit == vrx::editing::FavoriteEdit::Removed);
    VRX_FUZZ_CHECK(!tree.Valid(removed));
    CheckShape(tree);
    break;
  }
  return 0;
}
