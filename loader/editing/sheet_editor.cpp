/*
 * Keeps the parameter sheet's cell logic apart from its window. Columns map to loops of four
 * channels per station, and a cell's text, mark and editability come from the ParameterSheet
 * caches, its row definitions and the station store. The current cell, the Shift anchor and the
 * selection move through Press, DragTo, BeginEdit, OpenContextAt and the keys, and each of these
 * first requires an editable cell. Copy, Paste, Insert and Undo clear the told-message list, write
 * through the ValueEditor and return a SheetChange naming the changed cells and the texts shown.
 * Paste and Insert leave one undo buffer in the ParameterSheet, which Undo hands back to the
 * ValueEditor.
 */
#include "loader/editing/sheet_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/editing/value_editor.h"
#include "loader/link/link.h"
#include "loader/link/transfer_status.h"
#include "platform/user_port.h"

namespace vrx::editing {

using catalogue::ParaDef;
namespace kind = catalogue::sheet_kind;
namespace para_type = catalogue::para_type;

// Splits the client area: the name column takes 30 % and the rest is shared by eight loop columns
// of at least one pixel each, and two row heights come off the height before rows are counted. For
// width 800, height 400 and 12 columns: nameWidth 240, columnWidth 560 / 8 = 70, visibleRows (400
// - 36) / 18 = 20, visibleColumns 8. A negative width counts as 0.
SheetLayout ComputeSheetLayout(int width, int height, int columnCount) {
  SheetLayout l;
  width = std::max(width, 0);
  l.nameWidth = width * 30 / 100;
  l.columnWidth = std::max(1, (width - l.nameWidth) / SheetLayout::kLoopColumns);
  l.visibleRows = std::max(0, (height - 2 * SheetLayout::kRowHeight) / SheetLayout::kRowHeight);
  l.visibleColumns = std::clamp(columnCount, 0, SheetLayout::kLoopColumns);
  return l;
}

// For 30 rows with 20 visible, the top row can go to 10. With fewer rows than fit, the result is 0
// and never negative.
int RowScrollMaximum(int rowCount, int visibleRows) {
  return std::max(0, rowCount - visibleRows);
}

namespace {

// These are the three communication sheet kinds. They caption their columns differently and are
// the only kinds where InsertAllowed can be true.
bool ComSheet(int sheetKind) {
  return sheetKind == kind::Com || sheetKind == kind::ProfCom || sheetKind == kind::EthCom;
}

// Compares the lengths and every character after lowering both, so "mA" matches "MA" but not "m".
// Each char goes through unsigned char because std::tolower needs a non-negative value.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// A parameter as a mismatch names it: its name, and its unit unless the
// row is a selection (whose text column 0 is its first option).
std::string Described(std::string_view name, int dataType, std::string_view unit) {
  std::string out(name);
  // For name Flow, a numeric type and unit l/min this gives "Flow [l/min]". An empty unit adds no
  // brackets.
  if (dataType != para_type::Selection && !unit.empty()) out += " [" + std::string(unit) + "]";
  return out;
}

// Stations 1..16 (control positions) and 17..32 (event positions) hold
// different modules: a value never crosses from one half to the other.
bool SameHalf(int loopA, int loopB) {
  // loop / 4 is the 0-based station, so loops 0..63 form one half and loops from 64 up form the
  // other: loops 63 and 64 differ.
  return (loopA / 4 < 16) == (loopB / 4 < 16);
}

}  // namespace

// Built anew on each call from the station store and the catalogue's special registers, so it
// follows their present state.
catalogue::ValueContext SheetEditor::Values() const {
  return catalogue::ValueContext{env_.store, env_.catalogue.specialRegs};
}

// A negative count from the sheet becomes 0, so loops over the columns do nothing.
int SheetEditor::ColumnCount() const {
  return std::max(0, env_.sheet.ColumnCount(env_.sheet.sheetKind));
}

int SheetEditor::RowCount() const {
  // Takes the smaller of the two vectors, so a row index below RowCount is valid in both sheetRows
  // and sheetValues.
  return static_cast<int>(
      std::min<std::size_t>(env_.sheet.sheetRows.size(), env_.sheet.sheetValues.size()));
}

int SheetEditor::LoopOf(int column) const {
  // Returns -1 for a column outside the sheet, or for one the sheet maps outside 0..kLoops-1.
  // Callers go through ColumnShown, Editable or a >= 0 test before using the loop.
  if (column < 0 || column >= ColumnCount()) return -1;
  const int loop = env_.sheet.LoopOfColumn(column);
  return loop >= 0 && loop < catalogue::kLoops ? loop : -1;
}

const ParaDef* SheetEditor::RowOf(int row) const {
  return row >= 0 && row < RowCount() ? &env_.sheet.sheetRows[static_cast<std::size_t>(row)]
                                      : nullptr;
}

bool SheetEditor::InSheet(SheetCell cell) const {
  return cell.column >= 0 && cell.column < ColumnCount() && cell.row >= 0 && cell.row < RowCount();
}

int SheetEditor::RegisterOf(SheetCell cell) const {
  const ParaDef* row = RowOf(cell.row);
  const int loop = LoopOf(cell.column);
  // reg holds one register per channel, picked by loop % 4. A value of 0 means the channel has no
  // register, and 0 is also returned for an invalid row or column.
  return row && loop >= 0 ? row->reg[loop % 4] : 0;
}

std::string SheetEditor::RowName(int row) const {
  const ParaDef* def = RowOf(row);
  return def ? std::string(def->Name()) : std::string();
}

bool SheetEditor::ColumnShown(int column) const {
  const int loop = LoopOf(column);
  // Station numbers are 1-based (loop / 4 + 1). The column is shown when StationApplies returns 0
  // for that station and the sheet kind.
  return loop >= 0 && env_.sheet.StationApplies(loop / 4 + 1, env_.sheet.sheetKind) == 0;
}

std::string SheetEditor::LoopCaption(int column) const {
  if (!ColumnShown(column)) return {};
  const int loop = LoopOf(column);
  const int station = loop / 4 + 1, channel = loop % 4 + 1;
  const int sheetKind = env_.sheet.sheetKind;
  // Starts empty, so a communication column without a number comes back as an empty caption.
  char text[32] = "";
  // On communication sheets only the first two columns get a caption, "(1)" and "(2)", and only
  // when the first row has a register for channel 2.
  if (ComSheet(sheetKind)) {
    const ParaDef* first = RowOf(0);
    if (first && first->reg[1] != 0 && column < 2)
      std::snprintf(text, sizeof text, "(%d)", column + 1);
    return text;
  }
  // Event sheets, and favorites of sub-kind 1, show the station alone. Other sheets show station
  // and channel, so loop 5 reads "2 - ch2". Favorites under a communication classification show
  // nothing.
  bool stationOnly = sheetKind == kind::Event;
  if (sheetKind == kind::Favorites) {
    if (catalogue::IsCommunication(env_.store.classification())) return {};
    stationOnly = env_.sheet.FavoriteSubKind() == 1;
  }
  if (stationOnly)
    std::snprintf(text, sizeof text, "%d", station);
  else
    std::snprintf(text, sizeof text, "%d - ch%d", station, channel);
  return text;
}

std::string SheetEditor::CellText(SheetCell cell) const {
  // The checks run in this order: bounds and shown column, then the cached cell state, then
  // whether the channel carries the row, then whether it has a register.
  if (!InSheet(cell) || !ColumnShown(cell.column)) return {};
  const int loop = LoopOf(cell.column);
  const auto& sheet = env_.sheet;
  switch (sheet.sheetCellState[static_cast<std::size_t>(cell.row)][loop]) {
    case kCellAbsent: return {};
    case kCellUnsupported: return "-";
    default: break;
  }
  // RowOf cannot return null here, because InSheet has already kept the row below RowCount.
  const ParaDef& row = *RowOf(cell.row);
  if (!catalogue::ChannelCarries(Values(), loop, sheet.sheetKind, sheet.FavoriteSubKind(), row))
    return {};
  if (row.reg[loop % 4] == 0) return {};
  return sheet.FormatSheetCell(Values(), loop, cell.row);
}

std::uint8_t SheetEditor::CellMark(SheetCell cell) const {
  // Only editable cells carry a mark. The store looks it up by 1-based station and register.
  if (!Editable(cell)) return catalogue::kMarkNone;
  return env_.store.GetWriteMark(LoopOf(cell.column) / 4 + 1, RegisterOf(cell));
}

bool SheetEditor::Editable(SheetCell cell) const {
  if (!InSheet(cell) || !ColumnShown(cell.column)) return false;
  const int loop = LoopOf(cell.column);
  const ParaDef& row = *RowOf(cell.row);
  const auto& sheet = env_.sheet;
  // These are the same tests CellText makes before formatting, except that the cached state must
  // be exactly kCellValid. So an unsupported "-" cell is shown but is never editable.
  return row.reg[loop % 4] != 0 &&
         sheet.sheetCellState[static_cast<std::size_t>(cell.row)][loop] == kCellValid &&
         catalogue::ChannelCarries(Values(), loop, sheet.sheetKind, sheet.FavoriteSubKind(), row);
}

// --- Current cell and selection ---------------------------------------------

void SheetEditor::ResetView() {
  // Value-initialised cells are column 0, row 0, and the empty selection has mode None.
  current_ = {};
  shiftAnchor_ = {};
  selection_ = {};
}

bool SheetEditor::Press(SheetCell cell, bool shift) {
  // A Shift-press extends from the Shift anchor when it lies inside the sheet, else from the
  // current cell, and leaves the current cell where it was. Anchor (1,2) and a click on (3,5) give
  // a Rectangle over columns 1..3 and rows 2..5; clicking the anchor itself gives Single.
  if (!Editable(cell)) return false;
  if (shift) {
    const SheetCell from = InSheet(shiftAnchor_) ? shiftAnchor_ : current_;
    selection_ = {from == cell ? SelectionMode::Single : SelectionMode::Rectangle, from, cell};
  } else {
    current_ = cell;
    selection_ = {SelectionMode::Single, cell, cell};
  }
  return true;
}

bool SheetEditor::DragTo(SheetCell cell) {
  // Ignored while there is no selection, over a cell that is not editable, or when the end did not
  // move. True means the window must redraw. The current cell stays put while dragging.
  if (selection_.mode == SelectionMode::None || !Editable(cell) || selection_.end == cell)
    return false;
  selection_.end = cell;
  selection_.mode = cell == selection_.anchor ? SelectionMode::Single : SelectionMode::Rectangle;
  return true;
}

bool SheetEditor::Release(SheetCell cell) {
  // The button-up position is handled as one last drag step.
  return DragTo(cell);
}

bool SheetEditor::BeginEdit(SheetCell cell) {
  if (!Editable(cell)) return false;
  current_ = cell;
  selection_ = {SelectionMode::Single, cell, cell};
  return true;
}

bool SheetEditor::OpenContextAt(SheetCell cell, bool shift) {
  if (!Editable(cell)) return false;
  if (shift) {
    // Shift extends from the existing selection's anchor, not the Shift anchor. Without Shift, a
    // click inside the selection keeps it, so menu commands act on the whole block.
    const SheetCell from = selection_.mode == SelectionMode::None ? current_ : selection_.anchor;
    selection_ = {from == cell ? SelectionMode::Single : SelectionMode::Rectangle, from, cell};
  } else if (!selection_.Contains(cell)) {
    current_ = cell;
    selection_ = {SelectionMode::Single, cell, cell};
  }
  // Editable has checked the row, so RowOf is not null here. Group, row and column are kept for
  // RelatedGroup, RelatedRow and RelatedColumn.
  relatedGroup_ = RowOf(cell.row)->groupNo;
  relatedRow_ = cell.row;
  relatedColumn_ = cell.column;
  return true;
}

void SheetEditor::MoveCurrent(SheetCell to, bool extend) {
  // Targets beyond the edges are clamped, so Left in column 0 or Down on the last row leaves the
  // cell where it is.
  if (ColumnCount() == 0 || RowCount() == 0) return;
  to.column = std::clamp(to.column, 0, ColumnCount() - 1);
  to.row = std::clamp(to.row, 0, RowCount() - 1);
  if (extend) {
    // A selection that ends at the current cell goes on growing from its
    // anchor, also when Shift went up and down again between the keys.
    const bool growing = selection_.mode != SelectionMode::None && selection_.end == current_;
    // The start is the anchor of a selection that is still growing, else the Shift anchor when it
    // is inside the sheet, else the current cell.
    const SheetCell from = growing                 ? selection_.anchor
                           : InSheet(shiftAnchor_) ? shiftAnchor_
                                                   : current_;
    selection_ = {from == to ? SelectionMode::Single : SelectionMode::Rectangle, from, to};
  } else {
    selection_ = {SelectionMode::Single, to, to};
  }
  // current_ moves only after the start has been chosen, because the growing test reads its old
  // value.
  current_ = to;
}

SheetAction SheetEditor::Key(SheetKey key, bool shift) {
  // c is a copy of the current cell, taken before any move.
  const SheetCell c = current_;
  switch (key) {
    case SheetKey::Tab:
    case SheetKey::F5:
      // Tab and F5 collapse any selection back to the current cell.
      selection_ = {SelectionMode::Single, current_, current_};
      return SheetAction::Redraw;
    case SheetKey::Enter: return BeginEdit(current_) ? SheetAction::Edit : SheetAction::None;
    // Setting cancelRequest in the link's words is the only effect here; the window reacts to
    // Cancel.
    case SheetKey::Escape: env_.link.words.cancelRequest = 1; return SheetAction::Cancel;
    case SheetKey::PageUp: return SheetAction::PageUp;
    case SheetKey::PageDown: return SheetAction::PageDown;
    case SheetKey::Home: MoveCurrent({0, c.row}, shift); return SheetAction::Redraw;
    // With no columns this asks for column -1, but MoveCurrent returns before clamping when the
    // sheet is empty.
    case SheetKey::End: MoveCurrent({ColumnCount() - 1, c.row}, shift); return SheetAction::Redraw;
    case SheetKey::Left: MoveCurrent({c.column - 1, c.row}, shift); return SheetAction::Redraw;
    case SheetKey::Right: MoveCurrent({c.column + 1, c.row}, shift); return SheetAction::Redraw;
    case SheetKey::Up: MoveCurrent({c.column, c.row - 1}, shift); return SheetAction::Redraw;
    case SheetKey::Down: MoveCurrent({c.column, c.row + 1}, shift); return SheetAction::Redraw;
    // The command keys only report an action. The window then calls Copy, Paste, Undo or Insert
    // itself.
    case SheetKey::CtrlC: return SheetAction::Copy;
    case SheetKey::CtrlV: return SheetAction::Paste;
    case SheetKey::CtrlZ: return SheetAction::Undo;
    case SheetKey::CtrlI:
      return Editable(current_) && InsertAllowed(current_) ? SheetAction::Insert
                                                           : SheetAction::None;
    case SheetKey::CtrlE:
    case SheetKey::F1:
      return OpenContextAt(current_, false) ? SheetAction::ContextMenu : SheetAction::None;
  }
  // Reached only for a value outside the SheetKey enumerators.
  return SheetAction::None;
}

// --- Commands ------------------------------------------------------------------

bool SheetEditor::InsertAllowed(SheetCell cell) const {
  const int sheetKind = env_.sheet.sheetKind;
  if (!ComSheet(sheetKind) || !InSheet(cell)) return false;
  const int reg = RegisterOf(cell);
  // The lower bound depends on the sheet kind. Register 41100 allows Insert on a Com or ProfCom
  // sheet but not on an EthCom sheet, whose range starts at 41201; both ranges end at 44999.
  const int low = sheetKind == kind::EthCom ? 41201 : 41000;
  return reg >= low && reg <= 44999;
}

// Every item is disabled while a comparison runs (busy). The station items also need a sheet and a
// classification that are not communication ones. Paste needs a filled copy buffer, Undo a filled
// undo buffer, and Remove Station at least two existing stations whose model code is set. The last
// field of each item asks for a separator after it.
std::vector<SheetMenuItem> SheetEditor::ContextMenu(SheetCell clicked,
                                                    const SheetFeatures& features) const {
  const auto text = [this](int n) { return env_.texts.GetText(n); };
  const bool free = !features.busy;
  // Stations are added, moved and removed in the controller system only.
  const bool stations = free && !ComSheet(env_.sheet.sheetKind) &&
                        !catalogue::IsCommunication(env_.store.classification());
  int coded = 0;
  // Station numbers run from 1 to kStations inclusive, matching the 1-based indexing of
  // stationExists and Record.
  for (int s = 1; s <= catalogue::kStations; ++s)
    if (env_.store.stationExists[s] && env_.store.Record(s).modelCode[0] != 0) ++coded;
  const std::string compare = text(text_id::kMenuCompareWith) + " ";
  return {
      {sheet_command::Edit, text(text_id::kSheetEdit), free, true},
      {sheet_command::Copy, text(text_id::kSheetCopy), free, false},
      {sheet_command::Paste, text(text_id::kSheetPaste), free && !copy_.cells.empty(), false},
      {sheet_command::Insert, text(text_id::kSheetInsert), free && InsertAllowed(clicked), false},
      {sheet_command::Undo, text(text_id::kSheetUndo), free && !env_.sheet.undo.entries.empty(),
       true},
      {sheet_command::CompareModules, compare + text(text_id::kMenuModuleData), free, false},
      {sheet_command::CompareDefaults, compare + text(text_id::kMenuInitialData), free, true},
      {sheet_command::MoveStation, text(text_id::kMenuStationNoChange),
       stations && features.moveStation, false},
      {sheet_command::AddStations, text(text_id::kSheetAddStations), stations, false},
      {sheet_command::RemoveStation, text(text_id::kSheetRemoveStation), stations && coded > 1,
       true},
      {sheet_command::Related, text(text_id::kRelatedParameters), free && features.relatedScreen,
       false},
  };
}

// The message is the text, plus the detail on a new line. A message already in told_ is dropped,
// so both the text id in change.texts and the dialog appear once per distinct message. Each
// command clears told_ at its start.
void SheetEditor::Tell(SheetChange& change, int text, const std::string& detail) {
  std::string message = env_.texts.GetText(text);
  if (!detail.empty()) message += "\n" + detail;
  // A block of cells that fail alike is told once, not once a cell.
  if (std::find(told_.begin(), told_.end(), message) != told_.end()) return;
  told_.push_back(message);
  change.texts.push_back(text);
  // Without a port the id is still recorded but nothing is shown. kCheckTheData, the closing note
  // of a paste, gets the information icon; every other text gets a warning icon.
  if (env_.port)
    env_.port->Message(
        message, platform::Buttons::Ok,
        text == text_id::kCheckTheData ? platform::Icon::Information : platform::Icon::Warning);
}

SheetChange SheetEditor::Copy() {
  SheetChange change;
  told_.clear();
  // Without a selection, only the current cell is copied.
  const SheetSelection area = selection_.mode == SelectionMode::None
                                  ? SheetSelection{SelectionMode::Single, current_, current_}
                                  : selection_;
  CopyBuffer copied;
  // first is the block's top-left corner, whether or not that cell was editable. Paste places each
  // cell relative to it.
  copied.first = {area.Left(), area.Top()};
  copied.last = {area.Right(), area.Bottom()};
  // Cells are gathered column by column, top to bottom within a column. Cells that are not
  // editable leave holes.
  for (int c = area.Left(); c <= area.Right(); ++c) {
    for (int r = area.Top(); r <= area.Bottom(); ++r) {
      const SheetCell cell{c, r};
      if (!Editable(cell)) continue;
      // The break leaves only the row loop, but every later column breaks at once too, so the
      // buffer stops at kSheetBufferMax cells.
      if (static_cast<int>(copied.cells.size()) >= kSheetBufferMax) break;
      const ParaDef& row = *RowOf(r);
      const int loop = LoopOf(c);
      CopiedCell out;
      out.at = cell;
      out.loop = loop;
      out.dataType = row.dataType;
      out.decimals = row.decimals;
      out.name = std::string(row.Name());
      out.unit = std::string(row.Text(0));
      // Both the raw value and the shown text are kept. Paste uses the raw value for selections
      // and reads the text back for every other type.
      out.value = env_.sheet.sheetValues[static_cast<std::size_t>(r)][loop];
      out.text = env_.sheet.FormatSheetCell(Values(), loop, r);
      copied.cells.push_back(std::move(out));
    }
  }
  if (copied.cells.empty()) {
    // The earlier copy stays: nothing replaced it.
    Tell(change, text_id::kCannotCopyOrPaste);
    return change;
  }
  // The buffer is replaced only when at least one cell was copied.
  copy_ = std::move(copied);
  return change;
}

SheetChange SheetEditor::Paste() {
  SheetChange change;
  told_.clear();
  if (copy_.cells.empty()) {
    Tell(change, text_id::kCannotCopyOrPaste);
    return change;
  }
  const auto ctx = Values();
  std::vector<UndoEntry> undo;
  for (const CopiedCell& from : copy_.cells) {
    // Each cell keeps its offset from the copied block's corner, measured from the current cell. A
    // block copied from columns 2..3 and rows 4..6, pasted with (5,1) current, puts the cell from
    // (3,5) on (6,2). Targets outside the sheet or not editable are skipped without a message.
    const SheetCell to{current_.column + from.at.column - copy_.first.column,
                       current_.row + from.at.row - copy_.first.row};
    if (!Editable(to)) continue;
    const ParaDef& row = *RowOf(to.row);
    const int loop = LoopOf(to.column);
    const std::string_view unit = row.Text(0);
    // A mismatch in data type, in unit (ignoring case) or in station half refuses the cell. The
    // message names both parameters, as in "Flow [l/min] / Level [m]".
    if (from.dataType != row.dataType || !SameTextIgnoringCase(from.unit, unit) ||
        !SameHalf(from.loop, loop)) {
      Tell(change, text_id::kModelMismatch,
           Described(from.name, from.dataType, from.unit) + " / " +
               Described(row.Name(), row.dataType, unit));
      continue;
    }
    // The text as the source showed it, read as the destination reads a
    // typed value: the decimals follow the destination.
    const std::int64_t value = row.dataType == para_type::Selection
                                   ? from.value
                                   : catalogue::ParseValue(ctx, loop, from.text, row);
    // The parser signals a failure with a negative time of day, or with kNoPattern for a bit
    // pattern.
    const bool unreadable =
        (row.dataType == para_type::TimeOfDay && value < 0) ||
        (row.dataType == para_type::BitPattern && value == catalogue::kNoPattern);
    // Cells that cannot take the value at all share one message: not editable by type, unparsable,
    // read-only or out of range.
    if (row.dataType == para_type::NotEditable || unreadable ||
        env_.sheet.ReadOnlyCell(ctx, false, loop, to.row) ||
        !catalogue::RangeCheck(ctx, loop, value, row)) {
      Tell(change, text_id::kCannotCopyOrPaste);
      continue;
    }
    ValueEditor::ApplyRules rules;
    // The editor records no undo of its own for each cell. The paste builds one undo buffer for
    // the whole block below.
    rules.recordUndo = false;
    const EditResult r =
        env_.editor.Apply(SheetTarget(env_.sheet, to.column, to.row), value, rules);
    if (r.outcome == EditOutcome::WriteFailed || r.outcome == EditOutcome::Refused) {
      Tell(change, r.outcome == EditOutcome::Refused ? r.refusalText : text_id::kInvalidSetting);
      continue;
    }
    // Any other outcome is passed over without an undo entry or a message.
    if (r.outcome != EditOutcome::Written) continue;
    // The undo entry keeps the old value with the loop and the register. Undo uses them to check
    // that the place still shows the same parameter.
    undo.push_back({to.column, to.row, row.dataType, r.oldValue, loop, row.reg[loop % 4]});
    // A value that was written but did not change still gets an undo entry, but it is not listed
    // as changed.
    if (r.changed) change.cells.push_back(to);
  }
  if (!undo.empty()) {
    // The previous undo is replaced only when something was written. The corners are the first and
    // last entries in write order.
    UndoBuffer& buffer = env_.sheet.undo;
    buffer.startColumn = undo.front().column;
    buffer.startRow = undo.front().row;
    buffer.endColumn = undo.back().column;
    buffer.endRow = undo.back().row;
    buffer.entries = std::move(undo);
  }
  // The closing note is told even when every copied cell was skipped.
  Tell(change, text_id::kCheckTheData);
  change.refreshAll = true;
  return change;
}

bool SheetEditor::WriteCell(SheetCell cell, std::uint16_t value, SheetChange& change) {
  // Clears skipWhenHeld and undo recording in the rules, because Insert keeps its own snapshot as
  // the undo. A WriteFailed or Refused outcome is told and returns false; any other outcome
  // returns true.
  ValueEditor::ApplyRules rules;
  rules.skipWhenHeld = false;
  rules.recordUndo = false;
  const EditResult r =
      env_.editor.Apply(SheetTarget(env_.sheet, cell.column, cell.row), value, rules);
  if (r.outcome == EditOutcome::WriteFailed || r.outcome == EditOutcome::Refused) {
    Tell(change, r.outcome == EditOutcome::Refused ? r.refusalText : text_id::kInvalidSetting);
    return false;
  }
  if (r.changed) change.cells.push_back(cell);
  return true;
}

// Pushes the values in the block's columns down by the block's height and zeroes the block. With
// block rows 3..4 (height 2) in one column of 10 rows: rows 3..9 are saved, rows 3 and 4 get 0,
// and old rows 3..7 land on rows 5..9. Old rows 8 and 9 drop off the bottom.
SheetChange SheetEditor::Insert() {
  SheetChange change;
  told_.clear();
  if (!Editable(current_) || !InsertAllowed(current_)) return change;
  // The selection is used only when it contains the current cell. Otherwise the current cell alone
  // is the block.
  const SheetSelection block = selection_.Contains(current_)
                                   ? selection_
                                   : SheetSelection{SelectionMode::Single, current_, current_};
  const int height = block.Bottom() - block.Top() + 1;
  const int rows = RowCount();

  // What stood from the block down, column by column: the undo of the insert.
  std::vector<UndoEntry> snapshot;
  for (int c = block.Left(); c <= block.Right(); ++c)
    for (int r = block.Top(); r < rows; ++r) {
      const SheetCell cell{c, r};
      if (!Editable(cell)) continue;
      const int loop = LoopOf(c);
      snapshot.push_back({c, r, RowOf(r)->dataType,
                          env_.sheet.sheetValues[static_cast<std::size_t>(r)][loop], loop,
                          RegisterOf(cell)});
    }

  bool failed = false;
  bool written = false;
  // Writes stop at the first failure, both in this loop and in the next one.
  for (int c = block.Left(); c <= block.Right() && !failed; ++c)
    for (int r = block.Top(); r <= block.Bottom() && !failed; ++r) {
      if (!Editable({c, r})) continue;
      failed = !WriteCell({c, r}, 0, change);
      written = written || !failed;
    }
  // The shifted values come from the snapshot, not the sheet. So writing the upper rows first
  // cannot overwrite a value that is still to be moved.
  for (const UndoEntry& e : snapshot) {
    if (failed) break;
    const SheetCell to{e.column, e.row + height};
    // A destination past the last row, or one that is not editable, drops that value.
    if (to.row >= rows || !Editable(to)) continue;
    failed = !WriteCell(to, e.value, change);
    written = written || !failed;
  }
  // Even an insert that stopped at a failed write keeps its undo: the cells
  // it did change can then be put back.
  if (written && !snapshot.empty()) {
    UndoBuffer& buffer = env_.sheet.undo;
    buffer.startColumn = snapshot.front().column;
    buffer.startRow = snapshot.front().row;
    buffer.endColumn = snapshot.back().column;
    buffer.endRow = snapshot.back().row;
    buffer.entries = std::move(snapshot);
  }
  // refreshAll is set only when some cell actually changed value.
  change.refreshAll = change.Changed();
  return change;
}

// The ValueEditor walks the undo buffer and stops with a halt reason. The first callback turns
// each entry into a target or refuses it, and the second records each cell that was put back.
SheetChange SheetEditor::Undo() {
  SheetChange change;
  told_.clear();
  // An entry goes back to its place in the sheet, as long as that place
  // still shows the parameter it was taken from.
  const ValueEditor::UndoOutcome outcome = env_.editor.Undo(
      [&](const UndoEntry& e) -> std::optional<EditTarget> {
        const ParaDef* row = RowOf(e.row);
        // Entries with a negative loop are checked only by row and data type. Other entries also
        // need the column to map to the same loop and the register to match.
        const bool samePlace =
            e.loop < 0 || (LoopOf(e.column) == e.loop && RegisterOf({e.column, e.row}) == e.reg);
        if (!row || row->dataType != e.dataType || !samePlace) return std::nullopt;
        return SheetTarget(env_.sheet, e.column, e.row);
      },
      [&](const UndoEntry& e) {
        change.cells.push_back({e.column, e.row});
      });
  // NotShown, where a place no longer shows its parameter, is told as a model mismatch.
  switch (outcome.halt) {
    case ValueEditor::UndoHalt::NotShown: Tell(change, text_id::kModelMismatch); break;
    case ValueEditor::UndoHalt::Refused: Tell(change, outcome.refusalText); break;
    case ValueEditor::UndoHalt::WriteFailed: Tell(change, text_id::kInvalidSetting); break;
    case ValueEditor::UndoHalt::None: break;
  }
  change.refreshAll = change.Changed();
  return change;
}

std::string SheetEditor::StatusLine() const {
  // The text comes from the link's transfer state, for the window's timer to show.
  return link::TransferStatusText(env_.link);
}

}  // namespace vrx::editing
