#include "loader/editing/station_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/favorites.h"
#include "loader/editing/parameter_sheet.h"
#include "platform/scripted_user_port.h"
#include "tests/support/test_env.h"

namespace vrx::editing {
namespace {

using catalogue::Classification;

// Lines joined with CR LF, as the tables are written.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string Row(const std::string& id, const std::string& name, int reg) {
  return "1," + id + "," + name + "," + std::to_string(reg) + "," + std::to_string(reg + 1000) +
         ",0,0,0,0,100,0,";
}

// A language folder of small tables: control loops and events with a few
// parameters, analog lists, the favorites, and the Com list.
struct TreeFixture : ::testing::Test {
  test::TempDir dir;
  std::string lang = dir / "language2";
  std::string work = dir.Path();
  std::unique_ptr<catalogue::Catalogue> cat = std::make_unique<catalogue::Catalogue>();
  std::unique_ptr<catalogue::StationStore> store = std::make_unique<catalogue::StationStore>(*cat);
  std::unique_ptr<ParameterSheet> sheet = std::make_unique<ParameterSheet>(*store, *cat);
  std::unique_ptr<ViewFlags> flags = std::make_unique<ViewFlags>();
  catalogue::TextTable texts;
  platform::ScriptedUserPort user;
  platform::UserPort* port = &user;
  std::unique_ptr<StationTree> tree;

  void SetUp() override {
    std::filesystem::create_directories(lang);
    user.SetCodePage("CP1252");
    // Every row, in order, as the texts are found one after the other.
    const std::map<int, std::string> used = {{102, "Cannot open the file."},
                                             {111, "The data do not match "},
                                             {122, "VRX System"},
                                             {125, "The favorites group is full."},
                                             {158, "Control module"},
                                             {159, "Event module"},
                                             {160, "Analog module"},
                                             {161, "Control parameters"},
                                             {162, "Event parameters"},
                                             {163, "Analog parameters"},
                                             {164, "Com module"},
                                             {165, "Communication parameters"},
                                             {169, "Analog input module"},
                                             {170, "Analog output module"},
                                             {171, "Analog input parameters"},
                                             {172, "Analog output parameters"}};
    std::vector<std::string> rows;
    for (int n = 1; n <= 198; ++n)
      rows.push_back(std::to_string(n) + "," + (used.count(n) ? used.at(n) : "text"));
    texts.Parse(Crlf(rows), {});
    Write("AddContList.csv",
          Crlf({"# control", Row("PV", "Process value", 31001), Row("SV", "Set value", 41001),
                Row("P", "Proportional band", 41061), Row("I", "Integral time", 41062),
                Row("ALT", "Alarm type", 41100)}));
    Write("AddEventList.csv",
          Crlf({Row("DI", "Digital input", 30011), Row("CLK", "Clock", 40010)}));
    Write("AddAnalogList.csv", Crlf({Row("AIPV", "Input value", 31001)}));
    Write("AddComList.csv", Crlf({Row("FBADDR", "Fieldbus address", 41001)}));
    Write("FunctionList.csv",
          Crlf({"Control module,// folder / group / identifier,", "Operation,,", ",Monitor,",
                ",,PV", ",,SV", ",Tuning,", ",,P", ",,I", "Alarm,Alarm 1,", ",,ALT", ",,GONE"}));
    Write("EventList.csv", Crlf({",,", "Event,Inputs,DI", ",,CLK"}));
    Write("AnalogList.csv", Crlf({"Analog,,", "Input,Values,", ",,AIPV"}));
    Write("ComList.csv", Crlf({"Com module,,", "Fieldbus,Settings,", ",,FBADDR"}));
    Write("Favorite.csv",
          Crlf({"Favorites,,", "Control module,Control parameters,", ",,Process value",
                ",,Set value", ",,Proportional band", "Event module,Event parameters,", ",,Clock",
                "Analog module,Analog parameters,"}));
    Write("Favorite_Com.csv",
          Crlf({"Favorites,,", "Com module,Communication parameters,", ",,Fieldbus address"}));
    cat->SetLanguageDir(lang);
    ReadViewFlags(dir / "none.fil", *flags);  // read at start: nothing hidden
    tree = std::make_unique<StationTree>(TreeSurroundings{*cat, *sheet, *flags, texts, port, work});
  }

  void Write(const std::string& name, const std::string& bytes) {
    test::WriteFileBytes(lang + "/" + name, bytes);
  }

