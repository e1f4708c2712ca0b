#pragma once
// The editing session: everything that edits the image of the stations
// through the loader's rules, apart from any window. It owns the value
// editor (the checks, the write-through, the dependent adjustment), the
// sheet's operations (copy, paste, insert, undo), the comparisons and the
// command polls, over the one sheet data and its one undo history. The
// program builds one and hands it to the sheet view, the related screen and
// the station commands; a test or a command line builds one without windows.
#include "loader/editing/command_poll.h"
#include "loader/editing/parameter_sheet.h"
#include "loader/editing/sheet_comparison.h"
#include "loader/editing/sheet_editor.h"
#include "loader/editing/value_editor.h"

namespace vrx::catalogue {
class Catalogue;
class StationStore;
class TextTable;
}  // namespace vrx::catalogue
namespace vrx::link {
class Link;
}
namespace vrx::platform {
class UserPort;
}
namespace vrx::transfer {
class TransferEngine;
}

namespace vrx::editing {

// What the session works on; everything outlives it. port may change (the
// context's port is set when the window is there), so it is held by
// reference to the pointer.
struct SessionSurroundings {
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;
  const catalogue::TextTable& texts;
  link::Link& link;
  ParameterSheet& sheet;
  transfer::TransferEngine& engine;
  platform::UserPort* const& port;
};

class EditingSession {
 public:
  explicit EditingSession(const SessionSurroundings& env);
  EditingSession(const EditingSession&) = delete;
  EditingSession& operator=(const EditingSession&) = delete;

  // The rows, caches and undo history the edits work on.
  ParameterSheet& Sheet() { return sheet_; }
  // Value input: checks, write-through, dependent adjustment.
  ValueEditor& Editor() { return editor_; }
  // The sheet's cell operations: selection, copy, paste, insert, undo.
  SheetEditor& Operations() { return operations_; }
  SheetComparison& Comparison() { return comparison_; }
  CommandPolls& Polls() { return polls_; }
  // The one undo history of every edit, whichever window made it.
  UndoBuffer& Undo() { return sheet_.undo; }
  // What the session works on: the windows over it read the same objects.
  const SessionSurroundings& Surroundings() const { return env_; }

 private:
  SessionSurroundings env_;
  ParameterSheet& sheet_;
  CommandPolls polls_;
  ValueEditor editor_;
  SheetEditor operations_;
  SheetComparison comparison_;
};

}  // namespace vrx::editing
