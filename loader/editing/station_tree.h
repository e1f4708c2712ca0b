#pragma once
// The station tree apart from any widget: the outlines of the module
// classification as branches (favorites, control loops, events, analog
// kinds, or the list of a communication classification), each holding
// folders, groups and parameters; the hidden flags of the parameters; the
// favorites that the engineer adds and removes; and the loading of a
// group's parameters into the parameter sheet.
//
// Nodes are numbered by id (stable until the next build). Inside its branch
// every node also has a slot: the hidden flags are kept per branch and slot
// (ViewFlags, the view flag file), so the slots of a branch are the order in
// which a build from its outline creates the nodes.
#include <string>
#include <string_view>
#include <vector>

#include "loader/catalogue/classification.h"
#include "loader/editing/favorites.h"
#include "loader/editing/view_flags.h"

namespace vrx::catalogue {
class Catalogue;
class TextTable;
}  // namespace vrx::catalogue
namespace vrx::platform {
class UserPort;
}

namespace vrx::editing {

class ParameterSheet;

inline constexpr int kTreeBranches = kViewBranches;  // 10 branch slots
inline constexpr int kBranchSlots = kViewSlots;      // 2000 node slots per branch, 0 = the branch
inline constexpr int kBranchGroupsMax = 99;
inline constexpr int kGroupParametersMax = 200;

// Which group LoadSelectedGroup loads, and whether the sheet keeps its place.
enum class GroupLoadMode {
  Selected,              // the selected node's; the sheet starts at its top left
  Remembered,            // the group loaded last; the sheet keeps its place
  SelectedKeepingPlace,  // the selected node's; the sheet keeps its place
};

// The messages of an outline that the tree cannot place.
inline constexpr const char* kRootError = "RootError";
inline constexpr const char* kRootOverError = "RootOverError";

enum class NodeLevel { Root, Branch, Folder, Group, Parameter };

struct TreeNode {
  NodeLevel level = NodeLevel::Root;
  int branch = -1;   // branch slot 0..9 (the root: -1)
  int slot = -1;     // node slot in the branch (the branch node 0, the root -1)
  int parent = -1;   // node id (the root: -1)
  int number = 0;    // running number among the parent's children (root and branches: 0)
  std::string text;  // caption or parameter name, bytes of the language's code page
  std::string id;    // identifier of a parameter of an outline list; empty for favorites
  std::vector<int> children;
  bool alive = true;
};

// Where the tree's data comes from and goes to. Everything outlives the tree.
struct TreeSurroundings {
  catalogue::Catalogue& catalogue;    // classification, outlines, definition rows
  ParameterSheet& sheet;              // filled when a group is loaded
  ViewFlags& flags;                   // hidden flags by branch and slot
  const catalogue::TextTable& texts;  // root caption, favorites texts, messages
  platform::UserPort* const& port;    // messages and the favorites file dialogs; may be null
  const std::string& startFolder;     // where the favorites file dialogs open
};

// Told about every change of the nodes after a build, so that a view can
// follow without being rebuilt.
class TreeListener {
 public:
  virtual ~TreeListener() = default;
  virtual void AboutToRebuild() {}
  virtual void Rebuilt() {}
  virtual void AboutToInsert(int /*parent*/, int /*row*/) {}
  virtual void Inserted() {}
  virtual void AboutToRemove(int /*parent*/, int /*row*/) {}
  virtual void Removed() {}
  // The label or the hidden state of a node changed.
  virtual void Changed(int /*node*/) {}
};

// What LoadSelectedGroup did.
struct GroupLoad {
  bool loaded = false;     // a group's rows are on the sheet now
  int group = -1;          // that group's node (to expand and show as selected)
  bool resetView = false;  // the sheet starts again at its first row and column
};

// What an add or remove of a favorite did.
enum class FavoriteEdit {
  Added,
  Removed,
  GroupFull,  // the favorites group holds 200 parameters (text 125 was shown)
  NoTarget,   // no favorites group for the node's kind, or no slot left
  NotAParameter,
};
struct FavoriteResult {
  FavoriteEdit edit = FavoriteEdit::NotAParameter;
  int group = -1;  // the favorites group that changed
  // The sheet showed that group: it was loaded again.
  GroupLoad load;
};

class StationTree {
 public:
  explicit StationTree(const TreeSurroundings& env);

  void SetListener(TreeListener* listener) { listener_ = listener; }

  // --- Building ---
  // Clears and rebuilds every branch of the current classification. The
  // favorites come from the favorites file (FavoritesToRead); the hidden
  // flags from ViewFlags. The selection is cleared.
  void BuildTree();