  // The tree as indented labels, a "*" after a hidden parameter.
  std::string Dump() const { return tree->Root() < 0 ? "" : Dump(tree->Root(), 0); }
  std::string Dump(int node, int depth) const {
    std::string out =
        std::string(2 * depth, ' ') + tree->Label(node) + (tree->Hidden(node) ? "*" : "") + "\n";
    for (int child : tree->Node(node).children) out += Dump(child, depth + 1);
    return out;
  }
  // The node whose label path (labels from the branch down) is given.
  int Find(const std::vector<std::string>& path) const {
    int node = tree->Root();
    for (const auto& label : path) {
      int next = -1;
      for (int child : tree->Node(node).children)
        if (tree->Label(child) == label) next = child;
      if (next < 0) {
        ADD_FAILURE() << "no node " << label;
        return -1;
      }
      node = next;
    }
    return node;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : user.Messages()) out.push_back(m.text);
    return out;
  }
  std::vector<std::string> RowIds() const {
    std::vector<std::string> out;
    for (const auto& r : sheet->sheetRows) out.emplace_back(r.Id());
    return out;
  }
  // A fresh tree over the same folder, flags and port, as at the next start.
  void Restart() {
    tree = std::make_unique<StationTree>(TreeSurroundings{*cat, *sheet, *flags, texts, port, work});
    tree->BuildTree();
  }
};

// Branches by classification, their captions ("//" fields skipped, an empty
// one "Common"), running numbers per parent, names in place of
// identifiers, and an identifier the definition file lacks left out.
TEST_F(TreeFixture, BuildsTheBranchesOfTheClassification) {
  tree->BuildTree();
  EXPECT_EQ(Dump(),
            "VRX System\n"
            "  Favorites\n"
            "    1:Control module\n"
            "      1:Control parameters\n"
            "        1:Process value\n"
            "        2:Set value\n"
            "        3:Proportional band\n"
            "    2:Event module\n"
            "      1:Event parameters\n"
            "        1:Clock\n"
            "    3:Analog module\n"
            "      1:Analog parameters\n"
            "  Control module\n"
            "    1:Operation\n"
            "      1:Monitor\n"
            "        1:Process value\n"
            "        2:Set value\n"
            "      2:Tuning\n"
            "        1:Proportional band\n"
            "        2:Integral time\n"
            "    2:Alarm\n"
            "      1:Alarm 1\n"
            "        1:Alarm type\n"
            "  Common\n"
            "    1:Event\n"
            "      1:Inputs\n"
            "        1:Digital input\n"
            "        2:Clock\n"
            "  Analog\n"
            "    1:Input\n"
            "      1:Values\n"
            "        1:Input value\n");
  EXPECT_TRUE(Messages().empty());
  // Each branch's first group was read once at the build; the last one's
  // rows stand in the sheet until a group is picked.
  EXPECT_EQ(sheet->sheetKind, 3);
  EXPECT_EQ(sheet->groupName, "Values");
  EXPECT_EQ(RowIds().size(), 1u);
  // Analog input and output have no outline here: no branch.
  EXPECT_EQ(tree->BranchNode(4), -1);
  EXPECT_EQ(tree->BranchNode(5), -1);
  // Slots follow the build order inside each branch.
  EXPECT_EQ(tree->FindNode(tree->BranchNode(1)).slot, 0);
  EXPECT_EQ(
      tree->FindNode(Find({"Control module", "1:Operation", "2:Tuning", "2:Integral time"})).slot,
      7);
  EXPECT_EQ(tree->StartItem(), Find({"Favorites", "1:Control module", "1:Control parameters"}));

  cat->classification = Classification::Com;
  tree->BuildTree();
  EXPECT_EQ(Dump(),
            "VRX System\n"
            "  Favorites\n"
            "    1:Com module\n"
            "      1:Communication parameters\n"
            "        1:Fieldbus address\n"
            "  Com module\n"
            "    1:Fieldbus\n"
            "      1:Settings\n"
            "        1:Fieldbus address\n");
  EXPECT_EQ(tree->FindNode(tree->BranchNode(6)).branch, 6);
}

