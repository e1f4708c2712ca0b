#pragma once
// The two panes of the main window's splitter. The station tree and the
// parameter sheet grow into these classes.
#include <QAbstractScrollArea>
#include <QTreeWidget>

#include "loader/editing/ui/ckalvold_view.h"

namespace vrx::shell::ui {

// The station tree (left pane).
class CTreeExp : public QTreeWidget {
 public:
  explicit CTreeExp(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("CTreeExp");
    setHeaderHidden(true);
  }
};

// The parameter sheet (right pane) is editing::ui::CKalvoLDView.
using editing::ui::CKalvoLDView;

}  // namespace vrx::shell::ui
