/*
 * Builds the parameter tree from outline files and keeps the sheet's rows in step with the group
 * picked in it. Each sheet kind gets one branch, with folders, groups and parameters below it.
 * Nodes live in one vector and refer to parents and children by index; removed favorites stay
 * there marked not alive, so indices never shift. Within a branch each node has a slot, which
 * indexes the branch's hidden flags and is redone after favorites change. BuildTree chooses the
 * favorites file, clears and rebuilds every branch, reads each branch's first group once, and only
 * then shows the messages queued meanwhile.
 */
#include "loader/editing/station_tree.h"

#include <algorithm>
#include <memory>

#include "loader/catalogue/csv_fields.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/para_def.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/parameter_sheet.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/user_port.h"

namespace vrx::editing {

using catalogue::Classification;

namespace {

// The caption used when an outline header gives no usable field.
constexpr const char* kCommonCaption = "Common";

// The branch caption of an outline: the first of the header's first three
// fields that is not a comment ("//"); "Common" when it is empty.
std::string HeaderCaption(std::string_view text) {
  // Text after a NUL byte is ignored.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::string field;
  std::size_t pos = 0;
  for (int i = 0; i < 3 && pos < text.size(); ++i) {
    std::size_t next = 0;
    int eol = 0;
    catalogue::ReadFieldEol(text, pos, catalogue::kOutlineFieldMax, field, next, eol);
    // The first field without "//" becomes the caption. So a header whose first field is a comment
    // and whose second is Pumps yields Pumps, and an empty field of that kind yields Common.
    if (field.find("//") == std::string::npos) return field.empty() ? kCommonCaption : field;
    // Stops at the end of the header line, or when the reader did not move forward.
    if (eol || next <= pos) break;
    pos = next;
  }
  return kCommonCaption;
}

bool DoubleByte(const platform::UserPort* port) {
  // True only for the CP932 and CP936 code pages. With no port, the texts are treated as
  // single-byte.
  if (!port) return false;
  const std::string cp = port->CodePage();
  return cp == "CP932" || cp == "CP936";
}

}  // namespace

StationTree::StationTree(const TreeSurroundings& env) : env_(env) {}

void StationTree::Clear() {
  // Any node index kept from before the clear no longer means anything afterwards.
  nodes_.clear();
  for (Branch& b : branches_) b = Branch{};
  root_ = -1;
  remembered_ = -1;
  selected = -1;
}

int StationTree::NewNode(NodeLevel level, int branch, int parent, std::string text,
                         std::string id) {
  // The new node's index is its position in nodes_. It stays stable because nodes are never
  // erased.
  const int node = static_cast<int>(nodes_.size());
  TreeNode n;
  n.level = level;
  n.branch = branch;
  n.parent = parent;
  n.text = std::move(text);
  n.id = std::move(id);
  if (parent >= 0) {
    // Non-branch nodes number themselves 1-based among their parent's children, which Label shows.
    // A branch node keeps 0 and shows its text alone.
    if (level != NodeLevel::Branch) n.number = static_cast<int>(nodes_[parent].children.size()) + 1;
    nodes_[parent].children.push_back(node);
  }
  if (branch >= 0) {
    // The slot is the count of nodes already in the branch, so slots follow the creation order
    // from the branch node down.
    n.slot = static_cast<int>(branches_[branch].slotNodes.size());
    branches_[branch].slotNodes.push_back(node);
  }
  nodes_.push_back(std::move(n));
  return node;
}

void StationTree::Message(const std::string& text) {
  // During a build, messages wait in pending_, so no dialog appears while the tree is half built.
  if (building_) {
    pending_.push_back(text);
    return;
  }
  if (env_.port) env_.port->Message(text, platform::Buttons::Ok, platform::Icon::None);
}

void StationTree::FlushMessages() {
  std::vector<std::string> messages;
  // The swap empties pending_ before anything is shown. building_ is false by then, so nothing is
  // queued a second time.
  messages.swap(pending_);
  for (const std::string& m : messages) Message(m);
}

std::string StationTree::StandardFavoritesFile() const {
  // The standard favorites file sits in the catalogue's language directory and is named after the
  // classification.
  return env_.catalogue.LanguageDir() + "/" + StandardFavoritesName(env_.catalogue.classification);
}

bool StationTree::FitsClassification(const std::string& bytes) const {
  // A file fits when FavoritesFileFits accepts it against the folder text of the classification's
  // first favorites block and the code page's byte width.
  const std::vector<FavoriteBlock> blocks = FavoriteBlocks(env_.catalogue.classification);
  return FavoritesFileFits(bytes, env_.texts.GetText(blocks.front().folderText),
                           DoubleByte(env_.port));
}

std::string StationTree::FavoritesToRead() {
  // A path chosen by OpenFavorites is used once, since the swap empties it. Later builds fall back
  // to the rules below.
  if (!chosenFavorites_.empty()) {
    std::string path;
    path.swap(chosenFavorites_);
    return path;
  }
  // Without favorites of one's own, the standard file is read.
  if (!favoritesFromFile) return StandardFavoritesFile();
  // Favorites of one's own are asked for at every build.
  const std::string path = env_.port
                               ? env_.port->ChooseOpenFile({}, FavoritesFilter(), env_.startFolder)
                               : std::string();
  // A cancelled dialog leaves the favorites branch empty for this build. favoritesFromFile stays
  // set, so the next build asks again.
  if (path.empty()) return {};
  std::string bytes;
  if (const int e = platform::ReadRegularFile(path, bytes)) {
    Message(env_.texts.GetText(text_id::kFileFailed) + "\n" + path + ": " +
            platform::FileErrorText(path, e));
    // A read failure switches later builds back to the standard favorites, but this build has
    // none.
    favoritesFromFile = false;
    return {};
  }
  // A file for another classification is reported, and the standard file is read instead at once.
  if (!FitsClassification(bytes)) {
    Message(env_.texts.GetText(text_id::kModelMismatch) + "\n" + path);
    favoritesFromFile = false;
    return StandardFavoritesFile();
  }
  return path;
}

void StationTree::BuildTree() {
  // The favorites file is chosen (a dialog may show) before the nodes go.
  const std::string favorites = FavoritesToRead();
  // The listener hears of the rebuild before any node goes, and of its end after the sheet cache
  // is refreshed.
  if (listener_) listener_->AboutToRebuild();
  building_ = true;
  Clear();
  favoritesFile_ = favorites;
  // Other readers of the favorites outline follow the tree.
  env_.catalogue.favoriteFile = favoritesFromFile ? favorites : std::string();
  root_ = NewNode(NodeLevel::Root, -1, -1, env_.texts.GetText(text_id::kTreeRoot), {});

  const Classification c = env_.catalogue.classification;
  std::vector<int> kinds;
  // A controller system gets branches 0 to 5. Any other classification gets the favorites and one
  // communication kind derived from the classification.
  if (c == Classification::ControllerSystem)
    kinds = {0, 1, 2, 3, 4, 5};
  else
    kinds = {0, catalogue::sheet_kind::Com + catalogue::ToInt(c) - 1};
  for (int kind : kinds) {
    std::string outline;
    if (kind == 0)
      outline = favorites;
    else
      env_.catalogue.ListFilePath(kind, outline);
    // The branch index and the sheet kind are the same number. LoadSelectedGroup relies on this
    // when it takes a group's branch as the sheet kind.
    BuildBranch(kind, kind, outline);
  }
  // Each branch's first group is read once, so that its tables are read
  // (and their problems told) now rather than at the first pick.
  for (const Branch& b : branches_) {
    if (b.groups.empty()) continue;
    // Favorites preload as sub-kind 0, their first group. After this loop the sheet holds the rows
    // of the last branch that has a group.
    env_.sheet.sheetKind = nodes_[b.groups.front()].branch;
    if (env_.sheet.sheetKind == catalogue::sheet_kind::Favorites) env_.sheet.SetFavoriteSubKind(0);
    LoadRows(b.groups.front());
  }
  // The cache is refreshed once, after all the preloads.
  env_.sheet.RefreshSheetCache();
  building_ = false;
  if (listener_) listener_->Rebuilt();
  // Messages are flushed only after building_ is cleared, so now they reach the port.
  FlushMessages();
}

void StationTree::BuildBranch(int branch, int kind, const std::string& outlinePath) {
  if (outlinePath.empty()) return;
  catalogue::Catalogue& cat = env_.catalogue;
  // Both files must open, or the branch stays empty. The favorites are
  // checked against the file of their first block.
  std::string definitionPath;
  // For favorites, the definition file is looked up as sub-kind 0, the first block. The
  // catalogue's sub-kind is put back straight after.
  const int subKind = cat.favoriteSubKind;
  if (kind == catalogue::sheet_kind::Favorites) cat.favoriteSubKind = 0;
  cat.DefinitionFilePath(kind, definitionPath);
  cat.favoriteSubKind = subKind;
  // Without a readable definition table and outline file, the branch gets no node and its node
  // stays -1.
  if (definitionPath.empty() || !cat.Table(definitionPath)) return;
  std::string bytes;
  if (platform::ReadRegularFile(outlinePath, bytes) != 0) return;

  Branch& b = branches_[branch];
  b.kind = kind;
  b.node = NewNode(NodeLevel::Branch, branch, root_, HeaderCaption(bytes), {});

  // line starts at 1 and goes up by one before each callback, so the first line the callback sees
  // is reported as 2.
  auto where = [&](int line) { return "\n" + outlinePath + ":" + std::to_string(line); };
  auto room = [&](int line) {
    // room refuses once the branch holds kBranchSlots nodes. The message is told only the first
    // time, through full, and the callback then returns false.
    if (b.slotNodes.size() < static_cast<std::size_t>(kBranchSlots)) return true;
    if (!b.full) Message(std::string(kRootOverError) + where(line));
    b.full = true;
    return false;
  };

  // One ParaDef is reused for every definition lookup in the branch.
  auto row = std::make_unique<catalogue::ParaDef>();
  int line = 1;
  // Parameters of a group that was refused (a 100th one) are left out with it.
  bool skipParameters = false;
  catalogue::ForEachOutlineLine(
      bytes, catalogue::kOutlineFieldMax,
      [&](const std::string& folder, const std::string& group, const std::string& parameter) {
        ++line;
        if (!folder.empty()) {
          if (!room(line)) return false;
          // The new folder becomes the parent of the groups that follow it.
          b.lastFolder = NewNode(NodeLevel::Folder, branch, b.node, folder, {});
          // A parameter of the new folder before its first group belongs to
          // no group (not to the last group of the previous folder).
          b.lastGroup = -1;
          skipParameters = false;
        }
        if (!group.empty()) {
          skipParameters = false;
          // A group that comes before any folder is reported as a root error and is not created.
          if (b.lastFolder < 0) {
            Message(std::string(kRootError) + where(line));
          } else if (b.groups.size() >= static_cast<std::size_t>(kBranchGroupsMax)) {
            Message(std::string(kRootOverError) + where(line));
            // A group past kBranchGroupsMax is reported and refused. lastGroup is cleared and
            // skipParameters set until the next group or folder.
            b.lastGroup = -1;
            skipParameters = true;
          } else {
            if (!room(line)) return false;
            b.lastGroup = NewNode(NodeLevel::Group, branch, b.lastFolder, group, {});
            b.groups.push_back(b.lastGroup);
          }
        }
        if (!parameter.empty() && !skipParameters) {
          // Favorites keep the outline text as their name and have no identifier.
          std::string name = parameter, id;
          if (kind != catalogue::sheet_kind::Favorites) {
            // A list names its parameters by identifier; one that the
            // definition file lacks is left out.
            if (cat.FindDefinition(kind, parameter, *row) != catalogue::kTableOk) return true;
            // The node shows the definition's name and keeps the identifier for later lookups.
            name = std::string(row->Name());
            id = parameter;
          }
          // A parameter with no group above it is reported as a root error. A group that already
          // holds kGroupParametersMax parameters refuses more.
          if (b.lastGroup < 0) {
            Message(std::string(kRootError) + where(line));
          } else if (nodes_[b.lastGroup].children.size() >=
                     static_cast<std::size_t>(kGroupParametersMax)) {
            Message(std::string(kRootOverError) + where(line));
          } else {
            if (!room(line)) return false;
            NewNode(NodeLevel::Parameter, branch, b.lastGroup, std::move(name), std::move(id));
          }
        }
        return true;
      });
}

std::string StationTree::Label(int node) const {
  const TreeNode& n = nodes_[node];
  // Branch and root nodes show plain text. Other nodes show their number first, as in "3:Pumps".
  if (n.number <= 0) return n.text;
  return std::to_string(n.number) + ":" + n.text;
}

int StationTree::RowOf(int node) const {
  // An invalid or parentless node counts as row 0. A node that is no longer among its parent's
  // children gives -1.
  if (!Valid(node) || nodes_[node].parent < 0) return 0;
  const auto& siblings = nodes_[nodes_[node].parent].children;
  auto it = std::find(siblings.begin(), siblings.end(), node);
  return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

int StationTree::BranchNode(int branch) const {
  if (branch < 0 || branch >= kTreeBranches) return -1;
  return branches_[branch].node;
}

StationTree::Place StationTree::FindNode(int node) const {
  // Nodes outside any branch, such as the root, give a default Place.
  if (!Valid(node) || nodes_[node].branch < 0) return {};
  return {nodes_[node].branch, nodes_[node].slot};
}

int StationTree::GroupOf(int node) const {
  if (!Valid(node)) return -1;
  // A group is its own group, and a parameter belongs to its parent. Any other level has no group.
  if (nodes_[node].level == NodeLevel::Group) return node;
  if (nodes_[node].level == NodeLevel::Parameter) return nodes_[node].parent;
  return -1;
}

bool StationTree::Hidden(int node) const {
  if (!Valid(node) || nodes_[node].level != NodeLevel::Parameter) return false;
  // Flags are indexed by branch and slot, and only a flag of exactly 1 hides the parameter.
  return env_.flags.hidden[nodes_[node].branch][nodes_[node].slot] == 1;
}

int StationTree::StartItem() const {
  // Branches are scanned in index order, so the first branch that has a group supplies the start
  // item.
  for (const Branch& b : branches_)
    if (!b.groups.empty()) return b.groups.front();
  return -1;
}

void StationTree::LoadRows(int group) {
  // Rebuilds sheetRows from the group's visible parameters, up to kSheetRowsMax rows. The caller
  // refreshes the sheet cache afterwards.
  const TreeNode& g = nodes_[group];
  ParameterSheet& sheet = env_.sheet;
  catalogue::Catalogue& cat = env_.catalogue;
  const int kind = g.branch;
  sheet.groupName = g.text;
  sheet.sheetRows.clear();
  auto row = std::make_unique<catalogue::ParaDef>();
  for (int child : g.children) {
    if (Hidden(child)) continue;
    if (sheet.sheetRows.size() >= static_cast<std::size_t>(kSheetRowsMax)) break;
    const TreeNode& p = nodes_[child];
    // The favorites name their parameters; the lists know the identifier.
    const int rc = p.id.empty() ? cat.FindDefinitionByName(kind, p.text, *row)
                                : cat.FindDefinition(kind, p.id, *row);
    if (rc != catalogue::kTableOk) continue;  // a row that is gone is not shown
    // Rows enter the sheet with errorMark at 0, whatever the lookup left in it.
    row->errorMark = 0;
    sheet.sheetRows.push_back(*row);
  }
}

GroupLoad StationTree::LoadSelectedGroup(GroupLoadMode mode) {
  GroupLoad result;
  // A folder line is no group: the sheet keeps the group loaded last, and a
  // reload (after a transfer) refreshes that one.
  const int node = mode == GroupLoadMode::Remembered && Valid(remembered_) ? remembered_ : selected;
  // A branch or folder node gives no group. The sheet is then left as it was, and loaded stays
  // false.
  const int group = GroupOf(node);
  if (group < 0) return result;
  const TreeNode& g = nodes_[group];
  ParameterSheet& sheet = env_.sheet;

  // The branch slot is the sheet kind.
  const int kind = g.branch;
  sheet.sheetKind = kind;
  if (kind == catalogue::sheet_kind::Favorites) {
    // A favorites group's sub-kind is its position among the favorites groups, so the second group
    // is sub-kind 1.
    const auto& groups = branches_[kind].groups;
    sheet.SetFavoriteSubKind(
        static_cast<int>(std::find(groups.begin(), groups.end(), group) - groups.begin()));
  }
  remembered_ = group;
  LoadRows(group);
  sheet.RefreshSheetCache();

  result.loaded = true;
  result.group = group;
  // The view resets, with the first visible column back at 0. The exceptions are a reload of the
  // remembered group and a pick that keeps the place.
  result.resetView =
      mode != GroupLoadMode::Remembered && mode != GroupLoadMode::SelectedKeepingPlace;
  if (result.resetView) sheet.firstVisibleColumn = 0;
  return result;
}

GroupLoad StationTree::ToggleHidden(int node) {
  if (!Valid(node) || nodes_[node].level != NodeLevel::Parameter) return {};
  std::int32_t& flag = env_.flags.hidden[nodes_[node].branch][nodes_[node].slot];
  // Any value other than 1 becomes 1. The parent group is then selected and reloaded, so the sheet
  // drops or regains the row.
  flag = flag == 1 ? 0 : 1;
  if (listener_) listener_->Changed(node);
  selected = nodes_[node].parent;
  return LoadSelectedGroup(GroupLoadMode::Selected);
}

// Gives every node of the branch a new slot in depth-first order from the branch node, carrying
// each node's hidden flag over from its old slot. After a favorite at slot 3 is removed, the nodes
// from slot 4 on move down one, and their flags move with them. Nodes beyond kBranchSlots get a
// slot but no flag.
void StationTree::RenumberSlots(int branch) {
  Branch& b = branches_[branch];
  if (b.node < 0) return;
  auto& flags = env_.flags.hidden[branch];
  // old is a copy because flags is overwritten while the old slots are still being read.
  const auto old = flags;
  flags.fill(0);
  b.slotNodes.clear();
  // Depth first, children in order: the order of a build from the file.
  std::vector<int> stack{b.node};
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    TreeNode& n = nodes_[node];
    const int slot = static_cast<int>(b.slotNodes.size());
    // A node with slot -1, such as a new favorite, starts out shown.
    if (slot < kBranchSlots) flags[slot] = n.slot >= 0 ? old[n.slot] : 0;
    n.slot = slot;
    b.slotNodes.push_back(node);
    // Children are pushed in reverse so that they pop off in their own order.
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back(*it);
  }
}

// A parameter outside the favorites is added to the matching favorites group, by name and without
// an identifier. A parameter inside the favorites is removed.
FavoriteResult StationTree::ToggleFavorite(int node) {
  FavoriteResult result;
  if (!Valid(node) || nodes_[node].level != NodeLevel::Parameter) return result;
  Branch& favorites = branches_[catalogue::sheet_kind::Favorites];
  const int branch = nodes_[node].branch;

  // In a controller system, branch 1 maps to favorites group 0, branch 2 to group 1, and so on.
  if (branch != catalogue::sheet_kind::Favorites) {
    // The favorites group of the same kind: the one group of a
    // communication classification, else the group of the branch's kind.
    const std::size_t index = catalogue::IsCommunication(env_.catalogue.classification)
                                  ? 0
                                  : static_cast<std::size_t>(branch - 1);
    result.edit = FavoriteEdit::NoTarget;
    // If the favorites branch or the target group is missing, edit stays NoTarget.
    if (favorites.node < 0 || index >= favorites.groups.size()) return result;
    const int group = favorites.groups[index];
    result.group = group;
    if (nodes_[group].children.size() >= static_cast<std::size_t>(kGroupParametersMax)) {
      Message(env_.texts.GetText(text_id::kFavoritesFull));
      result.edit = FavoriteEdit::GroupFull;
      return result;
    }
    // A full branch is reported, but edit stays NoTarget, unlike a full group.
    if (favorites.slotNodes.size() >= static_cast<std::size_t>(kBranchSlots)) {
      Message(kRootOverError);
      return result;
    }
    // The new favorite is appended, so its row is the group's size before the insert.
    if (listener_) listener_->AboutToInsert(group, static_cast<int>(nodes_[group].children.size()));
    const int added = NewNode(NodeLevel::Parameter, catalogue::sheet_kind::Favorites, group,
                              nodes_[node].text, {});
    // A new favorite is shown, whatever flag its slot held.
    favorites.slotNodes.pop_back();
    nodes_[added].slot = -1;
    RenumberSlots(catalogue::sheet_kind::Favorites);
    if (listener_) listener_->Inserted();
    result.edit = FavoriteEdit::Added;
  } else {
    const int group = nodes_[node].parent;
    result.group = group;
    const int row = RowOf(node);
    if (listener_) listener_->AboutToRemove(group, row);
    auto& children = nodes_[group].children;
    // The node stays in nodes_ with alive false, so the other indices stay valid.
    children.erase(children.begin() + row);
    nodes_[node].alive = false;
    nodes_[node].slot = -1;
    RenumberSlots(catalogue::sheet_kind::Favorites);
    if (listener_) listener_->Removed();
    // The remaining siblings are renumbered from 1. Only those at or after the removed row changed
    // label, so only they are reported.
    for (std::size_t i = 0; i < children.size(); ++i) {
      nodes_[children[i]].number = static_cast<int>(i) + 1;
      if (static_cast<int>(i) >= row && listener_) listener_->Changed(children[i]);
    }
    // If the removed node was selected, the selection passes to its group.
    if (selected == node) selected = group;
    result.edit = FavoriteEdit::Removed;
  }
  // The sheet reloads only when it shows the edited group, and it keeps its place.
  if (remembered_ == result.group) result.load = LoadSelectedGroup(GroupLoadMode::Remembered);
  return result;
}

// Returns 1 when there is no favorites branch or the save dialog is cancelled. Otherwise it
// returns the write's result.
int StationTree::SaveFavorites(bool askForFile) {
  const int branchNode = BranchNode(catalogue::sheet_kind::Favorites);
  // Favorites that were never read are not written over the file.
  if (branchNode < 0) return 1;
  std::string path;
  // Favorites of one's own, or an explicit request, go through the save dialog. Otherwise the
  // standard file is written.
  if (favoritesFromFile || askForFile) {
    if (env_.port)
      path =
          env_.port->ChooseSaveFile({}, FavoritesFilter(), kFavoritesExtension, env_.startFolder);
    if (path.empty()) return 1;
  } else {
    path = StandardFavoritesFile();
  }
  const auto& groups = branches_[catalogue::sheet_kind::Favorites].groups;
  std::vector<FavoriteBlockText> blocks;
  const std::vector<FavoriteBlock> layout = FavoriteBlocks(env_.catalogue.classification);
  // One block is written for each entry of the classification's layout, with folder and group
  // captions from the texts. A layout block that has no group is written with no names.
  for (std::size_t i = 0; i < layout.size(); ++i) {
    FavoriteBlockText block{
        env_.texts.GetText(layout[i].folderText), env_.texts.GetText(layout[i].groupText), {}};
    if (i < groups.size())
      for (int child : nodes_[groups[i]].children) block.names.push_back(nodes_[child].text);
    blocks.push_back(std::move(block));
  }
  const int rc =
      platform::WriteFileAtomically(path, FavoritesFileText(nodes_[branchNode].text, blocks));
  if (rc != 0)
    Message(env_.texts.GetText(text_id::kFileFailed) + "\n" + path + ": " +
            platform::FileErrorText(path, rc));
  return rc;
}

// Returns false when the dialog is cancelled or the file cannot be read. Otherwise it rebuilds the
// tree and returns true, even for a file of another classification, which leaves the standard
// favorites in place.
bool StationTree::OpenFavorites() {
  const std::string path = env_.port
                               ? env_.port->ChooseOpenFile({}, FavoritesFilter(), env_.startFolder)
                               : std::string();
  if (path.empty()) return false;
  std::string bytes;
  if (const int e = platform::ReadRegularFile(path, bytes)) {
    Message(env_.texts.GetText(text_id::kFileFailed) + "\n" + path + ": " +
            platform::FileErrorText(path, e));
    return false;
  }
  if (!FitsClassification(bytes)) {
    Message(env_.texts.GetText(text_id::kModelMismatch) + "\n" + path);
    favoritesFromFile = false;
  } else {
    favoritesFromFile = true;
    // chosenFavorites_ lets the rebuild read this file without asking again.
    chosenFavorites_ = path;
  }
  BuildTree();
  return true;
}

// Returns the caption of a list kind's branch, read from its outline table. It is empty when the
// path or the table is not available.
std::string BranchCaptionOf(catalogue::Catalogue& catalogue, int kind) {
  std::string path;
  if (catalogue.ListFilePath(kind, path) != catalogue::kTableOk) return {};
  auto outline = catalogue.Table(path);
  return outline ? HeaderCaption(outline->Text()) : std::string();
}

}  // namespace vrx::editing