// Outline lines the tree cannot place: the message names the problem (and
// where), the node is left out and the build goes on.
TEST_F(TreeFixture, OutlineLinesThatCannotBePlaced) {
  std::string hundredGroups = "F,,\r\n";
  for (int g = 1; g <= 100; ++g) hundredGroups += ",G" + std::to_string(g) + ",\r\n,,PV\r\n";
  std::string manyParameters = "F,G,\r\n";
  for (int p = 0; p < 201; ++p) manyParameters += ",,PV\r\n";
  struct Case {
    const char* what;
    std::string outline;
    std::vector<std::string> messages;
    std::string branch;  // the dump of branch 1, or the count of its parameters
  };
  const std::vector<Case> cases = {
      {"a parameter before any group",
       "Control,,\r\n,,PV\r\nF,G,SV\r\n",
       {"RootError\n" + lang + "/FunctionList.csv:2"},
       "Control\n  1:F\n    1:G\n      1:Set value\n"},
      {"a group before any folder",
       "Control,,\r\n,G,\r\n,,PV\r\nF,H,\r\n,,SV\r\n",
       {"RootError\n" + lang + "/FunctionList.csv:2", "RootError\n" + lang + "/FunctionList.csv:3"},
       "Control\n  1:F\n    1:H\n      1:Set value\n"},
      {"a parameter of a new folder before its group",
       "Control,,\r\nF,G,PV\r\nE,,\r\n,,SV\r\n",
       {"RootError\n" + lang + "/FunctionList.csv:4"},
       "Control\n  1:F\n    1:G\n      1:Process value\n  2:E\n"},
      {"a 100th group",
       "Control,,\r\n" + hundredGroups,
       {"RootOverError\n" + lang + "/FunctionList.csv:201"},
       "99 groups, 99 parameters"},
      {"a 201st parameter",
       "Control,,\r\n" + manyParameters,
       {"RootOverError\n" + lang + "/FunctionList.csv:203"},
       "1 groups, 200 parameters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("FunctionList.csv", c.outline);
    const std::size_t before = Messages().size();
    tree->BuildTree();
    const std::vector<std::string> all = Messages();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              c.messages);
    const int branch = tree->BranchNode(1);
    ASSERT_GE(branch, 0);
    if (c.branch.find('\n') != std::string::npos) {
      EXPECT_EQ(Dump(branch, 0), c.branch);
    } else {
      std::size_t parameters = 0;
      for (int g : tree->Groups(1)) parameters += tree->Node(g).children.size();
      EXPECT_EQ(std::to_string(tree->Groups(1).size()) + " groups, " + std::to_string(parameters) +
                    " parameters",
                c.branch);
    }
  }
}

// A branch whose outline or definition file is missing stays empty, without
// a message.
TEST_F(TreeFixture, MissingFilesLeaveTheBranchEmpty) {
  std::filesystem::remove(lang + "/AddEventList.csv");
  std::filesystem::remove(lang + "/AnalogList.csv");
  tree->BuildTree();
  EXPECT_EQ(tree->BranchNode(2), -1);
  EXPECT_EQ(tree->BranchNode(3), -1);
  EXPECT_GE(tree->BranchNode(1), 0);
  EXPECT_TRUE(Messages().empty());
}

