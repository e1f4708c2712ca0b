#pragma once
// The two panes of the main window's splitter: the station tree (left) and
// the parameter sheet (right), which grows into the class below.
#include <QAbstractScrollArea>

#include "loader/editing/ui/tree_exp.h"

namespace vrx::shell::ui {

// The parameter sheet (right pane).
class CKalvoLDView : public QAbstractScrollArea {
 public:
  explicit CKalvoLDView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("CKalvoLDView");
  }
};

}  // namespace vrx::shell::ui