  // --- Nodes ---
  int Root() const { return root_; }
  bool Valid(int node) const {
    return node >= 0 && node < static_cast<int>(nodes_.size()) && nodes_[node].alive;
  }
  const TreeNode& Node(int node) const { return nodes_[node]; }
  // "%d:%s" below the branches; the caption for the root and the branches.
  std::string Label(int node) const;
  // The position of the node among its parent's children (0 for the root).
  int RowOf(int node) const;
  // The node of branch slot b (-1 when that branch was not built).
  int BranchNode(int branch) const;
  // The branch and slot of a node; {-1, -1} for the root or an unknown id.
  struct Place {
    int branch = -1;
    int slot = -1;
  };
  Place FindNode(int node) const;
  // The group of a group or parameter node, else -1.
  int GroupOf(int node) const;
  // Whether a parameter node is left out of the sheet.
  bool Hidden(int node) const;
  // The groups of a branch, in order (its group table).
  const std::vector<int>& Groups(int branch) const { return branches_[branch].groups; }
  // The first group of the tree, the node selected after a build; -1 when
  // there is none.
  int StartItem() const;

  // --- Selection and loading ---
  // The node the engineer selected; set by the view.
  int selected = -1;
  // Set after the first build and load; selection changes before that are
  // ignored by the view.
  bool ready = false;
  // The group loaded last, reloaded by ReloadGroup.
  int RememberedGroup() const { return remembered_; }

  // Loads the group of the selected node (GroupLoadMode::Remembered: of the
  // group loaded last) into the sheet: the sheet kind and favorites' sub
  // kind, the rows of its shown parameters, the sheet cache. A parameter
  // node loads its group; the root, a branch or a folder change nothing.
  GroupLoad LoadSelectedGroup(GroupLoadMode mode);
  GroupLoad ReloadGroup() { return LoadSelectedGroup(GroupLoadMode::Remembered); }

  // --- Edits of the engineer ---
  // Flips the hidden flag of a parameter node and loads its group. Returns
  // the load (loaded false when the node is not a parameter).
  GroupLoad ToggleHidden(int node);
  // A parameter of an outline list is added to the favorites group of its
  // kind; a parameter of the favorites is removed from them.
  FavoriteResult ToggleFavorite(int node);

  // --- The favorites file ---
  // Favorites are read from and written to a chosen .fad file (the
  // engineer opened one) instead of the standard file of the classification.
  bool favoritesFromFile = false;
  // The file the favorites branch was read from (empty when none).
  const std::string& FavoritesFile() const { return favoritesFile_; }
  // Writes the favorites branch to the favorites file: the standard file,
  // or a .fad file chosen in a save dialog when favoritesFromFile is set or
  // askForFile is true. Returns 0 when written, 1 when there was nothing to
  // write or the engineer cancelled, else an errno value (told to the user).
  int SaveFavorites(bool askForFile = false);
  // The Favorites Open command: a .fad file chosen in an open dialog becomes
  // the favorites (the tree is rebuilt). Cancel, or a file that cannot be
  // read, changes nothing; a file of another classification is refused with
  // text 111 and the standard favorites are shown. True when the tree was
  // rebuilt.
  bool OpenFavorites();

 private:
  struct Branch {
    int node = -1;
    int kind = -1;
    std::vector<int> slotNodes;  // slot -> node id
    int lastFolder = -1;
    int lastGroup = -1;
    std::vector<int> groups;  // the group table
    bool full = false;        // no slot was left; the rest of the outline was left out
  };

  int NewNode(NodeLevel level, int branch, int parent, std::string text, std::string id);
  void Clear();
  void BuildBranch(int branch, int kind, const std::string& outlinePath);
  // The sheet's rows: the group's parameters that are not hidden.
  void LoadRows(int group);
  // The favorites file to read for a build, after its checks; empty when the
  // branch stays empty.
  std::string FavoritesToRead();
  // Whether a favorites file belongs to the classification.
  bool FitsClassification(const std::string& bytes) const;
  // Renumbers the slots of a branch in build order and moves the hidden
  // flags with their nodes.
  void RenumberSlots(int branch);
  // Messages of a build wait until the nodes are complete (a message box
  // lets the view paint).
  void Message(const std::string& text);
  void FlushMessages();
  std::string StandardFavoritesFile() const;

  TreeSurroundings env_;
  TreeListener* listener_ = nullptr;
  std::vector<TreeNode> nodes_;
  Branch branches_[kTreeBranches];
  int root_ = -1;
  int remembered_ = -1;
  std::string favoritesFile_;
  // A file chosen by OpenFavorites for the build it starts (not asked again).
  std::string chosenFavorites_;
  bool building_ = false;
  std::vector<std::string> pending_;
};

// The caption of the branch of a sheet kind: the outline header's caption,
// "Common" when it has none; empty when the outline cannot be read.
std::string BranchCaptionOf(catalogue::Catalogue& catalogue, int kind);

}  // namespace vrx::editing