// Loading a group: the sheet kind is the branch, the favorites' sub-kind
// the group's position, the rows those of the shown parameters; a row the
// definition file lacks is left out. A parameter loads its group; a folder
// changes nothing. Only a new choice starts the sheet at its top left.
TEST_F(TreeFixture, LoadingAGroupFillsTheSheet) {
  Write("Favorite.csv", Crlf({"Favorites,,", "Control module,Control parameters,", ",,Set value",
                              ",,Renamed parameter", ",,Integral time",
                              "Event module,Event parameters,", ",,Clock"}));
  tree->BuildTree();
  tree->selected = Find({"Favorites", "2:Event module", "1:Event parameters"});
  GroupLoad load = tree->LoadSelectedGroup(GroupLoadMode::SelectedKeepingPlace);
  EXPECT_TRUE(load.loaded);
  EXPECT_FALSE(load.resetView);
  EXPECT_EQ(sheet->sheetKind, 0);
  EXPECT_EQ(sheet->FavoriteSubKind(), 1);
  EXPECT_EQ(RowIds(), std::vector<std::string>{"CLK"});  // from the event definitions

  tree->selected = Find({"Favorites", "1:Control module", "1:Control parameters"});
  tree->LoadSelectedGroup(GroupLoadMode::Selected);
  EXPECT_EQ(sheet->FavoriteSubKind(), 0);
  EXPECT_EQ(RowIds(), (std::vector<std::string>{"SV", "I"}));
  EXPECT_EQ(sheet->sheetRows[0].errorMark, 0);

  sheet->firstVisibleColumn = 3;
  tree->selected = Find({"Control module", "1:Operation", "2:Tuning", "2:Integral time"});
  load = tree->LoadSelectedGroup(GroupLoadMode::Selected);
  EXPECT_EQ(load.group, Find({"Control module", "1:Operation", "2:Tuning"}));
  EXPECT_TRUE(load.resetView);
  EXPECT_EQ(sheet->firstVisibleColumn, 0);
  EXPECT_EQ(sheet->sheetKind, 1);
  EXPECT_EQ(sheet->groupName, "Tuning");
  EXPECT_EQ(RowIds(), (std::vector<std::string>{"P", "I"}));

  tree->selected = Find({"Common", "1:Event"});
  EXPECT_FALSE(tree->LoadSelectedGroup(GroupLoadMode::Selected).loaded);
  EXPECT_EQ(sheet->sheetKind, 1);
  EXPECT_EQ(RowIds(), (std::vector<std::string>{"P", "I"}));

  // A reload takes the group loaded last, whatever is selected, and keeps
  // the sheet's place.
  sheet->firstVisibleColumn = 2;
  sheet->sheetRows.clear();
  load = tree->ReloadGroup();
  EXPECT_FALSE(load.resetView);
  EXPECT_EQ(sheet->firstVisibleColumn, 2);
  EXPECT_EQ(RowIds(), (std::vector<std::string>{"P", "I"}));
}

// Hidden flags: a hidden parameter is left out of its group's sheet (hiding
// the only one leaves none), and the flags come back at the next start from
// the view flag file, on the same parameters.
TEST_F(TreeFixture, HiddenFlagsLeaveRowsOutAndSurviveARestart) {
  tree->BuildTree();
  const int alarmType = Find({"Control module", "2:Alarm", "1:Alarm 1", "1:Alarm type"});
  GroupLoad load = tree->ToggleHidden(alarmType);
  EXPECT_TRUE(load.loaded);
  EXPECT_EQ(load.group, tree->Node(alarmType).parent);
  EXPECT_EQ(tree->selected, load.group);
  EXPECT_TRUE(tree->Hidden(alarmType));
  EXPECT_TRUE(sheet->sheetRows.empty());

  const int sv = Find({"Favorites", "1:Control module", "1:Control parameters", "2:Set value"});
  tree->ToggleHidden(sv);
  EXPECT_EQ(RowIds(), (std::vector<std::string>{"PV", "P"}));
  const int clock = Find({"Common", "1:Event", "1:Inputs", "2:Clock"});
  tree->ToggleHidden(clock);
  tree->ToggleHidden(clock);  // and shown again
  EXPECT_FALSE(tree->Hidden(clock));
  EXPECT_EQ(flags->hidden[1][tree->FindNode(alarmType).slot], 1);

  ASSERT_EQ(WriteViewFlags(dir / "View_FlgArea.fil", *flags), 0);
  flags = std::make_unique<ViewFlags>();
  flags->Preset();
  ReadViewFlags(dir / "View_FlgArea.fil", *flags);
  Restart();
  EXPECT_TRUE(tree->Hidden(Find({"Control module", "2:Alarm", "1:Alarm 1", "1:Alarm type"})));
  EXPECT_TRUE(
      tree->Hidden(Find({"Favorites", "1:Control module", "1:Control parameters", "2:Set value"})));
  EXPECT_FALSE(tree->Hidden(Find({"Common", "1:Event", "1:Inputs", "2:Clock"})));
  EXPECT_FALSE(tree->Hidden(Find({"Control module", "1:Operation", "1:Monitor", "2:Set value"})));
}

