/*
 * Tests the main menu's captions and greyed commands. Captions are read from a numbered text
 * table, or fall back to the built-in texts when the table is empty. The disabled command set
 * depends on the classification and on three per-trend flags. A table whose row n reads "Tn" makes
 * each expected caption show which row it came from.
 */
#include "loader/app/menu_model.h"

#include <gtest/gtest.h>

namespace vrx::shell {
namespace {

// Builds rows 1 to 198 as "n,Tn" with CRLF line ends, so row 13 yields "T13".
catalogue::TextTable Table() {
  std::string rows;
  for (int n = 1; n <= 198; ++n) rows += std::to_string(n) + ",T" + std::to_string(n) + "\r\n";
  catalogue::TextTable t;
  t.Parse(rows, {});
  return t;
}

TEST(MenuModel, CaptionsComeFromTheTextTable) {
  catalogue::TextTable t = Table();
  // Trend commands add a mnemonic to their row, as "T91(&1)", and the compare commands join row 54
  // with row 56 or 57 by a space.
  const std::pair<int, std::string> items[] = {
      {cmd::Setup, "T2"},
      {cmd::PrintSetup, "T3"},
      {cmd::Exit, "T4"},
      {cmd::ModuleStatus, "T8"},
      {cmd::PilcDisp, "T19"},
      {cmd::Utility, "T10"},
      {cmd::ParametersList, "T11"},
      {cmd::TrendDef, "T91(&1)"},
      {cmd::Trend2, "T92(&2)"},
      {cmd::Trend3, "T93(&3)"},
      {cmd::UpLoad, "T13"},
      {cmd::DownLoad, "T14"},
      {cmd::OpenFile, "T15"},
      {cmd::SaveFile, "T16"},
      {cmd::FavoritesOpen, "T27"},
      {cmd::FavoritesSave, "T28"},
      {cmd::StationNoChange, "T29"},
      {cmd::CompareModule, "T54 T56"},
      {cmd::CompareInitial, "T54 T57"},
      {cmd::About, "T18"},
  };
  for (const auto& [command, caption] : items)
    EXPECT_EQ(ItemCaption(t, command), caption) << command;
  // Popups 0 to 3 take rows 1, 5, 12 and 17.
  EXPECT_EQ(PopupCaption(t, 0), "T1");
  EXPECT_EQ(PopupCaption(t, 1), "T5");
  EXPECT_EQ(PopupCaption(t, 2), "T12");
  EXPECT_EQ(PopupCaption(t, 3), "T17");

  // Every command of the menu has a caption rule.
  for (const auto& popup : MainMenu()) {
    for (const auto& item : popup.items) {
      if (item.command) {
        EXPECT_FALSE(ItemCaption(t, item.command).empty()) << item.command;
      }
    }
  }
}

TEST(MenuModel, WithoutATableTheResourceCaptionsStay) {
  catalogue::TextTable empty;
  EXPECT_EQ(ItemCaption(empty, cmd::UpLoad), "UpLoad (Module->PC)");
  EXPECT_EQ(PopupCaption(empty, 0), "&File");
}

TEST(MenuModel, GatewayClassificationsGreyTrendsUtilityAndStationMove) {
  const bool none[3] = {false, false, false};
  EXPECT_TRUE(ComputeMenuState(catalogue::Classification::ControllerSystem, none).disabled.empty());
  // Classifications 1 to 3 each grey the same five commands, where the controller system greys
  // none.
  for (int c : {1, 2, 3}) {
    auto d = ComputeMenuState(catalogue::ClassificationOf(c), none).disabled;
    EXPECT_EQ(d, (std::set<int>{cmd::TrendDef, cmd::Trend2, cmd::Trend3, cmd::Utility,
                                cmd::StationNoChange}))
        << c;
  }
  // With the controller system, a true entry at index 1 greys only Trend2.
  const bool second[3] = {false, true, false};
  EXPECT_EQ(ComputeMenuState(catalogue::Classification::ControllerSystem, second).disabled,
            std::set<int>{cmd::Trend2});
}

}  // namespace
}  // namespace vrx::shell
