/*
 * Describes the main menu once as static data: each popup has a built-in caption, a text number
 * and items of (command, built-in caption), with {0, ""} as a separator. PopupCaption and
 * ItemCaption take the captions from the text table and fall back to the built-in ones when the
 * table holds no texts. ComputeMenuState returns the commands to grey out for a classification and
 * for the trend dialogs that are open.
 */
#include "loader/shell/menu_model.h"

namespace vrx::shell {

const std::vector<MenuPopup>& MainMenu() {
  // Built on the first call and shared after that; the number after each popup caption is the text
  // number PopupCaption looks up.
  static const std::vector<MenuPopup> menu = {
      {"&File",
       1,
       {{cmd::Setup, "Setup"},
        {cmd::PrintSetup, "P&rint Setup..."},
        {0, ""},
        {cmd::Exit, "E&xit"}}},
      {"&View",
       5,
       {{cmd::ModuleStatus, "ModuleStatus"},
        {cmd::PilcDisp, "PilcDisp"},
        {cmd::Utility, "Utility"},
        {cmd::ParametersList, "ParametersList"},
        {0, ""},
        {cmd::TrendDef, "TrendDef"},
        {cmd::Trend2, "Trend_2"},
        {cmd::Trend3, "Trend_3"}}},
      {"Data",
       12,
       {{cmd::UpLoad, "UpLoad (Module->PC)"},
        {cmd::DownLoad, "DownLoad (PC->Module)"},
        {0, ""},
        {cmd::OpenFile, "Open (File->PC)"},
        {cmd::SaveFile, "Save (PC->File)"},
        {0, ""},
        {cmd::FavoritesOpen, "Favorites Open (File->PC)"},
        {cmd::FavoritesSave, "Favorites Save (PC->File)"},
        {0, ""},
        {cmd::StationNoChange, "Station No. Change"},
        {0, ""},
        {cmd::CompareModule, "Compare Module data"},
        {cmd::CompareInitial, "Compare Initial data"}}},
      {"&Help", 17, {{cmd::About, "&About KalvoLD..."}}},
  };
  return menu;
}

std::string PopupCaption(const catalogue::TextTable& texts, int position) {
  const auto& menu = MainMenu();
  // A position outside the popup list gives an empty caption.
  if (position < 0 || position >= static_cast<int>(menu.size())) return {};
  if (texts.TextCount() == 0) return menu[position].resourceText;
  return texts.GetText(menu[position].textNumber);
}

std::string ItemCaption(const catalogue::TextTable& texts, int command) {
  std::string caption;
  switch (command) {
    case cmd::Setup: caption = texts.GetText(2); break;
    case cmd::PrintSetup: caption = texts.GetText(3); break;
    case cmd::Exit: caption = texts.GetText(4); break;
    case cmd::ModuleStatus: caption = texts.GetText(8); break;
    case cmd::PilcDisp: caption = texts.GetText(19); break;
    case cmd::Utility: caption = texts.GetText(10); break;
    case cmd::ParametersList: caption = texts.GetText(11); break;
    // The three trend items share text 9, with the trend number and its mnemonic appended; Trend2,
    // for example, gives text 9 followed by "2(&2)".
    case cmd::TrendDef: caption = texts.GetText(9) + "1(&1)"; break;
    case cmd::Trend2: caption = texts.GetText(9) + "2(&2)"; break;
    case cmd::Trend3: caption = texts.GetText(9) + "3(&3)"; break;
    case cmd::UpLoad: caption = texts.GetText(13); break;
    case cmd::DownLoad: caption = texts.GetText(14); break;
    case cmd::OpenFile: caption = texts.GetText(15); break;
    case cmd::SaveFile: caption = texts.GetText(16); break;
    case cmd::FavoritesOpen: caption = texts.GetText(27); break;
    case cmd::FavoritesSave: caption = texts.GetText(28); break;
    case cmd::StationNoChange: caption = texts.GetText(29); break;
    // Both compare captions join text 54 and a second text with one space.
    case cmd::CompareModule: caption = texts.GetText(54) + " " + texts.GetText(56); break;
    case cmd::CompareInitial: caption = texts.GetText(54) + " " + texts.GetText(57); break;
    case cmd::About: caption = texts.GetText(18); break;
    // An unknown command, such as 0 for a separator, leaves the caption empty.
    default: break;
  }
  // A table without any text (missing, or not in the CR LF format) leaves
  // the resource captions, so the menu is never blank.
  if (texts.TextCount() == 0) {
    // This returns the built-in caption of the first item with the command; if no item matches,
    // the empty or table caption built above is returned.
    for (const auto& popup : MainMenu())
      for (const auto& item : popup.items)
        if (item.command == command) return item.resourceText;
  }
  return caption;
}

// These are greyed out for classifications 1..3.
const std::set<int>& CommandsGreyedForGateways() {
  static const std::set<int> greyed = {cmd::TrendDef, cmd::Trend2, cmd::Trend3, cmd::Utility,
                                       cmd::StationNoChange};
  return greyed;
}

// Trends 1..3 map to their commands, and any other number maps to 0.
int TrendCommand(int trend) {
  switch (trend) {
    case 1: return cmd::TrendDef;
    case 2: return cmd::Trend2;
    case 3: return cmd::Trend3;
    default: return 0;
  }
}

// trendDialogOpen must hold three entries, for trends 1..3; classifications 1..3 start from the
// gateway set, and each open trend adds its command.
MenuState ComputeMenuState(int classification, const bool trendDialogOpen[3]) {
  MenuState s;
  if (classification >= 1 && classification <= 3) s.disabled = CommandsGreyedForGateways();
  for (int t = 1; t <= 3; ++t)
    if (trendDialogOpen[t - 1]) s.disabled.insert(TrendCommand(t));
  return s;
}

}  // namespace vrx::shell