// Favorites: a parameter of a list goes to the favorites group of its kind
// with the next number; removing the second of three renumbers the third to
// 2. The slots of the favorites stay in build order, so a hidden favorite
// keeps its flag across an edit, a save and a restart, and a new favorite is
// shown whatever its slot held before.
TEST_F(TreeFixture, FavoritesAddRemoveRenumberAndKeepTheirFlags) {
  tree->BuildTree();
  const int proportional =
      Find({"Favorites", "1:Control module", "1:Control parameters", "3:Proportional band"});
  tree->ToggleHidden(proportional);
  tree->ToggleHidden(Find({"Favorites", "2:Event module", "1:Event parameters", "1:Clock"}));
  // A stale flag in the slot the new favorite will take (now a folder's).
  const int analogFolder = Find({"Favorites", "3:Analog module"});
  ASSERT_EQ(tree->FindNode(analogFolder).slot, 9);
  flags->hidden[0][9] = 1;

  const int eventGroup = Find({"Favorites", "2:Event module", "1:Event parameters"});
  FavoriteResult added =
      tree->ToggleFavorite(Find({"Common", "1:Event", "1:Inputs", "1:Digital input"}));
  EXPECT_EQ(added.edit, FavoriteEdit::Added);
  EXPECT_EQ(added.group, eventGroup);
  EXPECT_EQ(tree->Label(tree->Node(eventGroup).children.back()), "2:Digital input");
  EXPECT_FALSE(tree->Hidden(tree->Node(eventGroup).children.back()));
  EXPECT_EQ(tree->FindNode(tree->Node(eventGroup).children.back()).slot, 9);
  EXPECT_EQ(tree->FindNode(analogFolder).slot, 10);

  const int sv = Find({"Favorites", "1:Control module", "1:Control parameters", "2:Set value"});
  tree->selected = sv;
  tree->LoadSelectedGroup(GroupLoadMode::Selected);
  FavoriteResult removed = tree->ToggleFavorite(sv);
  EXPECT_EQ(removed.edit, FavoriteEdit::Removed);
  EXPECT_FALSE(tree->Valid(sv));
  EXPECT_EQ(tree->Label(proportional), "2:Proportional band");
  EXPECT_TRUE(tree->Hidden(proportional));
  // The group on the sheet was loaded again, without the removed row and
  // without the hidden one.
  EXPECT_TRUE(removed.load.loaded);
  EXPECT_EQ(RowIds(), std::vector<std::string>{"PV"});
  // Slots are the order of a build from the file the tree will write.
  EXPECT_EQ(tree->FindNode(proportional).slot, 4);

  ASSERT_EQ(tree->SaveFavorites(), 0);
  EXPECT_EQ(
      test::ReadFileBytes(lang + "/Favorite.csv"),
      Crlf({"Favorites,,", "Control module,Control parameters,", ",,Process value",
            ",,Proportional band", "Event module,Event parameters,", ",,Clock", ",,Digital input",
            "Analog module,Analog parameters,", "Analog input module,Analog input parameters,",
            "Analog output module,Analog output parameters,"}));
  ASSERT_EQ(WriteViewFlags(dir / "View_FlgArea.fil", *flags), 0);
  flags = std::make_unique<ViewFlags>();
  ReadViewFlags(dir / "View_FlgArea.fil", *flags);
  Restart();
  EXPECT_EQ(Dump(tree->BranchNode(0), 0),
            "Favorites\n"
            "  1:Control module\n"
            "    1:Control parameters\n"
            "      1:Process value\n"
            "      2:Proportional band*\n"
            "  2:Event module\n"
            "    1:Event parameters\n"
            "      1:Clock*\n"
            "      2:Digital input\n"
            "  3:Analog module\n"
            "    1:Analog parameters\n"
            "  4:Analog input module\n"
            "    1:Analog input parameters\n"
            "  5:Analog output module\n"
            "    1:Analog output parameters\n");
}

