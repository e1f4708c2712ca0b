#pragma once
// The parameter sheet's behaviour apart from any widget: what each cell
// shows and in which colour, the current cell and the selection as mouse
// and keys move them, the copy buffer, and paste, insert and undo as
// operations that report what they changed. The window (ParameterSheetView) only
// turns events into these calls and paints what they give; everything here
// reads the caches of ParameterSheet, never the line, except the writes of
// an edit.
#include <cstdint>
#include <string>
#include <vector>

#include "loader/catalogue/value_format.h"
#include "loader/editing/parameter_sheet.h"

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::link {
class Link;
}
namespace vrx::platform {
class UserPort;
}

namespace vrx::editing {

class ValueEditor;

// A cell of the sheet: its sheet column (before mapping to a loop) and its
// 0-based row.
struct SheetCell {
  int column = 0;
  int row = 0;
  bool operator==(const SheetCell&) const = default;
};

// The geometry of the sheet window, recomputed on every resize.
struct SheetLayout {
  static constexpr int kRowHeight = 18;
  static constexpr int kCaptionHeight = 18;
  static constexpr int kLoopColumns = 8;  // loop columns that share the width
  static constexpr int kRowsBeforeLayout = 25;
  int nameWidth = 0;    // 30 % of the width
  int columnWidth = 0;  // the rest, shared by eight loop columns
  int visibleRows = kRowsBeforeLayout;
  int visibleColumns = 0;  // eight, or fewer when the sheet has fewer
};
// width: the client width left of the vertical scroll bar; height: the
// client height (caption band included) above the horizontal bar.
SheetLayout ComputeSheetLayout(int width, int height, int columnCount);
// The largest first row of the vertical scroll range (0: nothing to scroll).
int RowScrollMaximum(int rowCount, int visibleRows);

enum class SelectionMode : int { None = -1, Single = 0, Rectangle = 1 };

struct SheetSelection {
  SelectionMode mode = SelectionMode::None;
  SheetCell anchor;
  SheetCell end;
  int Left() const { return anchor.column < end.column ? anchor.column : end.column; }
  int Right() const { return anchor.column < end.column ? end.column : anchor.column; }
  int Top() const { return anchor.row < end.row ? anchor.row : end.row; }
  int Bottom() const { return anchor.row < end.row ? end.row : anchor.row; }
  bool Contains(SheetCell c) const {
    return mode != SelectionMode::None && c.column >= Left() && c.column <= Right() &&
           c.row >= Top() && c.row <= Bottom();
  }
};

// At most this many cells are copied, and kept for an undo.
inline constexpr int kSheetBufferMax = 25600;

// One copied cell: where it was and what it held, with its text as the
// sheet showed it (the source row and loop may be gone when it is pasted).
struct CopiedCell {
  SheetCell at;
  int loop = -1;
  int dataType = 0;
  int decimals = 0;
  std::string name;  // the parameter's name, for the messages
  std::string unit;  // the row's text column 0
  std::string text;
  std::uint16_t value = 0;
};
struct CopyBuffer {
  std::vector<CopiedCell> cells;
  SheetCell first;
  SheetCell last;
};

// What an operation did: the cells whose value changed (in the order they
// were written) and the texts it told the user.
struct SheetChange {
  std::vector<SheetCell> cells;
  std::vector<int> texts;
  bool refreshAll = false;  // the tree and the sheet are to be refreshed
  bool Changed() const { return !cells.empty(); }
};

// The commands of the context menu.
namespace sheet_command {
inline constexpr int Edit = 300;
inline constexpr int Copy = 301;
inline constexpr int Paste = 302;
inline constexpr int Insert = 303;
inline constexpr int Undo = 304;
inline constexpr int CompareModules = 305;
inline constexpr int CompareDefaults = 306;
inline constexpr int MoveStation = 307;
inline constexpr int AddStations = 308;
inline constexpr int RemoveStation = 309;
inline constexpr int Related = 310;
}  // namespace sheet_command

struct SheetMenuItem {
  int command = 0;
  std::string caption;  // in the code page of the texts
  bool enabled = true;
  bool separatorAfter = false;
};

// What the window can offer besides the sheet itself.
struct SheetFeatures {
  bool relatedScreen = false;  // the related-parameter screen exists
  bool moveStation = false;    // the station move exists
  bool busy = false;           // a comparison runs: nothing may change the image
};

// Keys the sheet handles before the window's own dispatch.
enum class SheetKey {
  Tab,
  F5,
  Enter,
  Escape,
  PageUp,
  PageDown,
  Home,
  End,
  Left,
  Right,
  Up,
  Down,
  CtrlC,
  CtrlV,
  CtrlZ,
  CtrlI,
  CtrlE,
  F1,
};

// What the window does after a key.
enum class SheetAction {
  None,    // not handled: normal dispatch
  Redraw,  // the current cell or the selection moved
  Edit,    // open the value input for the current cell
  Copy,    // the sheet commands
  Paste,
  Insert,
  Undo,
  ContextMenu,  // open the context menu at the current cell
  Cancel,       // CancelRequest was set
  PageUp,       // scroll the rows
  PageDown,
};

struct SheetSurroundings {
  ParameterSheet& sheet;
  ValueEditor& editor;
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;
  const catalogue::TextTable& texts;
  link::Link& link;
  platform::UserPort* const& port;  // may be null
};

class SheetEditor {
 public:
  explicit SheetEditor(const SheetSurroundings& env) : env_(env) {}

