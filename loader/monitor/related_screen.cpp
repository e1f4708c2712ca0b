/*
 * Keeps the related-parameter list as plain state over the shared sheet. Open loads the rows of
 * the picked row's group into sheet.relatedRows, and Show resets the view and re-reads their
 * values through the sheet's cache. The view is first_ (the top row) plus selected_ (an offset
 * 0..9 inside the ten visible lines); Key, Scroll, Select and RowAt move and read it. loop_ comes
 * from the sheet column and picks which of a row's four registers is shown, written and undone.
 * AfterEdit records each register's first old value in written_, FinishDependents hands those to
 * the editor, and Undo maps the sheet's undo entries back onto these rows.
 */
#include "loader/monitor/related_screen.h"

#include <algorithm>
#include <cctype>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/catalogue/value_format.h"
#include "platform/user_port.h"

namespace vrx::monitor {

using catalogue::ParaDef;
using editing::kCellValid;

// rfind takes the last dot, so "a.b.JPG" gives Jpeg. A dot at position 0 means the name is only an
// extension, and that name is a document, as is a name with no dot.
PictureKind PictureKindOf(std::string_view name) {
  if (name.empty()) return PictureKind::None;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return PictureKind::Document;
  std::string ext(name.substr(dot + 1));
  // Each char goes through unsigned char before std::tolower, which is undefined for negative
  // values; lowering makes "BMP" and "Jpeg" match too.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "bmp") return PictureKind::Bitmap;
  if (ext == "jpg" || ext == "jpeg") return PictureKind::Jpeg;
  return PictureKind::Document;
}

std::string PicturePath(const std::string& languageDir, std::string_view name) {
  // The name comes from a table anyone can edit: it names a file of the
  // picture folder, nothing outside it.
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos || name == "." || name == "..")
    return {};
  // For example, languageDir "lang/en" and name "pump.bmp" give "lang/en/BMP/pump.bmp".
  return languageDir + "/BMP/" + std::string(name);
}

// A favorites sheet maps by classification to Com, ProfCom or EthCom. In the controller system it
// maps to Control plus the favorites' sub-kind 0..4, and a sub-kind outside that range falls back
// to Control itself. Every other sheet kind gives its own rows.
int RelatedRowsKind(int sheetKind, catalogue::Classification classification, int favoriteSubKind) {
  namespace kind = catalogue::sheet_kind;
  switch (sheetKind) {
    case kind::Favorites:
      switch (classification) {
        case catalogue::Classification::Com: return kind::Com;
        case catalogue::Classification::ProfCom: return kind::ProfCom;
        case catalogue::Classification::EthCom: return kind::EthCom;
        // Break rather than return, so the controller system reaches the sub-kind choice below.
        case catalogue::Classification::ControllerSystem: break;
      }
      return favoriteSubKind >= 0 && favoriteSubKind <= 4 ? kind::Control + favoriteSubKind
                                                          : kind::Control;
    case kind::FavoritesCom: return kind::Com;
    case kind::FavoritesProfCom: return kind::ProfCom;
    case kind::FavoritesEthCom: return kind::EthCom;
    default: return sheetKind;
  }
}

// Each width is listWidth times its part over 660, truncated. With listWidth 330 the widths are
// 40, 100, 150 and 40, and the lefts are 0, 40, 140 and 290.
RelatedLayout ComputeRelatedLayout(int listWidth) {
  RelatedLayout l;
  int x = 0;
  for (int i = 0; i < 4; ++i) {
    l.left[i] = x;
    l.width[i] = listWidth * RelatedLayout::kParts[i] / 660;
    x += l.width[i];
  }
  return l;
}

int RelatedScreen::Open(int sheetRow, int sheetColumn) {
  auto& sheet = env_.sheet;
  // The related rows are cleared first, so an out-of-range row leaves an empty list shown with no
  // picture.
  sheet.relatedRows.clear();
  if (sheetRow < 0 || sheetRow >= static_cast<int>(sheet.sheetRows.size())) {
    Show(sheetColumn, {});
    return catalogue::kTableNotFound;
  }
  const ParaDef& picked = sheet.sheetRows[static_cast<std::size_t>(sheetRow)];
  catalogue::RelatedRowSet set;
  const int r = env_.catalogue.LoadRelatedRows(
      RelatedRowsKind(sheet.sheetKind, env_.catalogue.classification, sheet.FavoriteSubKind()),
      picked.groupNo, set);
  // The rows are taken from the set whatever r is, and r is still returned to the caller.
  sheet.relatedRows = std::move(set.rows);
  // Show resets first_ and selected_ to 0, so the search below must come after it.
  Show(sheetColumn, picked.picture);
  // The parameter the engineer picked starts selected, scrolled into view.
  for (int i = 0; i < RowCount(); ++i)
    if (sheet.relatedRows[static_cast<std::size_t>(i)].Id() == picked.Id()) {
      // The picked row becomes the bottom visible line when it lies below the first ten. Found at
      // i = 14 with 20 rows, first_ is clamp(5, 0, 10) = 5 and selected_ is 9; at i = 3, first_
      // stays 0 and selected_ is 3.
      first_ = std::clamp(i - RelatedLayout::kVisibleRows + 1, 0, ScrollMaximum());
      selected_ = i - first_;
      break;
    }
  return r;
}