// A full favorites group refuses with text 125; the communication
// classifications add to their one group; a node that is no parameter
// changes nothing.
TEST_F(TreeFixture, FavoritesTargets) {
  std::string full = "Favorites,,\r\nControl module,Control parameters,\r\n";
  for (int i = 0; i < 200; ++i) full += ",,Process value\r\n";
  Write("Favorite.csv", full);
  tree->BuildTree();
  const int group = Find({"Favorites", "1:Control module", "1:Control parameters"});
  EXPECT_EQ(
      tree->ToggleFavorite(Find({"Control module", "1:Operation", "1:Monitor", "2:Set value"}))
          .edit,
      FavoriteEdit::GroupFull);
  EXPECT_EQ(Messages(), std::vector<std::string>{"The favorites group is full."});
  EXPECT_EQ(tree->Node(group).children.size(), 200u);
  // No event group in these favorites: nothing to add to.
  EXPECT_EQ(tree->ToggleFavorite(Find({"Common", "1:Event", "1:Inputs", "2:Clock"})).edit,
            FavoriteEdit::NoTarget);
  EXPECT_EQ(tree->ToggleFavorite(Find({"Common", "1:Event", "1:Inputs"})).edit,
            FavoriteEdit::NotAParameter);

  cat->classification = Classification::Com;
  tree->BuildTree();
  FavoriteResult r =
      tree->ToggleFavorite(Find({"Com module", "1:Fieldbus", "1:Settings", "1:Fieldbus address"}));
  EXPECT_EQ(r.edit, FavoriteEdit::Added);
  EXPECT_EQ(tree->Label(tree->Node(r.group).children.back()), "2:Fieldbus address");
  ASSERT_EQ(tree->SaveFavorites(), 0);
  EXPECT_EQ(test::ReadFileBytes(lang + "/Favorite_Com.csv"),
            Crlf({"Favorites,,", "Com module,Communication parameters,", ",,Fieldbus address",
                  ",,Fieldbus address"}));
}

// .fad files: saved where the engineer chooses, opened again as the same
// favorites (which then are saved there, asked each time); a file of another
// classification is refused with text 111 and the standard favorites are
// shown; Cancel and an unreadable file change nothing.
TEST_F(TreeFixture, FavoritesFilesOfOnesOwn) {
  tree->BuildTree();
  tree->ToggleFavorite(Find({"Control module", "2:Alarm", "1:Alarm 1", "1:Alarm type"}));
  const std::string fad = dir / "mine.fad";
  user.QueueFile(fad);
  ASSERT_EQ(tree->SaveFavorites(true), 0);
  EXPECT_FALSE(tree->favoritesFromFile);
  const std::string saved = test::ReadFileBytes(fad);
  const std::string standard = test::ReadFileBytes(lang + "/Favorite.csv");
  EXPECT_NE(saved.find(",,Alarm type\r\n"), std::string::npos);

  // Cancel: nothing changes.
  const std::string before = Dump();
  EXPECT_FALSE(tree->OpenFavorites());
  EXPECT_EQ(Dump(), before);

  Restart();
  user.QueueFile(fad);
  ASSERT_TRUE(tree->OpenFavorites());
  EXPECT_TRUE(tree->favoritesFromFile);
  EXPECT_EQ(tree->FavoritesFile(), fad);
  EXPECT_EQ(cat->favoriteFile, fad);
  EXPECT_EQ(tree->Label(tree->Node(Find({"Favorites", "1:Control module", "1:Control parameters"}))
                            .children.back()),
            "4:Alarm type");
  // Saving now asks; Cancel writes nothing.
  EXPECT_EQ(tree->SaveFavorites(), 1);
  EXPECT_EQ(test::ReadFileBytes(fad), saved);
  EXPECT_EQ(test::ReadFileBytes(lang + "/Favorite.csv"), standard);
  // A rebuild asks for the file again.
  user.QueueFile(fad);
  tree->BuildTree();
  EXPECT_EQ(tree->FavoritesFile(), fad);

  // A file that cannot be read: told, nothing changes. A FIFO chosen as
  // one is not waited on.
  ASSERT_EQ(::mkfifo((dir / "fifo.fad").c_str(), 0600), 0);
  const std::pair<std::string, std::string> unreadable[] = {
      {dir / "missing.fad", "No such file or directory"},
      {dir / "fifo.fad", "a FIFO, not a regular file"},
  };
  for (const auto& [path, why] : unreadable) {
    const test::HangDeadline deadline(20);
    user.QueueFile(path);
    EXPECT_FALSE(tree->OpenFavorites());
    EXPECT_EQ(Messages().back(), "Cannot open the file.\n" + path + ": " + why);
    EXPECT_EQ(tree->FavoritesFile(), fad);
  }

  // Favorites of the controller system opened in the Com classification.
  cat->classification = Classification::Com;
  user.QueueFile(fad);
  ASSERT_TRUE(tree->OpenFavorites());
  EXPECT_EQ(Messages().back(), "The data do not match \n" + fad);
  EXPECT_FALSE(tree->favoritesFromFile);
  EXPECT_EQ(tree->FavoritesFile(), lang + "/Favorite_Com.csv");
  EXPECT_EQ(cat->favoriteFile, "");
  EXPECT_EQ(tree->Label(Find(
                {"Favorites", "1:Com module", "1:Communication parameters", "1:Fieldbus address"})),
            "1:Fieldbus address");
}