  // --- What the cells show --------------------------------------------------
  int ColumnCount() const;
  int RowCount() const;
  std::string GroupCaption() const { return env_.sheet.groupName; }
  std::string RowName(int row) const;
  std::string LoopCaption(int column) const;
  // A column is drawn only for a loop whose station applies to the sheet.
  bool ColumnShown(int column) const;
  // The text of a cell ("-" unsupported, blank absent or not carried).
  std::string CellText(SheetCell cell) const;
  // The write mark of the cell's register (kMarkNone when it has none).
  std::uint8_t CellMark(SheetCell cell) const;
  // A cell that mouse and edits act on: a shown column, a register for the
  // channel, a valid cache and a channel that carries the row.
  bool Editable(SheetCell cell) const;

  // --- Current cell and selection -------------------------------------------
  SheetCell Current() const { return current_; }
  const SheetSelection& Selection() const { return selection_; }
  // The view's reset: first column and row, no selection.
  void ResetView();
  // Left button down (Shift: extend from the Shift anchor); moving with the
  // button down; left button up. False when the cell is not editable.
  bool Press(SheetCell cell, bool shift);
  bool DragTo(SheetCell cell);
  bool Release(SheetCell cell);
  // Double-click: the cell becomes current and the whole selection. True
  // when the value input is to be opened.
  bool BeginEdit(SheetCell cell);
  // Right button (and Ctrl+E, F1 at the current cell): keeps the selection
  // when the cell lies in it (Shift extends it), remembers the row for the
  // related screen. True when the context menu is to be opened.
  bool OpenContextAt(SheetCell cell, bool shift);
  // Shift went down: the Shift anchor is the current cell.
  void TakeShiftAnchor() { shiftAnchor_ = current_; }
  SheetAction Key(SheetKey key, bool shift);

  // The related screen's group number and sheet row, from the last context
  // menu (-1 before one).
  int RelatedGroup() const { return relatedGroup_; }
  int RelatedRow() const { return relatedRow_; }
  // The column it was opened on: the related screen shows that loop.
  int RelatedColumn() const { return relatedColumn_; }

  // --- Commands --------------------------------------------------------------
  std::vector<SheetMenuItem> ContextMenu(SheetCell clicked, const SheetFeatures& features) const;
  // Insert applies at the cell: a Com, ProfCom or EthCom sheet, and the
  // cell's register within the range of the sheet's block tables.
  bool InsertAllowed(SheetCell cell) const;

  SheetChange Copy();
  SheetChange Paste();
  SheetChange Insert();
  SheetChange Undo();

  const CopyBuffer& Copied() const { return copy_; }
  const UndoBuffer& UndoEntries() const { return env_.sheet.undo; }

  // The status line of the window's timer.
  std::string StatusLine() const;

  catalogue::ValueContext Values() const;

 private:
  int LoopOf(int column) const;
  const catalogue::ParaDef* RowOf(int row) const;
  int RegisterOf(SheetCell cell) const;
  bool InSheet(SheetCell cell) const;
  void Tell(SheetChange& change, int text, const std::string& detail = {});
  void MoveCurrent(SheetCell to, bool extend);
  // Writes value to the cell through the value editor (always sent, no
  // undo entry of its own). False when the write failed.
  bool WriteCell(SheetCell cell, std::uint16_t value, SheetChange& change);

  SheetSurroundings env_;
  SheetCell current_;
  SheetSelection selection_;
  SheetCell shiftAnchor_;
  CopyBuffer copy_;
  int relatedGroup_ = -1;
  int relatedRow_ = -1;
  int relatedColumn_ = -1;
  // Messages already told by the running paste (each once).
  std::vector<std::string> told_;
};

}  // namespace vrx::editing