void RelatedScreen::Show(int sheetColumn, std::string picture) {
  column_ = sheetColumn;
  loop_ = env_.sheet.LoopOfColumn(sheetColumn);
  first_ = 0;
  selected_ = 0;
  // Pending dependent changes are dropped here, so FinishDependents has to run before a new Show
  // if they are to be applied.
  written_.clear();
  picture_ = std::move(picture);
  Refresh();
}

int RelatedScreen::ScrollMaximum() const {
  // With 7 rows this is 0; with 25 rows it is 15, the top index that still fills all ten lines.
  return std::max(0, RowCount() - RelatedLayout::kVisibleRows);
}

bool RelatedScreen::RowShown(int row) const {
  // A row with a non-zero errorMark is counted in RowCount but never drawn, edited or undone.
  return row >= 0 && row < RowCount() &&
         env_.sheet.relatedRows[static_cast<std::size_t>(row)].errorMark == 0;
}

RelatedRowView RelatedScreen::View(int row) const {
  RelatedRowView v;
  if (!RowShown(row)) return v;
  const auto& sheet = env_.sheet;
  const ParaDef& def = sheet.relatedRows[static_cast<std::size_t>(row)];
  v.id = def.Id();
  v.name = def.Name();
  v.note = def.note;
  const auto r = static_cast<std::size_t>(row);
  // Without a loop the view keeps its id, name and note but gets no value and no mark.
  if (loop_ < 0) return v;
  const int reg = def.reg[loop_ % 4];
  switch (sheet.relatedState[r]) {
    // An unsupported cell shows "-" and an absent one stays blank. Any other state is formatted
    // only when the loop has a non-zero register in the definition.
    case editing::kCellUnsupported: v.value = "-"; break;
    case editing::kCellAbsent: break;
    default:
      if (reg != 0)
        v.value = catalogue::FormatValue(env_.editor.Values(), loop_, sheet.relatedValues[r], def);
      break;
  }
  // Only registers from kFirstHoldingRegister up carry a write mark; lower ones keep mark 0.
  if (reg >= catalogue::kFirstHoldingRegister) v.mark = env_.store.GetWriteMark(loop_ / 4 + 1, reg);
  return v;
}

int RelatedScreen::RowAt(int y) const {
  if (y < RelatedLayout::kTop) return -1;
  const int visible = (y - RelatedLayout::kTop) / RelatedLayout::kRowHeight;
  if (visible >= RelatedLayout::kVisibleRows) return -1;
  const int row = first_ + visible;
  return row < RowCount() ? row : -1;
}

bool RelatedScreen::Select(int row) {
  // Only a row currently on screen can be selected; nothing scrolls here.
  if (row < first_ || row >= first_ + RelatedLayout::kVisibleRows || row >= RowCount())
    return false;
  selected_ = row - first_;
  return true;
}

RelatedAction RelatedScreen::Key(RelatedKey key) {
  // visible caps the selection when fewer than ten rows exist, so Down stops at the last row.
  const int visible = std::min(RelatedLayout::kVisibleRows, RowCount());
  switch (key) {
    case RelatedKey::Up:
      // Up moves the selection until it reaches the top line, then scrolls by one. At the very top
      // it changes nothing but still asks for a redraw.
      if (selected_ > 0)
        --selected_;
      else if (first_ > 0)
        --first_;
      return RelatedAction::Redraw;
    case RelatedKey::Down:
      if (selected_ < visible - 1)
        ++selected_;
      else if (first_ < ScrollMaximum())
        ++first_;
      return RelatedAction::Redraw;
    // The page keys scroll by a single line. selected_ keeps its offset, so SelectedRow moves
    // along with the view.
    case RelatedKey::PageUp: Scroll(RelatedScroll::LineUp); return RelatedAction::Redraw;
    case RelatedKey::PageDown: Scroll(RelatedScroll::LineDown); return RelatedAction::Redraw;
    case RelatedKey::Enter: return RelatedAction::Edit;
    case RelatedKey::CtrlE: return RelatedAction::ContextMenu;
    case RelatedKey::CtrlZ: return RelatedAction::Undo;
  }
  return RelatedAction::None;
}

