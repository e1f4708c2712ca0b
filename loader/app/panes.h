#pragma once
// The two panes of the main window's splitter: the station tree (left) and
// the parameter sheet (right).
#include "loader/editing/ui/ckalvold_view.h"
#include "loader/editing/ui/tree_exp.h"

namespace vrx::shell::ui {

using editing::ui::CKalvoLDView;
using editing::ui::CTreeExp;

}  // namespace vrx::shell::ui
