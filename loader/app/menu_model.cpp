/*
 * Holds the main menu's fixed layout and derives captions and greyed items from it. MainMenu lists
 * the popups in order, each with a fallback caption, a text number and its items, where command 0
 * marks a separator. PopupCaption and ItemCaption read the text table and fall back to the
 * layout's captions when the table holds no texts. ComputeMenuState joins the gateway greying set
 * with the command of each open trend dialog.
 */
#include "loader/app/menu_model.h"

#include "loader/catalogue/text_ids.h"

namespace vrx::shell {

const std::vector<MenuPopup>& MainMenu() {
  // A function-local static, built once on the first call, so every caller gets a reference to the
  // same vector.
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
  // Positions outside 0..3 give an empty caption, e.g. position 4 yields "".
  if (position < 0 || position >= static_cast<int>(menu.size())) return {};
  // With an empty table the layout caption is used, e.g. position 2 gives "Data".
  if (texts.TextCount() == 0) return menu[position].resourceText;
  // Otherwise the popup's text number is looked up, e.g. position 2 reads text 12.
  return texts.GetText(menu[position].textNumber);
}

std::string ItemCaption(const catalogue::TextTable& texts, int command) {
  std::string caption;
  switch (command) {
    case cmd::Setup: caption = texts.GetText(text_id::kMenuSetup); break;
    case cmd::PrintSetup: caption = texts.GetText(text_id::kMenuPrintSetup); break;
    case cmd::Exit: caption = texts.GetText(text_id::kMenuExit); break;
    case cmd::ModuleStatus: caption = texts.GetText(text_id::kMenuModuleStatus); break;
    case cmd::PilcDisp: caption = texts.GetText(text_id::kMenuPilcNames); break;
    case cmd::Utility: caption = texts.GetText(text_id::kMenuUtility); break;
    case cmd::ParametersList: caption = texts.GetText(text_id::kMenuParameterList); break;
    // The three trend items share one text and add the digit and its accelerator, e.g. trend 2
    // becomes that text followed by "2(&2)".
    case cmd::TrendDef: caption = texts.GetText(text_id::kMenuTrendDefinition) + "1(&1)"; break;
    case cmd::Trend2: caption = texts.GetText(text_id::kMenuTrendDefinition) + "2(&2)"; break;
    case cmd::Trend3: caption = texts.GetText(text_id::kMenuTrendDefinition) + "3(&3)"; break;
    case cmd::UpLoad: caption = texts.GetText(text_id::kMenuUpLoad); break;
    case cmd::DownLoad: caption = texts.GetText(text_id::kMenuDownLoad); break;
    case cmd::OpenFile: caption = texts.GetText(text_id::kMenuOpenFile); break;
    case cmd::SaveFile: caption = texts.GetText(text_id::kMenuSaveFile); break;
    case cmd::FavoritesOpen: caption = texts.GetText(text_id::kMenuFavoritesOpen); break;
    case cmd::FavoritesSave: caption = texts.GetText(text_id::kMenuFavoritesSave); break;
    case cmd::StationNoChange: caption = texts.GetText(text_id::kMenuStationNoChange); break;
    case cmd::CompareModule:
      caption =
          texts.GetText(text_id::kMenuCompareWith) + " " + texts.GetText(text_id::kMenuModuleData);
      break;
    case cmd::CompareInitial:
      caption =
          texts.GetText(text_id::kMenuCompareWith) + " " + texts.GetText(text_id::kMenuInitialData);
      break;
    case cmd::About: caption = texts.GetText(text_id::kMenuAbout); break;
    // A command not listed here leaves the caption empty.
    default: break;
  }
  // A table without any text (missing, or not in the CR LF format) leaves
  // the resource captions, so the menu is never blank.
  if (texts.TextCount() == 0) {
    // The first item with a matching command wins; a command found in no popup still returns the
    // empty caption.
    for (const auto& popup : MainMenu())
      for (const auto& item : popup.items)
        if (item.command == command) return item.resourceText;
  }
  return caption;
}

// These five items are the ones greyed for a communication classification.
const std::set<int>& CommandsGreyedForGateways() {
  static const std::set<int> greyed = {cmd::TrendDef, cmd::Trend2, cmd::Trend3, cmd::Utility,
                                       cmd::StationNoChange};
  return greyed;
}

int TrendCommand(int trend) {
  switch (trend) {
    case 1: return cmd::TrendDef;
    case 2: return cmd::Trend2;
    case 3: return cmd::Trend3;
    // Any other number gives 0, the separator value, which no item's command matches.
    default: return 0;
  }
}

MenuState ComputeMenuState(catalogue::Classification classification,
                           const bool trendDialogOpen[3]) {
  MenuState s;
  // A non-communication classification starts from an empty set.
  if (catalogue::IsCommunication(classification)) s.disabled = CommandsGreyedForGateways();
  // Entry t-1 of the array is trend t; e.g. only dialog 2 open under a non-communication
  // classification gives disabled = {Trend2}.
  for (int t = 1; t <= 3; ++t)
    if (trendDialogOpen[t - 1]) s.disabled.insert(TrendCommand(t));
  return s;
}

}  // namespace vrx::shell