// Every request is clamped to 0..ScrollMaximum(), so an out-of-range thumb value, or PageDown near
// the end, lands on the last full page. selected_ is an offset and is left as it is.
void RelatedScreen::Scroll(RelatedScroll request, int thumb) {
  int to = first_;
  switch (request) {
    case RelatedScroll::LineUp: to -= 1; break;
    case RelatedScroll::LineDown: to += 1; break;
    case RelatedScroll::PageUp: to -= RelatedLayout::kVisibleRows; break;
    case RelatedScroll::PageDown: to += RelatedLayout::kVisibleRows; break;
    case RelatedScroll::Top: to = 0; break;
    case RelatedScroll::Bottom: to = ScrollMaximum(); break;
    case RelatedScroll::Thumb: to = thumb; break;
  }
  first_ = std::clamp(to, 0, ScrollMaximum());
}

bool RelatedScreen::Editable(int row) const {
  if (!RowShown(row) || loop_ < 0) return false;
  const auto& sheet = env_.sheet;
  const ParaDef& def = sheet.relatedRows[static_cast<std::size_t>(row)];
  // All three tests must hold. A register of 0, a state other than kCellValid, or a definition
  // that ChannelCarries rejects for this loop and sheet kind each keeps the value input closed.
  return def.reg[loop_ % 4] != 0 &&
         sheet.relatedState[static_cast<std::size_t>(row)] == kCellValid &&
         catalogue::ChannelCarries(env_.editor.Values(), loop_, sheet.sheetKind,
                                   sheet.FavoriteSubKind(), def);
}

void RelatedScreen::AfterEdit(int row, const editing::EditResult& edit) {
  // Only a written change is recorded; a cancelled or unchanged edit just re-reads the values.
  if (edit.outcome == editing::EditOutcome::Written && edit.changed && RowShown(row) &&
      loop_ >= 0) {
    const int reg = env_.sheet.relatedRows[static_cast<std::size_t>(row)].reg[loop_ % 4];
    // The first value before this screen's changes is the one the
    // dependents were computed from.
    if (std::none_of(written_.begin(), written_.end(),
                     [reg](const Written& w) { return w.reg == reg; }))
      written_.push_back({reg, edit.oldValue});
  }
  // Runs in every case, so the list always shows the values re-read through the sheet's cache.
  Refresh();
}

// Each register written here gets one ApplyDependentChanges call with its earliest old value, in
// first-written order. Clearing afterwards keeps a second call from applying them twice.
void RelatedScreen::FinishDependents() {
  for (const Written& w : written_)
    env_.editor.ApplyDependentChanges(loop_ / 4 + 1, loop_, w.reg, w.oldValue);
  written_.clear();
}

// The text id is always recorded. The message box appears only when a user port is attached, so a
// caller without a port still learns what was told.
void RelatedScreen::Tell(RelatedUndoResult& r, int text) {
  r.texts.push_back(text);
  if (env_.port)
    env_.port->Message(env_.texts.GetText(text), platform::Buttons::Ok,
                       platform::Icon::Information);
}

RelatedUndoResult RelatedScreen::Undo() {
  RelatedUndoResult result;
  // An empty buffer tells kCheckTheData and returns with no rows changed.
  if (env_.sheet.undo.entries.empty()) {
    Tell(result, text_id::kCheckTheData);
    return result;
  }
  const auto& rows = env_.sheet.relatedRows;
  // The row an entry was made for: by its loop and register when the entry
  // names them (a sheet edit of one of these parameters is found too), else
  // by its place.
  auto rowOf = [&](const editing::UndoEntry& e) {
    // An entry without a loop is matched by its row index, and only while that row still has the
    // same data type.
    if (e.loop < 0)
      return e.row < RowCount() && rows[static_cast<std::size_t>(e.row)].dataType == e.dataType
                 ? e.row
                 : -1;
    // An entry for another loop never matches. Within this loop, the first row with the same
    // register and data type is taken.
    if (e.loop != loop_) return -1;
    for (int i = 0; i < RowCount(); ++i)
      if (rows[static_cast<std::size_t>(i)].reg[loop_ % 4] == e.reg &&
          rows[static_cast<std::size_t>(i)].dataType == e.dataType)
        return i;
    return -1;
  };
  // The editor walks the buffer. The first callback gives an entry's target, or nullopt for one
  // not on this screen; the second records the row of each entry it undid.
  const editing::ValueEditor::UndoOutcome outcome = env_.editor.Undo(
      [&](const editing::UndoEntry& e) -> std::optional<editing::EditTarget> {
        const int row = rowOf(e);
        if (row < 0 || !RowShown(row)) return std::nullopt;
        return Target(row);
      },
      [&](const editing::UndoEntry& e) { result.rows.push_back(rowOf(e)); });
  // When the editor stops at an entry not shown here, kModelMismatch is told after any entries
  // already undone.
  if (outcome.halt == editing::ValueEditor::UndoHalt::NotShown)
    Tell(result, text_id::kModelMismatch);
  // Values are re-read only when at least one entry was undone.
  if (result.Changed()) Refresh();
  return result;
}

}  // namespace vrx::monitor