// Favorites that were never read (the definition file is missing) are not
// written over the file; a file that cannot be written is told and the old
// one stays whole.
TEST_F(TreeFixture, FavoritesFileIsNeverLostOnSave) {
  const std::string standard = test::ReadFileBytes(lang + "/Favorite.csv");
  std::filesystem::rename(lang + "/AddContList.csv", lang + "/AddContList.bak");
  tree->BuildTree();
  EXPECT_EQ(tree->BranchNode(0), -1);
  EXPECT_EQ(tree->SaveFavorites(), 1);
  EXPECT_EQ(test::ReadFileBytes(lang + "/Favorite.csv"), standard);

  std::filesystem::rename(lang + "/AddContList.bak", lang + "/AddContList.csv");
  tree->BuildTree();
  user.QueueFile(dir / "no-such-folder/mine.fad");
  EXPECT_EQ(tree->SaveFavorites(true), ENOENT);
  EXPECT_EQ(Messages().back().rfind("Cannot open the file.\n" + dir / "no-such-folder/mine.fad", 0),
            0u);
}

// The kind of a .fad file is told by its second line's first field,
// ignoring the case of letters but not of the trail byte of a wide
// character.
TEST(Favorites, FileKindIgnoresCaseOfLettersOnly) {
  struct Case {
    std::string file;
    std::string folder;
    bool doubleByte;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"Favorites,,\r\nCONTROL Module,x,\r\n", "Control module", false, true},
      {"Favorites,,\r\nControl module\r\n", "Control module", false, true},
      {"Favorites,,\nControl module,x,\n", "Control module", false, false},  // lines end in CR LF
      {"Favorites,,\r\nCom module,x,\r\n", "Control module", false, false},
      {"Control module,,\r\n", "Control module", false, false},
      {"F,,\r\n\x83\x41,x,\r\n", "\x83\x61", true, false},  // two different kana
      {"F,,\r\n\x83\x41,x,\r\n", "\x83\x41", true, true},
      {"F,,\r\n\x83\x41X,x,\r\n", "\x83\x41x", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FavoritesFileFits(c.file, c.folder, c.doubleByte), c.fits) << c.file;
}

// The delivered tables of both languages and every classification build
// without a message, and every group of every branch finds the rows of all
// its parameters.
TEST(DeliveredTree, EveryGroupFindsItsRows) {
  for (const char* language : {"language1", "language2"}) {
    for (int c = 0; c < catalogue::kClassificationCount; ++c) {
      SCOPED_TRACE(std::string(language) + " classification " + std::to_string(c));
      const std::string lang = test::ShareDir() + "/file/" + language;
      auto cat = std::make_unique<catalogue::Catalogue>();
      auto store = std::make_unique<catalogue::StationStore>(*cat);
      auto sheet = std::make_unique<ParameterSheet>(*store, *cat);
      auto flags = std::make_unique<ViewFlags>();
      catalogue::TextTable texts;
      texts.Parse(test::ReadFileBytes(lang + "/NameStringTBL.csv"), {});
      platform::ScriptedUserPort user;
      user.SetCodePage(language == std::string("language1") ? "CP932" : "CP1252");
      platform::UserPort* port = &user;
      const std::string work = lang;
      cat->SetLanguageDir(lang);
      cat->classification = catalogue::ClassificationOf(c);
      flags->Preset();
      ReadViewFlags(lang + "/none", *flags);
      StationTree tree(TreeSurroundings{*cat, *sheet, *flags, texts, port, work});
      tree.BuildTree();
      EXPECT_TRUE(user.Messages().empty());
      const int branches = c == 0 ? 6 : 2;
      int built = 0;
      for (int b = 0; b < kTreeBranches; ++b) {
        if (tree.BranchNode(b) < 0) continue;
        ++built;
        EXPECT_FALSE(tree.Groups(b).empty()) << b;
        for (int g : tree.Groups(b)) {
          tree.selected = g;
          ASSERT_TRUE(tree.LoadSelectedGroup(GroupLoadMode::Selected).loaded);
          EXPECT_EQ(sheet->sheetRows.size(), tree.Node(g).children.size())
              << b << " " << tree.Label(g);
        }
      }
      EXPECT_EQ(built, branches);
    }
  }
}

}  // namespace
}  // namespace vrx::editing
