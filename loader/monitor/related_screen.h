#pragma once
// The related parameter screen apart from any window: the rows that share
// the group of the sheet row the engineer picked, shown for the loop of the
// sheet's column, ten at a time; the selection and scrolling as keys and the
// scroll bar move them; the edit target of a row; the undo of the sheet's
// undo buffer; and the picture or document the picked row names. The dialog
// (RelatedParametersDialog) only turns events into these calls and paints what they give.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loader/editing/parameter_sheet.h"
#include "loader/editing/value_editor.h"

namespace vrx::catalogue {
class TextTable;
}
namespace vrx::platform {
class UserPort;
}

namespace vrx::monitor {

// What a `picture` name of a definition row stands for.
enum class PictureKind {
  None,      // empty: no picture and no "Manual" button
  Bitmap,    // .bmp: shown
  Jpeg,      // .jpg / .jpeg: shown
  Document,  // anything else: opened with the desktop's viewer by "Manual"
};
// By the name's extension, in any case; a name that is only an extension
// (".bmp") is a document.
PictureKind PictureKindOf(std::string_view name);
// The file a picture name stands for: the language folder's BMP/ folder.
// Empty for a name that would leave that folder (a path separator or "..").
std::string PicturePath(const std::string& languageDir, std::string_view name);

// The sheet kind whose outline and definition file give the related rows.
// The favorites' outline names parameters, not identifiers, so a favorites
// sheet takes the rows of the kind its favorites belong to.
int RelatedRowsKind(int sheetKind, catalogue::Classification classification, int favoriteSubKind);

// The list's geometry, recomputed whenever the dialog is resized.
struct RelatedLayout {
  static constexpr int kTop = 18;  // the first row below the top of the list area
  static constexpr int kRowHeight = 22;
  static constexpr int kVisibleRows = 10;
  // Column widths in parts of 660 of the list width: id, name, note, value.
  static constexpr int kParts[4] = {80, 200, 300, 80};
  int left[4] = {};
  int width[4] = {};
};
RelatedLayout ComputeRelatedLayout(int listWidth);

// The scroll bar's requests.
enum class RelatedScroll { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };
// The keys the screen handles.
enum class RelatedKey { Up, Down, PageUp, PageDown, Enter, CtrlE, CtrlZ };
enum class RelatedAction { None, Redraw, Edit, ContextMenu, Undo };

// What an undo did: the rows whose value changed and the texts told.
struct RelatedUndoResult {
  std::vector<int> rows;
  std::vector<int> texts;
  bool Changed() const { return !rows.empty(); }
};

// A row's painted texts and the write mark that colours the value.
struct RelatedRowView {
  std::string id, name, note, value;
  std::uint8_t mark = 0;
};

struct RelatedSurroundings {
  editing::ParameterSheet& sheet;
  editing::ValueEditor& editor;
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;
  const catalogue::TextTable& texts;
  platform::UserPort* const& port;  // may be null
};

class RelatedScreen {
 public:
  explicit RelatedScreen(const RelatedSurroundings& env) : env_(env) {}

  // Opening for the sheet row (0-based) and sheet column the context menu
  // was opened on: the rows of the row's group for the loop of the column,
  // their values, the view at the top. Returns the loader's table result.
  int Open(int sheetRow, int sheetColumn);
  // The rows the sheet holds as related rows, for the loop of the column,
  // with the picture name: the view at the top, the values read.
  void Show(int sheetColumn, std::string picture);

  int Loop() const { return loop_; }
  int Column() const { return column_; }
  int RowCount() const { return static_cast<int>(env_.sheet.relatedRows.size()); }
  // The scroll bar: enabled when there are more rows than fit; its range
  // is 0..ScrollMaximum().
  bool ScrollEnabled() const { return RowCount() > RelatedLayout::kVisibleRows; }
  int ScrollMaximum() const;
  int FirstRow() const { return first_; }
  // The selection within the visible rows (0..9) and its row.
  int Selected() const { return selected_; }
  int SelectedRow() const { return first_ + selected_; }

  // The picked sheet row's picture name and what it stands for.
  const std::string& Picture() const { return picture_; }
  PictureKind Kind() const { return PictureKindOf(picture_); }

  // Whether a row is drawn (it exists and its definition was found) and
  // what it shows.
  bool RowShown(int row) const;
  RelatedRowView View(int row) const;

  // The row a point of the list falls on (y from the list's top), -1 when
  // none; selects it.
  int RowAt(int y) const;
  bool Select(int row);

  RelatedAction Key(RelatedKey key);
  void Scroll(RelatedScroll request, int thumb = 0);

  // A row the value input may open on: a shown row whose register the
  // loop may write.
  bool Editable(int row) const;
  editing::EditTarget Target(int row) { return editing::RelatedTarget(env_.sheet, column_, row); }
  // After the value input ended with OK: the values are read again; when
  // the value was written it is remembered for the dependents.
  void AfterEdit(int row, const editing::EditResult& edit);
  // The values again (after a command poll re-read the station).
  void Refresh() { env_.sheet.RefreshRelatedCache(loop_); }

  // The undo of the sheet's undo buffer, as far as it names rows of this
  // screen: #128 when the buffer is empty, #111 (and stop) at an entry
  // made for another parameter or loop.
  RelatedUndoResult Undo();

  // Whether a value was written here; the sheet then re-runs its
  // dependent adjustment for each change (FinishDependents).
  bool ValueWritten() const { return !written_.empty(); }
  void FinishDependents();

 private:
  struct Written {
    int reg;
    std::uint16_t oldValue;
  };
  void Tell(RelatedUndoResult& r, int text);

  RelatedSurroundings env_;
  int loop_ = -1;
  int column_ = 0;
  int first_ = 0;
  int selected_ = 0;
  std::string picture_;
  std::vector<Written> written_;
};

}  // namespace vrx::monitor
