#pragma once
// The main menu: command numbers, their captions from the text table and the
// enabling rules. Kept apart from the widgets so it can be checked without a
// display.
#include <set>
#include <string>
#include <vector>

#include "loader/catalogue/classification.h"
#include "loader/catalogue/text_table.h"

namespace vrx::shell {

namespace cmd {
inline constexpr int Setup = 32775;
inline constexpr int PrintSetup = 57606;
inline constexpr int Exit = 57665;
inline constexpr int ModuleStatus = 32771;
inline constexpr int PilcDisp = 32782;
inline constexpr int Utility = 32776;
inline constexpr int ParametersList = 32774;
inline constexpr int TrendDef = 32772;
inline constexpr int Trend2 = 32793;
inline constexpr int Trend3 = 32794;
inline constexpr int UpLoad = 32777;
inline constexpr int DownLoad = 32778;
inline constexpr int OpenFile = 32779;
inline constexpr int SaveFile = 32780;
inline constexpr int FavoritesOpen = 32783;
inline constexpr int FavoritesSave = 32784;
inline constexpr int StationNoChange = 32788;
inline constexpr int CompareModule = 32789;
inline constexpr int CompareInitial = 32791;
inline constexpr int About = 57664;
}  // namespace cmd

struct MenuItem {
  int command;               // 0 for a separator
  const char* resourceText;  // the caption used when the text table has none
};

struct MenuPopup {
  const char* resourceText;
  int textNumber;
  std::vector<MenuItem> items;
};

// Menu 128 in its resource order.
const std::vector<MenuPopup>& MainMenu();

// The caption of a popup (by position 0..3) or an item (by command) as the
// text table gives it (bytes in the language's code page). An item whose
// texts are all absent keeps its resource text.
std::string PopupCaption(const catalogue::TextTable& texts, int position);
std::string ItemCaption(const catalogue::TextTable& texts, int command);

// Items greyed while the module classification is 1..3.
const std::set<int>& CommandsGreyedForGateways();

// The state of every item the enabling rules touch, given the classification
// and which trend definition dialogs (1..3) are open.
struct MenuState {
  std::set<int> disabled;
};
MenuState ComputeMenuState(catalogue::Classification classification, const bool trendDialogOpen[3]);

// The trend command of trend number 1..3.
int TrendCommand(int trend);

}  // namespace vrx::shell
