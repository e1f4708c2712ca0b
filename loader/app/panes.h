#pragma once
// The two panes of the main window's splitter: the station tree (left) and
// the parameter sheet (right).
#include "loader/editing/ui/parameter_sheet_view.h"
#include "loader/editing/ui/station_tree_view.h"

namespace vrx::shell::ui {

using editing::ui::ParameterSheetView;
using editing::ui::StationTreeView;

}  // namespace vrx::shell::ui
